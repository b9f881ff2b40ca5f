-- Content 320 x 480 letterboxed on 1080 x 1920 pixels (0.2963 units per
-- pixel, so the window is 568.9 units tall): screenOrigin and actualContent
-- give the screen's edges. Thin red bars just inside each edge show where
-- those edges are drawn.
display.setDefault("background", 0, 0, 0)
local left, top = display.screenOriginX, display.screenOriginY
local right, bottom = left + display.actualContentWidth, top + display.actualContentHeight
print(string.format("T: origin %g %g, actual %g %g, edges %g %g", left, top, display.actualContentWidth,
	display.actualContentHeight, right, bottom))
local function bar(x, y, w, h)
	local r = display.newRect(x + w / 2, y + h / 2, w, h)
	r:setFillColor(1, 0, 0)
end
bar(left, top, right - left, 0.5)
bar(left, bottom - 0.5, right - left, 0.5)
bar(left, top, 0.5, bottom - top)
bar(right - 0.5, top, 0.5, bottom - top)
