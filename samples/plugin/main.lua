-- A native plug-in at work: "plasma" ships in Frameworks/Tavrin_plasma.framework
-- and supplies the pixels of an external texture, shown full screen. Every
-- frame the plug-in moves its animation on and the texture is invalidated, so
-- the engine asks for the new pixels. Tap to pause.
local plasma = require("plasma")

local texture = plasma.newTexture(160, 240)
local screen = display.newImageRect(texture.filename, texture.baseDir, display.actualContentWidth,
	display.actualContentHeight)
screen.x, screen.y = display.contentCenterX, display.contentCenterY

local label = display.newText("plasma " .. plasma.version, display.contentCenterX, 24, native.systemFontBold, 18)

local paused = false
local last = system.getTimer()
Runtime:addEventListener("enterFrame", function()
	local now = system.getTimer()
	if not paused then
		texture:advance((now - last) / 1000)
		texture:invalidate()
	end
	last = now
end)

Runtime:addEventListener("tap", function()
	paused = not paused
	label.text = paused and "paused" or ("plasma " .. plasma.version)
end)

timer.performWithDelay(500, function()
	print("Plugin ready: " .. texture.frames .. " frames drawn by the plug-in")
end)
