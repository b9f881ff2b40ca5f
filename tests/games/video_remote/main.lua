-- Videos from a local HTTP server (PS_HTTP; the test puts the clip there as
-- PS_VIDEO_NAME): inline and full screen. media.RemoteSource takes http and
-- https URLs only: file, concat and pipe URLs fail.
local url = os.getenv("PS_HTTP") .. "/file/" .. os.getenv("PS_VIDEO_NAME")
local frame = 0
local function num(v)
	return v ~= v and "NaN" or string.format("%.2f", v)
end

local v = native.newVideo(100, 100, 80, 60)
v:addEventListener("video", function(event)
	print("T: remote " .. event.phase .. " at frame " .. frame, num(v.totalTime))
	if event.phase == "ready" then
		v:play()
	end
end)
v:load(url, media.RemoteSource)

for i, refused in ipairs({ "file://" .. os.getenv("PS_SERVER_DIR") .. "/" .. os.getenv("PS_VIDEO_NAME"),
	"concat:" .. url, "pipe:0" }) do
	local bad = native.newVideo(10, 10, 8, 6)
	bad:addEventListener("video", function(event)
		print("T: refused " .. i .. " " .. event.phase .. " at frame " .. frame, num(bad.totalTime))
	end)
	bad:load(refused, media.RemoteSource)
end

media.playVideo("file:///etc/hostname", media.RemoteSource, false, function(event)
	print("T: refused full screen " .. event.name .. " at frame " .. frame)
	media.playVideo(url, media.RemoteSource, false, function(e)
		print("T: full screen " .. e.name .. " at frame " .. frame)
	end)
end)

Runtime:addEventListener("enterFrame", function()
	frame = frame + 1
	if frame == 30 then
		print("T: remote at frame 30", num(v.currentTime), v.isPaused)
	elseif frame == 95 then
		-- From the start again, though the server cannot seek.
		v:play()
	elseif frame == 99 then
		print("T: remote again at frame 99", num(v.currentTime), v.isPaused)
	end
end)
