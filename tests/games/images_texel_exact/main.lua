-- Texels drawn one per device pixel come back unchanged, and sheet frames
-- never show their neighbours' colour: four solid frames of a sheet (with an
-- @2x file, two device pixels per content unit) as sprites on whole units and
-- an image rect of two colours; then, with the default settings, the same
-- frames scaled by non-integer factors, rotated and at fractional positions
-- as images, sprites whose frame changes after the first frame, image rects
-- and rectangles filled from a frame; frames of a sheet sampled inside its
-- frames (display default), 1.73 times larger; last, frames with an effect.
-- A column of frames of a sheet whose width is a power of two, rotated.
display.setDefault("background", 0, 0, 0)
local options = { width = 24, height = 24, numFrames = 4, sheetContentWidth = 96, sheetContentHeight = 24 }
local sheet = graphics.newImageSheet("frames.png", options)
for i = 1, 4 do
	local sprite = display.newSprite(sheet, { name = "all", start = 1, count = 4 })
	sprite:setFrame(i)
	sprite.x, sprite.y = 32 + 30 * (i - 1), 30
end

local half = display.newImageRect("half.png", 24, 24)
half.x, half.y = 32, 80

-- One row per way of drawing a frame: frame i at x = 40.3 + 60 (i - 1).
local function row(y, make)
	for i = 1, 4 do
		local object = make(i)
		object.x, object.y = 40.3 + 60 * (i - 1), y
	end
end

row(135.2, function(i)
	local image = display.newImage(sheet, i)
	image.xScale, image.yScale = 1.73, 1.73
	return image
end)
row(192.3, function(i)
	local image = display.newImage(sheet, i)
	image.xScale, image.yScale = 1.45, 1.45
	image.rotation = 30
	return image
end)
local sprites = {}
row(248.6, function(i)
	local sprite = display.newSprite(sheet, { name = "all", start = 1, count = 4 })
	sprite.xScale, sprite.yScale = 1.37, 1.37
	sprite.rotation = 90
	sprites[i] = sprite
	return sprite
end)
row(300.4, function(i)
	local rect = display.newImageRect(sheet, i, 33.3, 33.3)
	rect.rotation = 45
	return rect
end)
row(355.1, function(i)
	local rect = display.newRect(0, 0, 35.5, 35.5)
	rect.fill = { type = "image", sheet = sheet, frame = i }
	rect.rotation = -20
	return rect
end)

-- A column of frames of a sheet 64 texels wide (its boxes whole 65536ths,
-- which batched quads keep in 16 bits), scaled, rotated, at fractional
-- positions.
local pow2 = graphics.newImageSheet("frames64.png", { width = 16, height = 16, numFrames = 4 })
for i = 1, 4 do
	local image = display.newImage(pow2, i)
	image.xScale, image.yScale = 1.73, 1.73
	image.rotation = 15 * i
	image.x, image.y = 290.3, 135.2 + 57.1 * (i - 1)
end

display.setDefault("isImageSheetSampledInsideFrame", true)
local inside = graphics.newImageSheet("frames.png", options)
row(415.2, function(i)
	local image = display.newImage(inside, i)
	image.xScale, image.yScale = 1.73, 1.73
	return image
end)

-- A fill effect reads its own per-vertex values (brightness 0.5 on frame 1);
-- a frame whose effect is removed is sampled inside its edges again.
local bright = display.newImage(sheet, 1, 40, 458)
bright.fill.effect = "filter.brightness"
bright.fill.effect.intensity = 0.5
local plain = display.newImage(sheet, 2, 100.3, 458.4)
plain.xScale, plain.yScale = 1.37, 1.37
plain.rotation = 90
plain.fill.effect = "filter.brightness"

-- The sprites show frame 1 until the second frame, then their own.
local frames = 0
Runtime:addEventListener("enterFrame", function()
	frames = frames + 1
	if frames == 2 then
		for i = 1, 4 do
			sprites[i]:setFrame(i)
		end
		plain.fill.effect = nil
	end
end)
