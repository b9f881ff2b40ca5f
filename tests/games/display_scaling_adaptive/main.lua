-- "adaptive" takes the content size from the screen's size in points: a
-- 640 x 1136 pixel screen at 2 pixels per point is 320 x 568 content units.
require("metrics")()
