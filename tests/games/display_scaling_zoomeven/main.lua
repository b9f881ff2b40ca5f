-- Content 320 x 480 on a 640 x 1136 screen with zoomEven: one scale of
-- 480 / 1136 fills the screen's height, so 25 units of content on each side
-- are cut off; 1 / scale is 2.37, which reaches "@2x" but not "@3x".
require("metrics")()

Runtime:addEventListener("touch", function(event)
    print(string.format("T: touch %s x=%.2f y=%.2f", event.phase, event.x, event.y))
end)
