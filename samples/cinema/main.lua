-- A small cinema: clip.mp4 (made by the build) plays in a screen in the
-- scene, with Play, Pause, a seek bar (a tap seeks to that point), Restart
-- and Full screen (the clip over the whole surface; Escape or its end closes
-- it). The status line shows the clip's time and its events.
display.setDefault("background", 0.08, 0.08, 0.1)
display.newText("Cinema", 160, 24, native.systemFontBold, 22)
local status = display.newText("", 160, 455, native.systemFont, 13)

local function say(text)
    status.text = text
    print("Cinema: " .. text)
end

local video = native.newVideo(160, 162, 300, 225)
local fullScreen = false

local function timeText()
    local total = video.totalTime
    return string.format("%.1f / %s s", video.currentTime, total == total and string.format("%.1f", total) or "?")
end

video:addEventListener("video", function(event)
    say(event.phase .. " at " .. timeText())
end)
video:load("clip.mp4", system.ResourceDirectory)

local function button(label, x, y, width, action)
    local r = display.newRoundedRect(x, y, width, 34, 8)
    r:setFillColor(0.2, 0.4, 0.8)
    display.newText(label, x, y, native.systemFont, 15)
    r:addEventListener("tap", function() action() return true end)
end

button("Play", 60, 330, 90, function()
    video:play()
    say("playing from " .. timeText())
end)
button("Pause", 160, 330, 90, function()
    video:pause()
    say("paused at " .. timeText())
end)
button("Restart", 260, 330, 90, function()
    video:seek()
    say("back to the start")
end)
button("Full screen", 160, 380, 180, function()
    if fullScreen then return end
    fullScreen = true
    video:pause()
    say("full screen")
    media.playVideo("clip.mp4", system.ResourceDirectory, true, function(event)
        fullScreen = false
        say("full screen done (" .. event.name .. ")")
    end)
end)

-- The seek bar: a tap at a point of it seeks there; its knob follows the clip.
local bar = display.newRect(160, 290, 280, 8)
bar:setFillColor(0.3)
local knob = display.newCircle(20, 290, 8)
bar:addEventListener("tap", function(event)
    local total = video.totalTime
    if total == total and total > 0 then
        local at = (event.x - (bar.x - bar.width / 2)) / bar.width * total
        video:seek(at)
        say(string.format("sought to %.1f s", at))
    end
    return true
end)
Runtime:addEventListener("enterFrame", function()
    local total = video.totalTime
    if total == total and total > 0 then
        knob.x = bar.x - bar.width / 2 + bar.width * math.min(video.currentTime / total, 1)
    end
end)
say("Cinema ready")
