-- widget.newScrollView driven by touch and mouse lines (events.txt): defaults,
-- the axis lock, half-speed stretch and spring-back, flings, limits, scrollTo,
-- the scroll height after insert, a locked view and the mouse wheel.
local widget = require("widget")

FRAME = 0
Runtime:addEventListener("enterFrame", function(event) FRAME = event.frame end)

local function listener(name)
    return function(event)
        if event.limitReached then
            print(string.format("T: %s limit %s at frame %d", name, event.direction, FRAME))
        elseif event.phase == "stopped" then
            print(string.format("T: %s stopped at frame %d", name, FRAME))
        else
            print(string.format("T: %s touch %s %s", name, event.phase, tostring(event.direction)))
        end
    end
end

local sv = widget.newScrollView({ left = 0, top = 0, width = 320, height = 300, listener = listener("sv") })
local view = sv:getView()
print(string.format("T: defaults friction %g maxVelocity %g", view._friction, view._maxVelocity))
local content = display.newRect(160, 500, 320, 1000)
content:setFillColor(0.5, 0.5, 0.8)
sv:insert(content)
print("T: scroll height right after insert " .. view._scrollHeight)

local small = widget.newScrollView({ left = 0, top = 0, width = 100, height = 100 })
small:insert(display.newRect(10, 10, 20, 20))

local locked = widget.newScrollView({ left = 0, top = 300, width = 160, height = 180,
    horizontalScrollDisabled = true, verticalScrollDisabled = true, listener = listener("locked") })
locked:insert(display.newRect(80, 300, 160, 600))
small.isVisible = false

widget.setMouseEventsEnabled(true)
local wheel = widget.newScrollView({ left = 160, top = 300, width = 160, height = 180 })
wheel:insert(display.newRect(80, 300, 160, 600))

local function y(object)
    local _, cy = object:getContentPosition()
    return cy
end

local marks = {
    [2] = function()
        print("T: scroll height a frame later " .. view._scrollHeight .. ", small view " .. small:getView()._scrollHeight)
    end,
    [3] = function() print("T: after 10 units y=" .. y(sv) .. " " .. tostring(view._moveDirection)) end,
    [4] = function() print("T: after 13 units y=" .. y(sv) .. " " .. tostring(view._moveDirection)) end,
    [5] = function() print("T: 10 more beyond the limit y=" .. y(sv)) end,
    [25] = function() print("T: at rest y=" .. y(sv)) end,
    [31] = function() print(string.format("T: fling released at y=%d velocity<0 %s", y(sv), tostring(sv:getVelocity() < 0))) end,
    [36] = function() FLING = y(sv) end,
    [40] = function() print("T: fling went on " .. tostring(y(sv) < FLING)) end,
    [90] = function() sv:scrollToPosition({ y = -200, time = 0 }) end,
    [91] = function() print("T: before the hold y=" .. y(sv)) end,
    [106] = function() HELD = y(sv) end,
    [112] = function() print("T: after a long hold moved " .. (y(sv) - HELD)) end,
    [115] = function() sv:scrollToPosition({ y = -650, time = 0 }) end,
    [140] = function() print("T: after the fling to the end y=" .. y(sv)) end,
    [141] = function() sv:scrollTo("top", { time = 0 }) end,
    [143] = function() print("T: scrollTo top y=" .. y(sv)) sv:scrollTo("bottom", { time = 0 }) end,
    [145] = function() print("T: scrollTo bottom y=" .. y(sv) .. " bottom edge " .. content.contentBounds.yMax) end,
    [151] = function() print("T: locked y=" .. y(locked)) end,
    [161] = function() print("T: wheel y=" .. y(wheel)) end,
    [163] = function() print("T: wheel past the end y=" .. y(wheel)) end,
    [165] = function() print("T: wheel back past the top y=" .. y(wheel)) end,
}
Runtime:addEventListener("enterFrame", function(event)
    if marks[event.frame] then
        marks[event.frame]()
    end
end)
