-- Suspending the application pauses what plays: a 400 ms sound started just
-- before a suspension of one second still has most of its time to play
-- after the resume, and a sound the game paused stays paused.
local wav = require("wav")
wav.tone("tone.wav", 400, 330)
local tone = audio.loadSound("tone.wav", system.TemporaryDirectory)

local resumedAt
local frame = 0
local held
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame == 1 then
        audio.play(tone, {onComplete = function(e)
            print("T: completed", e.completed, "well after the resume", resumedAt and frame - resumedAt >= 5)
            print("T: held still paused", audio.isChannelPaused(held))
        end})
        held = audio.play(tone)
        audio.pause(held)
    end
end)

Runtime:addEventListener("system", function(event)
    if event.type == "applicationResume" then
        resumedAt = frame
        print("T: resumed", audio.isChannelPlaying(1), audio.isChannelPaused(held))
    elseif event.type == "applicationSuspend" then
        print("T: suspending", audio.isChannelPlaying(1))
    end
end)
