-- Hit order: the top-most object under the point first, then the ones below
-- it, then their group, the stage and Runtime, until a listener says true.
local test = require("displaytest")
local stage = display.getCurrentStage()

-- Every object offered one event sees the same time.
local firstTime = {}
local function listener(name, handles)
    return function(event)
        local key = event.name .. (event.phase or "")
        firstTime[key] = firstTime[key] or event.time
        assert(event.time == firstTime[key] and event.time > 0, "one event, one time")
        local extra = ""
        if event.name == "drag" then
            extra = string.format(" xDelta=%d yDelta=%d", event.xDelta, event.yDelta)
        elseif event.name == "tap" then
            extra = " numTaps=" .. event.numTaps
        elseif event.phase then
            extra = " " .. event.phase
        end
        print(string.format("T: %s %s at %g,%g target %s%s", name, event.name, event.x, event.y,
            event.target and event.target.name or "-", extra))
        return handles and handles(event) or false
    end
end

local g = display.newGroup()
g.name = "g"
local bottom = test.newBox(g, 100, 100, 100, 100)
bottom.name = "bottom"
local top = test.newBox(g, 120, 120, 100, 100)
top.name = "top"
local far = test.newBox(g, 300, 400, 20, 20)
far.name = "far"
-- A group whose only child is away from the point is offered nothing.
local missed = display.newGroup()
missed.name = "missed"
test.newBox(missed, 10, 10, 10, 10)
stage.name = "stage"

top:addEventListener("touch", listener("top", function(event) return event.phase == "ended" end))
-- A listener that fails counts as having handled the event.
bottom:addEventListener("touch", listener("bottom", function(event)
    if event.phase == "cancelled" then
        error("bottom fails")
    end
end))
far:addEventListener("touch", listener("far"))
missed:addEventListener("touch", listener("missed"))
g:addEventListener("touch", listener("g"))
stage:addEventListener("touch", listener("stage"))
Runtime:addEventListener("touch", listener("Runtime"))

-- Taps reach only objects with a tap listener; drags no box at all.
bottom:addEventListener("tap", listener("bottom"))
g:addEventListener("tap", listener("g"))
g:addEventListener("drag", listener("g"))
stage:addEventListener("drag", listener("stage"))
Runtime:addEventListener("tap", listener("Runtime"))
Runtime:addEventListener("drag", listener("Runtime"))
