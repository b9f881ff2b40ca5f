-- A picker wheel of two 80-wide columns placed at left 80: it is as wide as
-- its columns, and drags that start on blank space of a column (beside its
-- short labels, also once the column has scrolled far down) turn the column;
-- a touch beside the wheel reaches the Runtime.
local widget = require("widget")

Runtime:addEventListener("touch", function(event)
    if event.phase == "began" then
        print(string.format("T: Runtime touch at %d %d", event.x, event.y))
    end
end)

local picker = widget.newPickerWheel({ left = 80, top = 100,
    columns = {
        { align = "left", width = 80, labels = { "a", "b", "c", "d", "e", "f", "g", "h" }, startIndex = 2 },
        { align = "right", width = 80, labels = { "1", "2", "3", "4", "5", "6" }, startIndex = 3 },
    },
    onValueSelected = function(event) print(string.format("T: column %d row %d", event.column, event.row)) end,
})
local b = picker.contentBounds
print(string.format("T: wheel from %d to %d", b.xMin, b.xMax))
