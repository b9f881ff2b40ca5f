-- Plug-in textures (plugapi, found by its entry point in the program): RGBA
-- and RGB pixels drawn as images and a mask masking a square, read back, invalidate fetching the pixels
-- again, the field callback, onFinalize once per texture, and the textures
-- the engine refuses.
local plugapi = require("plugapi")
display.setDefault("background", 0, 0, 0)

local function sample(x, y)
	local color
	display.colorSample(x, y, function(event) color = event end)
	return string.format("%d %d %d", math.floor(color.r * 255 + 0.5), math.floor(color.g * 255 + 0.5),
		math.floor(color.b * 255 + 0.5))
end

local function show(texture, x, y)
	local image = display.newImageRect(texture.filename, texture.baseDir, 60, 60)
	image.x, image.y = x, y
	return image
end

local rgba = plugapi.newTexture({ name = "rgba", width = 8, height = 8, color = { 255, 0, 0, 255 } })
local rgb = plugapi.newTexture({ name = "rgb", width = 3, height = 5, format = "rgb", color = { 0, 255, 0 } })
local mask = plugapi.newTexture({ name = "mask", width = 16, height = 16, format = "mask", color = { 200 } })
print("T: keys " .. rgba.filename .. " " .. rgb.filename .. " " .. mask.filename)
print("T: type " .. rgba.type .. ", sizes " .. rgba.width .. "x" .. rgba.height .. " " .. rgb.width .. "x" .. rgb.height)
print("T: one textures directory " .. tostring(rgba.baseDir == mask.baseDir and type(rgba.baseDir) == "userdata"))
print("T: fields " .. rgba.name .. " " .. rgba.requests .. " " .. tostring(rgba.unknown))
print("T: user data of the texture " .. tostring(plugapi.isTexture(rgba)) .. ", of a table "
	.. tostring(plugapi.isTexture({})) .. ", of a rectangle " .. tostring(plugapi.isTexture(display.newRect(0, 0, 1, 1))))
print("T: bytes per pixel " .. table.concat({ plugapi.formatBPP(0), plugapi.formatBPP(1), plugapi.formatBPP(2),
	plugapi.formatBPP(3), plugapi.formatBPP(7) }, " "))

local rgbaImage = show(rgba, 50, 50)
show(rgb, 150, 50)
-- A mask texture masks a white square.
local masked = display.newRect(250, 50, 60, 60)
masked:setMask(graphics.newMask(mask.filename, mask.baseDir))

-- Refused: another record size, a missing callback, sizes no texture can have.
print("T: size 56 " .. tostring(plugapi.newTexture({ size = 56 })))
print("T: no width callback " .. tostring(plugapi.newTexture({ without = "width" })))
print("T: no bitmap callback " .. tostring(plugapi.newTexture({ without = "bitmap" })))
print("T: 65536 x 65536 " .. tostring(plugapi.newTexture({ width = 65536, height = 65536 })))
print("T: 100000 x 1 " .. tostring(plugapi.newTexture({ width = 100000, height = 1, format = "mask" })))

-- A plug-in that gives no pixels: reported, nothing drawn from them.
local empty = plugapi.newTexture({ name = "empty", nullBits = true })
print("T: key after the refusals " .. empty.filename)
show(empty, 150, 150)

local frame = 0
Runtime:addEventListener("enterFrame", function()
	frame = frame + 1
	if frame == 2 then
		print("T: drawn rgba " .. sample(50, 50) .. ", rgb " .. sample(150, 50) .. ", mask " .. sample(250, 50))
		print("T: requests " .. rgba.requests .. " releases " .. rgba.releases)
		rgba:setColor({ 0, 0, 255, 255 })
	elseif frame == 3 then
		-- New pixels are fetched only after invalidate.
		print("T: before invalidate " .. sample(50, 50) .. ", requests " .. rgba.requests)
		rgba:invalidate()
	elseif frame == 4 then
		print("T: after invalidate " .. sample(50, 50) .. ", requests " .. rgba.requests .. " releases " .. rgba.releases)
		-- Grown past what a texture can hold: the pixels are not asked for.
		rgb:resize(100000, 100000)
		rgb:invalidate()
	elseif frame == 5 then
		print("T: grown rgb requests " .. rgb.requests)
		rgba:releaseSelf()
		rgbaImage:removeSelf()
		print("T: released texture reads " .. tostring(rgba.filename) .. " " .. tostring(rgba.requests))
	end
end)
