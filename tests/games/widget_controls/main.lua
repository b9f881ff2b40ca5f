-- Switches, sliders, progress views and spinners driven by touch lines
-- (events.txt), and widgets that go with a parent group made before the
-- widget library was loaded.
local oldGroup = display.newGroup()
local widget = require("widget")

-- Switches: the defaults, onOff by a tap, radio buttons of one group, a check box.
local plain = widget.newSwitch()
print(string.format("T: default switch %dx%d style %s isOn %s offDirection %s", plain.contentWidth, plain.contentHeight,
    plain._view._style, tostring(plain.isOn), plain._view._offDirection))
plain:removeSelf()

local function states(label)
    local list = {}
    for _, s in ipairs(SWITCHES) do
        list[#list + 1] = s.id .. "=" .. tostring(s.isOn)
    end
    print("T: " .. label .. ": " .. table.concat(list, " "))
end

SWITCHES = {}
local function released(event)
    print(string.format("T: %s released isOn=%s", event.target.id, tostring(event.target.isOn)))
end
SWITCHES[1] = widget.newSwitch({ id = "onOff", x = 40, y = 30, onRelease = released })
local radios = display.newGroup()
for i = 1, 3 do
    local r = widget.newSwitch({ id = "radio" .. i, style = "radio", x = 40 + 40 * i, y = 80, initialSwitchState = i == 1,
        onRelease = released })
    radios:insert(r)
    SWITCHES[#SWITCHES + 1] = r
end
SWITCHES[5] = widget.newSwitch({ id = "check", style = "checkbox", x = 250, y = 80, onRelease = released })
states("start")
print("T: setState with a string", pcall(SWITCHES[1].setState, SWITCHES[1], { isOn = "yes" }))

-- Sliders: the default value, a drag, the vertical one, the orientation error.
local function slid(event)
    print(string.format("T: slider %s %s value=%d", event.target.id, event.phase, event.value))
end
local slider = widget.newSlider({ id = "h", x = 160, y = 130, width = 200, listener = slid })
print("T: slider starts at " .. slider.value)
local vslider = widget.newSlider({ id = "v", x = 300, y = 300, height = 100, orientation = "vertical", value = 0, listener = slid })
print("T: diagonal", pcall(widget.newSlider, { orientation = "diagonal" }))

-- Progress view.
local progress = widget.newProgressView({ left = 10, top = 200, width = 200 })
progress:setProgress(0.5)
print(string.format("T: progress %g fill %d wide", progress:getProgress(), progress._view._fill.contentWidth))
progress:setProgress(2)
print(string.format("T: progress past the end %g fill %d wide", progress:getProgress(), progress._view._fill.contentWidth))
print("T: progress without width", pcall(widget.newProgressView, {}))

-- A spinner turns by its step while started.
local spinner = widget.newSpinner({ x = 160, y = 260, deltaAngle = 10, incrementEvery = 33 })
local image = spinner._view._image

-- Widgets inside a group made before the library: removing the group with
-- display.remove cancels their timers and listeners (the spinner's repeat,
-- the scroll view's delayed resize, the repeat of a stepper still held).
local inOld = widget.newSpinner({ x = 40, y = 260 })
oldGroup:insert(inOld)
inOld:start()
local oldScroll = widget.newScrollView({ left = 0, top = 400, width = 100, height = 60 })
oldGroup:insert(oldScroll)
local held = widget.newStepper({ x = 200, y = 440, onPress = function(event)
    print(string.format("T: held stepper %s %d", event.phase, event.value))
end })
oldGroup:insert(held)

-- Timers that will still fire (a cancelled one stays listed until its time).
local function liveTimers()
    local n = 0
    for _, record in ipairs(timer._runlist) do
        if not record._cancelled then
            n = n + 1
        end
    end
    return n
end

local frames = {
    [2] = function() spinner:start() end,
    [5] = function() print("T: spinner turned " .. image.rotation) spinner:stop() end,
    [8] = function() print("T: stopped spinner at " .. image.rotation) spinner:start() end,
    [10] = function() print("T: restarted spinner at " .. image.rotation) end,
    [11] = function() print("T: timers before removal " .. liveTimers()) end,
    [12] = function()
        oldScroll:setScrollHeight(500)
        oldScroll:setIsLocked(false)
        spinner:removeSelf()
        display.remove(oldGroup)
    end,
    [16] = function() print("T: timers after removal " .. liveTimers() .. " finalized " .. tostring(inOld._widgetFinalized and oldScroll._widgetFinalized and held._widgetFinalized)) end,
    [30] = function() states("after taps") end,
    [50] = function() print(string.format("T: sliders %d %d", slider.value, vslider.value)) end,
}
Runtime:addEventListener("enterFrame", function(event)
    if frames[event.frame] then frames[event.frame]() end
end)
