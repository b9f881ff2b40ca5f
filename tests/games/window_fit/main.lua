-- The content: red, with a green band over its top 20 units. A "resize"
-- (the window's size changed) is reported and ends the run shortly after.
local function report(what)
    print(string.format("T: %s content %dx%d scale %.3g %.3g", what, display.contentWidth, display.contentHeight,
                        display.contentScaleX, display.contentScaleY))
end

local w, h = display.contentWidth, display.contentHeight
display.newRect(w / 2, h / 2, w, h):setFillColor(1, 0, 0)
display.newRect(w / 2, 10, w, 20):setFillColor(0, 1, 0)
report("start")

Runtime:addEventListener("resize", function()
    report("resize")
    timer.performWithDelay(300, function() native.requestExit() end)
end)
