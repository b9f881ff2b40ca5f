-- system.orientation at a landscape start, before any device orientation:
-- the interface's; then the device's after it turns.
local function show(when)
    print(string.format("T: %s: orientation %s, launch %s, content %dx%d", when, tostring(system.orientation),
        tostring(system.launchOrientation), display.contentWidth, display.contentHeight))
end
show("start")
Runtime:addEventListener("orientation", function(event)
    print("T: orientation event " .. event.type)
end)
Runtime:addEventListener("enterFrame", function(event)
    if event.frame == 3 then
        show("after the turn")
    end
end)
