-- Without "scale" the content is stretched (zoomStretch): x and y keep
-- their own scales, 0.5 and 480 / 1136, and the whole screen shows the
-- content exactly. The suffix follows the x scale (1 / 0.5 = 2).
require("metrics")()

Runtime:addEventListener("touch", function(event)
    print(string.format("T: touch %s x=%.2f y=%.2f", event.phase, event.x, event.y))
end)
