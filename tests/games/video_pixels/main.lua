-- Inline videos for screenshots (200x240, white background), over clip.mp4 (a
-- second each of red, green and blue) beside this file: one playing from the
-- start, three paused at 0.5, 1.5 and 2.5 s, a letterboxed and a zoomed one
-- in wide boxes, and hidden ones that must not show.
display.setDefault("background", 1, 1, 1)

local function video(x, y, w, h, at)
	local v = native.newVideo(x, y, w, h)
	v:load("clip.mp4", system.ResourceDirectory)
	if at then
		v:seek(at)
	end
	return v
end

local playing = video(50, 40, 80, 60)
playing:addEventListener("video", function(event)
	if event.phase == "ready" then
		playing:play()
	end
end)
video(150, 40, 80, 60, 0.5)
video(50, 120, 80, 60, 1.5)
video(150, 120, 80, 60, 2.5)
video(50, 190, 80, 30, 2.5).fillMode = "letterbox"
video(150, 190, 80, 30, 1.5).fillMode = "zoomEven"

-- Hidden, in a hidden group, fully transparent: nothing over the white.
video(100, 225, 16, 12, 0.5).isVisible = false
local group = display.newGroup()
group:insert(video(130, 225, 16, 12, 0.5))
group.isVisible = false
video(160, 225, 16, 12, 0.5).alpha = 0
