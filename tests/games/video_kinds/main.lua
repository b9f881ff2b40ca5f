-- Inputs that are not pictures in motion: a still image fails (with a
-- warning naming it); a file with sound alone is ready, plays its sound for
-- its duration with no picture, and ends.
local frame = 0
local function num(v)
	return v ~= v and "NaN" or string.format("%.2f", v)
end

local picture = native.newVideo(40, 40, 40, 40)
picture:addEventListener("video", function(event)
	print("T: picture " .. event.phase .. " totalTime " .. num(picture.totalTime))
end)
picture:load("picture.png", system.ResourceDirectory)

local sound = native.newVideo(40, 100, 40, 40)
local started
sound:addEventListener("video", function(event)
	print("T: sound " .. event.phase .. " totalTime " .. num(sound.totalTime))
	if event.phase == "ready" then
		started = frame
		sound:play()
	elseif event.phase == "ended" then
		-- 0.5 s at 30 frames a second.
		print("T: sound ended after about 15 frames " .. tostring(math.abs(frame - started - 15) <= 2))
		native.requestExit()
	end
end)
sound:load("tone.wav", system.ResourceDirectory)

Runtime:addEventListener("enterFrame", function()
	frame = frame + 1
end)
