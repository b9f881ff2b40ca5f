-- Texels drawn one per device pixel come back unchanged, and sheet frames
-- never show their neighbours' colour: four solid frames of a sheet (with an
-- @2x file, two device pixels per content unit) as sprites on whole units, an
-- image rect of two colours, and the same frames 1.73 times larger at
-- fractional positions from a sheet sampled inside its frames.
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

display.setDefault("isImageSheetSampledInsideFrame", true)
local inside = graphics.newImageSheet("frames.png", options)
for i = 1, 4 do
	local frame = display.newImage(inside, i)
	frame.xScale, frame.yScale = 1.73, 1.73
	frame.x, frame.y = 40.3 + 60 * (i - 1), 140.2
end
