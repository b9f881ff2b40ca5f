-- Scripted pointer and key input reaching the game: touch fields, drags,
-- taps with and without a tap delay, mouse events by hit test, keys and
-- characters.
local test = require("displaytest")

local box = test.newBox(100, 100, 50, 50)
box.name = "box"

Runtime:addEventListener("touch", function(event)
    print(string.format("T: touch %s x=%g y=%g xStart=%g yStart=%g xDelta=%d yDelta=%d pressure=%s id=%s", event.phase,
        event.x, event.y, event.xStart, event.yStart, event.xDelta, event.yDelta, tostring(event.pressure),
        type(event.id)))
end)
Runtime:addEventListener("drag", function(event)
    print(string.format("T: drag x=%g y=%g xDelta=%d yDelta=%d", event.x, event.y, event.xDelta, event.yDelta))
end)
Runtime:addEventListener("tap", function(event)
    print(string.format("T: tap x=%g y=%g numTaps=%d at frame %d", event.x, event.y, event.numTaps, Runtime.getFrameID()))
end)

box:addEventListener("mouse", function(event)
    print(string.format("T: box mouse %s at %g,%g primary=%s secondary=%s clicks=%d", event.type, event.x, event.y,
        tostring(event.isPrimaryButtonDown), tostring(event.isSecondaryButtonDown), event.clickCount))
    return event.type == "down"
end)
Runtime:addEventListener("mouse", function(event)
    print(string.format("T: mouse %s at %g,%g scroll %g,%g", event.type, event.x, event.y, event.scrollX, event.scrollY))
end)

Runtime:addEventListener("key", function(event)
    print(string.format("T: key %s %s code=%d shift=%s ctrl=%s", event.phase, event.keyName, event.nativeKeyCode,
        tostring(event.isShiftDown), tostring(event.isCtrlDown)))
end)
Runtime:addEventListener("character", function(event)
    print("T: character " .. event.character)
end)

Runtime:addEventListener("enterFrame", function(event)
    if event.frame == 8 then
        system.setTapDelay(0.3)
        print("T: tap delay 0.3 from frame " .. Runtime.getFrameID())
    end
end)
