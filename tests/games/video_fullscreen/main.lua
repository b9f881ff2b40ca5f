-- media.playVideo over the whole surface while the game runs on: one
-- "completion" at the end, on Escape (the events file), on its Done control,
-- for a missing file; a replaced video sends none. While a video shows, no
-- touch reaches the game. The test copies clip.mp4 (3 s) beside this.
display.setDefault("background", 1, 1, 1)
local frame = 0
local function done(label)
	return function(event)
		print("T: " .. label .. " " .. event.name .. " at frame " .. frame)
	end
end

media.playVideo("clip.mp4", system.ResourceDirectory, false, function(event)
	done("to the end")(event)
	-- Closed by Escape in frame 100 (a table listener).
	media.playVideo("clip.mp4", system.ResourceDirectory, true, {
		completion = function(self, e)
			done("escape")(e)
		end,
	})
end)

for _, name in ipairs({"touch", "tap"}) do
	Runtime:addEventListener(name, function(event)
		print("T: " .. name .. " " .. (event.phase or "") .. " at frame " .. frame)
	end)
end

Runtime:addEventListener("key", function(event)
	print("T: key " .. event.keyName .. " " .. event.phase .. " at frame " .. frame)
end)

Runtime:addEventListener("enterFrame", function()
	frame = frame + 1
	if frame == 30 then
		print("T: the game runs on")
	elseif frame == 105 then
		media.playVideo("missing.mp4", false, done("missing"))
	elseif frame == 125 then
		media.playVideo("clip.mp4", system.ResourceDirectory, true, done("done control"))
	elseif frame == 150 then
		media.playVideo("clip.mp4", system.ResourceDirectory, false, done("replaced"))
	elseif frame == 170 then
		media.playVideo("clip.mp4", system.ResourceDirectory, true, done("showing at the end"))
	end
end)
