-- A scroll view showing its scroll bar (the default), its content inserted
-- row by row: a pull past the top springs back, a flick coasts on and reaches
-- the end, scrollToPosition completes, and the view keeps one bar and no
-- pile of timers.
local widget = require("widget")

FRAME = 0
Runtime:addEventListener("enterFrame", function(event) FRAME = event.frame end)

local sv = widget.newScrollView({ left = 0, top = 0, width = 320, height = 300, listener = function(event)
    if event.limitReached then
        print(string.format("T: limit %s at frame %d", event.direction, FRAME))
    elseif event.phase == "stopped" then
        print(string.format("T: stopped at frame %d", FRAME))
    end
end })
for i = 1, 10 do
    sv:insert(display.newRect(160, 50 + (i - 1) * 100, 320, 90))
end

local function y()
    local _, cy = sv:getContentPosition()
    return cy
end

local function bars()
    local n = 0
    for i = 1, sv.numChildren do
        if sv[i] == sv:getView()._scrollBar then
            n = n + 1
        end
    end
    return sv.numChildren, n
end

local marks = {
    [4] = function() print("T: children and bars " .. table.concat({ bars() }, " ")) end,
    [8] = function() print("T: pulled to y=" .. y()) end,
    [30] = function() print("T: after the spring-back y=" .. y()) end,
    [45] = function() RELEASED = y() end,
    [50] = function() print("T: coasting " .. tostring(y() < RELEASED - 50)) end,
    [100] = function()
        print("T: at the end y=" .. y())
        sv:scrollToPosition({ y = -400, onComplete = function() print(string.format("T: scrolled to y=%d at frame %d", y(), FRAME)) end })
    end,
    [140] = function()
        print("T: timers " .. #sv._timers .. ", children and bars " .. table.concat({ bars() }, " "))
    end,
}
Runtime:addEventListener("enterFrame", function(event)
    if marks[event.frame] then
        marks[event.frame]()
    end
end)
