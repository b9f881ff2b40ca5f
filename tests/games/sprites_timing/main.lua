-- Timed sprites on the fixed 16 ms frame clock: total times, time tables
-- (short tables repeat their last duration, entries below 1 count as 1),
-- a time scale change while playing, and pause and play.
local function T(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
    print("T: " .. table.concat(parts, " "))
end

local frame = 0
local sheet = graphics.newImageSheet("sheet.png", { width = 32, height = 32, numFrames = 4 })

local function watch(sprite, label)
    sprite:addEventListener("sprite", function(event)
        T(label, frame, event.phase, sprite.frame)
    end)
end

-- 400 ms over 4 frames: a new frame every 100 ms, looping.
local timed = display.newSprite(sheet, { name = "t", start = 1, count = 4, time = 400 })
watch(timed, "timed")
timed:play()

-- Durations 50, 150, then 150 repeated; played once.
local table = display.newSprite(sheet, { name = "tt", start = 1, count = 4, time = { 50, 150 }, loopCount = 1 })
watch(table, "table")
table:play()

-- Halved speed from 112 ms on (in its second frame): 200 ms per frame from there.
local slow = display.newSprite(sheet, { name = "s", start = 1, count = 4, time = 400, loopCount = 1 })
watch(slow, "slow")
slow:play()

-- Paused at frame 10 and played again at frame 30: it resumes where it was.
local paused = display.newSprite(sheet, { name = "p", start = 1, count = 4, time = 400, loopCount = 1 })
watch(paused, "paused")
paused:play()

Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame == 8 then
        slow.timeScale = 0.5
        T("slow scaled", frame, slow.frame)
    elseif frame == 10 then
        paused:pause()
        T("paused", frame, paused.frame, paused.isPlaying)
    elseif frame == 30 then
        paused:play()
        T("played", frame, paused.frame, paused.isPlaying)
    end
end)
