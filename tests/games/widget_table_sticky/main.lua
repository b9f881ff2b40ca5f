-- A table view lower on the screen (top edge at 50) with 30-high categories:
-- scrolled up 200, its first category stays at the top edge of the table;
-- further down the second one takes its place.
local widget = require("widget")

local tableView = widget.newTableView({ x = 160, y = 235, width = 320, height = 370,
    onRowRender = function(event)
        local row = event.row
        local label = display.newText(row, (row.isCategory and "CATEGORY " or "row ") .. row.index, 100,
            row.contentHeight * 0.5, native.systemFont, 14)
        label:setFillColor(0)
    end })
for i = 1, 40 do
    local category = i % 10 == 1
    tableView:insertRow({ isCategory = category, rowHeight = category and 30 or 40,
        rowColor = category and { 0.2, 0.8, 0.2 } or nil })
end

local function sticky()
    local fixed = tableView._fixedGroup
    for i = 1, fixed.numChildren do
        local row = fixed[i]
        if row.isVisible then
            return string.format("category %d at %d", row.index, row.contentBounds.yMin)
        end
    end
    return "no category"
end

local marks = {
    [3] = function() print("T: at rest " .. sticky()) tableView:scrollToPosition({ y = -200, time = 0 }) end,
    [6] = function() print("T: scrolled 200 " .. sticky()) tableView:scrollToPosition({ y = -500, time = 0 }) end,
    [9] = function() print("T: scrolled 500 " .. sticky()) tableView:scrollToPosition({ y = -200, time = 0 }) end,
}
Runtime:addEventListener("enterFrame", function(event)
    if marks[event.frame] then
        marks[event.frame]()
    end
end)
