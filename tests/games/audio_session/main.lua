-- The audio session: its properties, interruptions from the events file, an
-- activation it refuses, and the Runtime's suspend and resume of the player.
local wav = require("wav")
wav.tone("hum.wav", 400, 220)
local hum = audio.loadSound("hum.wav", system.TemporaryDirectory)

print("T: active", audio.getSessionProperty(audio.ActiveMode))
print("T: category", audio.getSessionProperty(audio.MixMode) == audio.SoloAmbientMixMode)
audio.setSessionProperty(audio.MixMode, audio.AmbientMixMode)
print("T: ambient", audio.getSessionProperty(audio.MixMode) == audio.AmbientMixMode)
audio.setSessionProperty(audio.OverrideMixWithOthers, 1)
print("T: mix with others", audio.getSessionProperty(audio.OverrideMixWithOthers))
audio.setSessionProperty(1768907364, 0.25, "float32")  -- 'iobd': preferred buffer duration
print("T: buffer duration", audio.getSessionProperty(1768907364))
audio.setSessionProperty(audio.ActiveMode)
print("T: bad count", pcall(audio.setSessionProperty, audio.ActiveMode, "x"))

local looping = audio.play(hum, {loops = -1})
local held = audio.play(hum, {loops = -1})
audio.pause(held)

local last
Runtime:addEventListener("enterFrame", function(event)
    local ch = audio.play(hum)
    if ch > 0 then audio.stop(ch) end
    local state = string.format("playing=%s paused=%s free=%d play=%d active=%s", tostring(audio.isChannelPlaying(looping)),
        tostring(audio.isChannelPaused(held)), audio.freeChannels, ch, tostring(audio.getSessionProperty(audio.ActiveMode)))
    if state ~= last then
        print("T: frame " .. event.frame .. " " .. state)
        last = state
    end
end)

Runtime:addEventListener("system", function(event)
    print("T: system " .. event.type, audio.isChannelPlaying(looping))
end)
