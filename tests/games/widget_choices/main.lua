-- widget.newStepper, widget.newSegmentedControl and widget.newTabBar driven
-- by touch lines (events.txt): steps to both limits, the repeat that speeds
-- up while held, segment selection, tab selection and its range warning.
local widget = require("widget")
FRAME = 0
Runtime:addEventListener("enterFrame", function(event) FRAME = event.frame end)

local stepper = widget.newStepper({ x = 160, y = 40, initialValue = 2, minimumValue = 0, maximumValue = 3,
    onPress = function(event)
        print(string.format("T: stepper %s value %d", event.phase, event.value))
    end })
local repeater = widget.newStepper({ x = 160, y = 90, timerIncrementSpeed = 300, changeSpeedAtIncrement = 2,
    onPress = function(event)
        print(string.format("T: repeater %s %d at frame %d", event.phase, event.value, FRAME))
    end })

local control = widget.newSegmentedControl({ x = 160, y = 150, segments = { "Red", "Green", "Blue" }, segmentWidth = 60,
    onPress = function(event)
        local t = event.target
        print(string.format("T: segment %d %s active %d", t.segmentNumber, t.segmentLabel, t:getActiveSegment()))
    end })
control:setActiveSegment(2)
print("T: setActiveSegment 2: " .. control:getActiveSegment() .. " " .. control.segmentLabel)

local function tabPressed(event)
    print(string.format("T: tab %s %s selected=%s", event.target.id, event.phase, tostring(event.target.selected)))
end
local tabs = widget.newTabBar({ left = 0, top = 428, width = 320, buttons = {
    { id = "one", label = "One", selected = true, onPress = tabPressed },
    { id = "two", label = "Two", onPress = tabPressed },
    { id = "three", label = "Three", onPress = tabPressed },
} })
print("T: tab selected at start " .. tabs:getSelected())
tabs:setSelected(4)
tabs:setSelected(0)
tabs:setSelected(2)
print("T: setSelected 2: " .. tabs:getSelected())
tabs:setSelected(1, true)
