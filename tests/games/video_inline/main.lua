-- An inline video over a clip of a second each of red, green and blue (made
-- by the test as clip.mp4; damaged.mp4 is a copy with its bytes scrambled).
-- The clock is the frame clock: 30 frames a second with --fixed-step.
local function num(v)
	if v ~= v then
		return "NaN"
	end
	return string.format("%.2f", v)
end

local frame = 0
local v = native.newVideo(100, 60, 80, 60)
local function state(label)
	print("T: " .. label .. "\t" .. num(v.currentTime) .. "\t" .. num(v.totalTime) .. "\t" .. tostring(v.isPaused))
end

state("before load")
print("T: defaults", v.isMuted, v.fillMode, v.isToggleEnabled)
for _, mode in ipairs({ "zoomEven", "zoomStretch", "letterbox", "other" }) do
	v.fillMode = mode
	print("T: fillMode " .. mode .. " " .. v.fillMode)
end
v.isMuted = true
print("T: muted", v.isMuted)
-- Methods refuse other objects.
v.play(display.newRect(0, 0, 1, 1))
v.seek({})

local readies, endings = 0, 0
v:addEventListener("video", function(event)
	print("T: video " .. event.phase .. " at frame " .. frame, event.target == v)
	if event.phase == "ready" then
		readies = readies + 1
		state("ready")
		v:play()
	elseif event.phase == "ended" then
		endings = endings + 1
		state("ended")
	end
end)
v:load("clip.mp4", system.ResourceDirectory)
state("loaded")

Runtime:addEventListener("enterFrame", function()
	frame = frame + 1
	if frame == 15 then
		state("playing")
		-- The same path again: nothing restarts, no second "ready".
		v:load("clip.mp4")
	elseif frame == 16 then
		state("after same load")
	elseif frame == 20 then
		v:pause()
		state("paused")
	elseif frame == 25 then
		state("still paused")
		v:play()
	elseif frame == 26 then
		state("playing again")
	elseif frame == 40 then
		v:seek(1.5)
		state("seek 1.5")
	elseif frame == 45 then
		v:seek()
		state("seek start")
	elseif frame == 46 then
		v:seek(2.9)
	elseif frame == 55 then
		state("after end")
		v:play()
	elseif frame == 56 then
		state("play after end")
	elseif frame == 60 then
		-- Damaged and missing files fail, each once.
		local bad = native.newVideo(20, 20, 10, 10)
		bad:addEventListener("video", function(event)
			print("T: damaged " .. event.phase .. " at frame " .. frame)
		end)
		bad:load("damaged.mp4", system.ResourceDirectory)
		local missing = native.newVideo(20, 20, 10, 10)
		missing:addEventListener("video", function(event)
			print("T: missing " .. event.phase .. " at frame " .. frame, num(missing.totalTime))
		end)
		missing:load("missing.mp4")
	elseif frame == 65 then
		print("T: readies " .. readies .. ", endings " .. endings)
		v:removeSelf()
	end
end)
