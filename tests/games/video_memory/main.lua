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
local frame, before = 0, nil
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
	-- The baseline waits until the decoders' threads and the allocator's
	-- arenas have settled (on a loaded machine that takes a few dozen frames).
	if frame == 40 then
		before = residentKB()
	elseif frame == 122 then
		local growth = residentKB() - before
		print("T: readies " .. readies)
		print("T: steady " .. tostring(growth < 6000))
		if growth >= 6000 then
			print("grew by " .. growth .. " KB")
		end
	end
end)
