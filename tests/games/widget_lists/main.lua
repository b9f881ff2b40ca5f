-- widget.newTableView and widget.newPickerWheel driven by touch lines
-- (events.txt): rows made only in sight, row touch phases, swipes, a
-- category that stays at the top, the deletion warnings, picker values.
local widget = require("widget")

UPDATED = {}
local function updated(when)
    print("T: rows updated " .. when .. ": " .. table.concat(UPDATED, " "))
    UPDATED = {}
end

local list = widget.newTableView({
    left = 0, top = 0, width = 320, height = 200, rowTouchDelay = 110,
    onRowRender = function(event)
        local row = event.row
        display.newText(row, "Row " .. row.index, 60, 20, native.systemFont, 14)
    end,
    onRowTouch = function(event)
        print(string.format("T: row %d %s", event.target.index, event.phase))
    end,
    onRowUpdate = function(event)
        UPDATED[#UPDATED + 1] = event.row.index .. (event.name == "rowUpdate" and event.target == LIST and "" or "?")
    end,
})
LIST = list
for i = 1, 100 do
    list:insertRow({ isCategory = i == 1 or i == 11, params = { n = i } })
end

local function rendered()
    local first
    for i = 1, list:getNumRows() do
        if list:getRowAtIndex(i) then
            first = first or i
        end
    end
    return string.format("%d made of %d, the first %d", list:_renderedCount(), list:getNumRows(), first or 0)
end

local picker = widget.newPickerWheel({
    left = 0, top = 220,
    columns = {
        { labels = { "a", "b", "c", "d", "e", "f", "g", "h", "i", "j" }, startIndex = 3, align = "left" },
        { labels = { "1", "2", "3", "4", "5" } },
    },
    onValueSelected = function(event)
        print(string.format("T: picked column %d row %d", event.column, event.row))
    end,
})
local function values()
    local v = picker:getValues()
    return string.format("%s/%d %s/%d", v[1].value, v[1].index, v[2].value, v[2].index)
end
print("T: picker starts at " .. values())

local frames = {
    [2] = function()
        print("T: rows " .. rendered())
        updated("at the start")
    end,
    [26] = function()
        local _, y = list:getContentPosition()
        print(string.format("T: scrolled to y<-100 %s, rows %s", tostring(y < -100), rendered()))
        local sticky = list._fixedGroup.numChildren > 0 and list._fixedGroup[list._fixedGroup.numChildren]
        print("T: category at the top: " .. tostring(sticky and sticky.index))
        list:deleteRow(8)
    end,
    [44] = function() updated("while scrolling down") end,
    [45] = function()
        list:scrollToPosition({ y = 0, time = 0 })
    end,
    [46] = function() updated("back at the top") end,
    [47] = function()
        list:deleteRow(1)
        list:deleteRow(3)
        list:deleteRow(4)
    end,
    [55] = function()
        print("T: after deleting row 3: " .. list:getNumRows() .. " rows, row 3 is #" .. list:getRowAtIndex(3).params.n)
        updated("closing up")
        list:setRowColor(2, { 1, 0, 0 })
        list:setRowColor(60, { 1, 0, 0 })
        updated("by setRowColor")
        list:reloadData()
        updated("by reloadData")
    end,
    [56] = function() picker:scrollToIndex(1, 5) end,
    [57] = function() print("T: after scrollToIndex " .. values()) end,
    [80] = function() print("T: picker after the drag " .. values()) end,
}
Runtime:addEventListener("enterFrame", function(event)
    if frames[event.frame] then frames[event.frame]() end
end)
