-- Content 320 x 480 on a 640 x 1136 screen, letterboxed: one scale of 0.5
-- for both axes, the content centred with 44 units of border above and below.
require("metrics")()

-- Screen pixels become content units: (0, 88) is the content's top-left corner.
Runtime:addEventListener("touch", function(event)
    print(string.format("T: touch %s x=%g y=%g xStart=%g yStart=%g xDelta=%d yDelta=%d", event.phase,
        event.x, event.y, event.xStart, event.yStart, event.xDelta, event.yDelta))
end)
