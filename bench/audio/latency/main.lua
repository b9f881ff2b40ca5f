-- Plays a short beep ten times, about a third of a second apart, and prints when each
-- audio.play was called, in ms after the first audio call (which opens the
-- output and so starts the written file).
local t0 = system.getTimer()
audio.getVolume()
print(string.format("OPENED %.3f", system.getTimer() - t0))
local beep = audio.loadSound("beep.wav")
local frame = 0
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame >= 30 and frame <= 120 and frame % 10 == 0 then
        local t = system.getTimer() - t0
        audio.play(beep)
        print(string.format("PLAY %.3f", t))
    end
end)
