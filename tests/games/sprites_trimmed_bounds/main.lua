-- A trimmed frame (24 x 24 cut from a 32 x 32 source at 2, 8) is drawn offset
-- from its object's position; its size, contentBounds, group bounds, point
-- conversions and hits all name that drawn area, before and after a frame.
display.setDefault("background", 0, 0, 0)
local sheet = graphics.newImageSheet("frame.png", {
	frames = { { x = 0, y = 0, width = 24, height = 24, sourceX = 2, sourceY = 8, sourceWidth = 32, sourceHeight = 32 } },
})
local group = display.newGroup()
local image = display.newImage(group, sheet, 1)
image.x, image.y = 100, 100
local sprite = display.newSprite(sheet, { name = "one", start = 1, count = 1 })
sprite.x, sprite.y = 200, 100

local function bounds(label, object)
	local b = object.contentBounds
	print(string.format("T: %s %gx%g bounds %g %g %g %g", label, object.width, object.height, b.xMin, b.yMin, b.xMax,
		b.yMax))
end
bounds("image", image)
bounds("group", group)
bounds("sprite", sprite)
print("T: localToContent " .. table.concat({ image:localToContent(0, 0) }, " ") .. ", contentToLocal "
	.. table.concat({ image:contentToLocal(98, 104) }, " "))

local hits = {}
image:addEventListener("touch", function(event)
	if event.phase == "began" then hits[#hits + 1] = "image " .. event.x .. "," .. event.y end
	return true
end)
sprite:addEventListener("touch", function(event)
	if event.phase == "began" then hits[#hits + 1] = "sprite " .. event.x .. "," .. event.y end
	return true
end)
Runtime:addEventListener("touch", function(event)
	if event.phase == "began" then hits[#hits + 1] = "none " .. event.x .. "," .. event.y end
end)

local frames = 0
Runtime:addEventListener("enterFrame", function()
	frames = frames + 1
	if frames == 2 then
		bounds("image after a frame", image)
		bounds("group after a frame", group)
		bounds("sprite after a frame", sprite)
	elseif frames == 8 then
		print("T: touches " .. table.concat(hits, "; "))
	end
end)
