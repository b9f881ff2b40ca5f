-- Sprite phases of untimed sequences, bounce order, setFrame and timeScale
-- clamping, and a sprite removed by another sprite's listener.
local function T(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
    print("T: " .. table.concat(parts, " "))
end

local frame = 0
Runtime:addEventListener("enterFrame", function() frame = frame + 1 end)
local sheet = graphics.newImageSheet("sheet.png", { width = 32, height = 32, numFrames = 4 })

local function watch(sprite, label)
    sprite:addEventListener("sprite", function(event)
        T(label, frame, event.phase, sprite.frame, sprite.isPlaying)
    end)
end

-- One run of four frames, one frame per display frame.
local once = display.newSprite(sheet, { name = "once", start = 1, count = 4, loopCount = 1 })
watch(once, "once")
once:play()

-- Bounce forever over four frames, and bounce once.
local bounce = display.newSprite(sheet, { { name = "b", frames = { 1, 2, 3, 4 }, loopDirection = "bounce" } })
watch(bounce, "bounce")
bounce:play()
local bounceOnce = display.newSprite(sheet, { name = "b1", start = 1, count = 4, loopDirection = "BOUNCE", loopCount = 1 })
watch(bounceOnce, "bounce1")
bounceOnce:play()

-- A time that truncates to 0 plays like an untimed sequence.
local tiny = display.newSprite(sheet, { name = "tiny", start = 2, count = 3, time = 0.5, loopCount = 1 })
watch(tiny, "tiny")
tiny:play()

-- A victim sprite that a listener removes while the player runs.
local killer = display.newSprite(sheet, { name = "k", start = 1, count = 2 })
local victim = display.newSprite(sheet, { name = "v", start = 1, count = 2 })
killer:addEventListener("sprite", function(event)
    if victim and frame == 2 then
        display.remove(victim)
        collectgarbage("collectorphans")
        victim = nil
        T("victim removed", frame)
    end
end)
victim:addEventListener("sprite", function(event) T("victim", frame, event.phase) end)
killer:play()
victim:play()

-- Properties and clamping.
local s = display.newSprite(sheet, { { name = "a", start = 1, count = 4 }, { name = "b", frames = { 4, 3 } } })
T("sprite", s.sequence, s.numFrames, s.frame, s.isPlaying, s.timeScale, s.width, s.height)
s:setFrame(0)
T("setFrame 0", s.frame)
s:setFrame(99)
T("setFrame 99", s.frame)
s:setFrame(3)
T("setFrame 3", s.frame)
s:setSequence("b")
T("sequence b", s.sequence, s.numFrames, s.frame)
s:setSequence("nothing")
T("sequence nothing", s.sequence, s.frame, s.isPlaying)
s.timeScale = 0.01
T("timeScale", string.format("%.2f", s.timeScale))
s.timeScale = 0.05
T("timeScale 0.05", string.format("%.2f", s.timeScale))
s.timeScale = 2
T("timeScale 2", s.timeScale)
s.frame = 3
s.numFrames = 9
T("read-only", s.frame, s.numFrames)
local ok, err = pcall(s.setFrame, display.newRect(0, 0, 1, 1), 2)
T("setFrame on a rect", ok, err)
T("no sheet", display.newSprite({}, {}))
T("no data", display.newSprite(sheet, 5))
T("bad sequence", display.newSprite(sheet, { frames = {} }).numFrames)
