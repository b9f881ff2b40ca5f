-- One inline video loading two clips by turns, a new one every frame, each
-- drawn: every replaced video gives back its input and its texture, so the
-- process's resident memory holds steady (a.mp4 and b.mp4, 320x240, are
-- copied beside this file by the test).
local function residentKB()
	local f = io.open("/proc/self/status")
	local text = f:read("*a")
	f:close()
	return tonumber(text:match("VmRSS:%s*(%d+)"))
end

local v = native.newVideo(160, 120, 320, 240)
local frame, sizes = 0, {}
local readies = 0
v:addEventListener("video", function(event)
	readies = readies + (event.phase == "ready" and 1 or 0)
end)
Runtime:addEventListener("enterFrame", function()
	frame = frame + 1
	if frame <= 120 then
		v:load(frame % 2 == 0 and "a.mp4" or "b.mp4", system.ResourceDirectory)
		v:seek(1.5)
	end
	-- Sizes after 40, 80 and 120 frames. A leak grows in both halves; the
	-- decoders' threads and the allocator's arenas settling on a loaded
	-- machine make one step, so the smaller half's growth is what counts
	-- (a texture leaked per replacement is 12 MB a half).
	if frame == 40 or frame == 80 or frame == 121 then
		sizes[#sizes + 1] = residentKB()
	end
	if frame == 122 then
		local growth = math.min(sizes[2] - sizes[1], sizes[3] - sizes[2])
		print("T: readies " .. readies)
		print("T: steady " .. tostring(growth < 4000))
		if growth >= 4000 then
			print("grew by " .. (sizes[2] - sizes[1]) .. " and " .. (sizes[3] - sizes[2]) .. " KB")
		end
	end
end)
