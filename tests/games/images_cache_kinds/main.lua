-- One texture per file: a file loaded as an image and then as a mask (and the
-- other way round), or at full resolution after a scaled-down load, is not
-- loaded again; each such reuse warns, naming the file and its first kind.
local image = display.newImage("first_image.png")
print("T: image " .. tostring(image ~= nil))
local masked = display.newRect(20, 20, 10, 10)
masked:setMask(graphics.newMask("first_image.png"))

local maskedFirst = display.newRect(20, 20, 10, 10)
maskedFirst:setMask(graphics.newMask("first_mask.png"))
local asImage = display.newImage("first_mask.png")
print("T: then image " .. tostring(asImage ~= nil))

-- The same kind again: no warning.
display.newImage("first_image.png")
display.newRect(20, 20, 10, 10):setMask(graphics.newMask("first_mask.png"))

-- Larger than the 64x64 surface: scaled down unless full resolution.
local scaled = display.newImage("big.png")
local full = display.newImage("big.png", true)
print("T: big " .. scaled.width .. "x" .. scaled.height .. ", again " .. full.width .. "x" .. full.height)
local fullFirst = display.newImage("big_full.png", true)
local again = display.newImage("big_full.png", true)
print("T: full first " .. fullFirst.width .. "x" .. fullFirst.height .. ", again " .. again.width .. "x" .. again.height)
