-- Every widget kind placed by `left`/`top` (the spinner by `x`/`y`), then
-- driven by the same touch lines (widget_layout_events.txt) in both graphics
-- modes: the games widget_layout (2.0) and widget_layout_v1
-- (graphicsCompatibility 1) must print the same
-- bounds, the same positions of the widgets' parts and the same answers to
-- touches, and show the same pixels. The game speaks each mode's language:
-- top-left positions and 0..255 colours in 1.0 mode.
local widget = require("widget")

local V1 = display.getDefault("graphicsCompatibility") == 1
local function C(r, g, b)
    if V1 then
        return { r * 255, g * 255, b * 255 }
    end
    return { r, g, b }
end
-- A rectangle by its top-left corner, as a game of each mode writes it.
local function rectTL(x, y, w, h)
    if V1 then
        return display.newRect(x, y, w, h)
    end
    return display.newRect(x + w * 0.5, y + h * 0.5, w, h)
end

local function round(v)
    return math.floor(v + 0.5)
end
local function box(o)
    local b = o.contentBounds
    return string.format("%d %d %d %d", round(b.xMin), round(b.yMin), round(b.xMax), round(b.yMax))
end
-- Where a part's centre sits from its widget's top-left corner.
local function at(part, w)
    local p, b = part.contentBounds, w.contentBounds
    return string.format("(%d,%d)", round((p.xMin + p.xMax) * 0.5 - b.xMin), round((p.yMin + p.yMax) * 0.5 - b.yMin))
end
local function report(name, w, ...)
    print("T: " .. name .. " " .. box(w) .. " " .. table.concat({ ... }, " "))
end

local function said(event)
    local t = event.target
    print(string.format("T: %s %s%s", t.id or "?", event.phase or event.name,
        event.value and (" value " .. event.value) or ""))
end

local W = {}
W.button = widget.newButton({ id = "button", left = 10, top = 10, width = 120, height = 40, label = "Go",
    onRelease = said })
W.shape = widget.newButton({ id = "shape", left = 140, top = 10, shape = "roundedRect", width = 80, height = 30,
    label = "S", fillColor = { default = C(0, 0.5, 0), over = C(0, 0.3, 0) }, labelColor = { default = C(1, 1, 1) },
    labelAlign = "left" })
W.slider = widget.newSlider({ id = "slider", left = 10, top = 60, width = 150, listener = function(event)
    if event.phase == "ended" then said(event) end
end })
W.switch = widget.newSwitch({ id = "switch", left = 180, top = 60, onRelease = function(event)
    print("T: switch on " .. tostring(event.target.isOn))
end })
W.radio = widget.newSwitch({ id = "radio", left = 240, top = 60, style = "radio" })
W.check = widget.newSwitch({ id = "check", left = 280, top = 60, style = "checkbox", initialSwitchState = true })
W.stepper = widget.newStepper({ id = "stepper", left = 10, top = 100, onPress = said })
W.spinner = widget.newSpinner({ id = "spinner", x = 140, y = 120 })
W.progress = widget.newProgressView({ id = "progress", left = 180, top = 110, width = 120 })
W.progress:setProgress(0.5)
W.segmented = widget.newSegmentedControl({ id = "segmented", left = 10, top = 150, segments = { "A", "B", "C" },
    segmentWidth = 60, onPress = function(event)
        print("T: segment " .. event.target.segmentNumber .. " " .. event.target.segmentLabel)
    end })
W.search = widget.newSearchField({ id = "search", left = 200, top = 150, width = 110 })

W.scroll = widget.newScrollView({ id = "scroll", left = 10, top = 200, width = 140, height = 100, hideScrollBar = true,
    backgroundColor = C(0.2, 0.2, 0.2), maskFile = "widget_half_mask.png", listener = function(event)
        if event.phase == "ended" then
            local x, y = W.scroll:getContentPosition()
            print(string.format("T: scroll ended at %d %d", x, y))
        end
    end })
local bands = { C(1, 0, 0), C(0, 0, 1), C(1, 1, 0) }
for i = 1, 3 do
    local band = rectTL(0, (i - 1) * 100, 140, 100)
    band:setFillColor(unpack(bands[i]))
    W.scroll:insert(band)
end

W.table = widget.newTableView({ id = "table", left = 170, top = 200, width = 140, height = 100, rowHeight = 25,
    onRowRender = function(event)
        local row = event.row
        local label = display.newText(row, "Row " .. row.index, 0, 0, native.systemFont, 12)
        label.x, label.y = 40, 12
        row._caption = label
    end,
    onRowTouch = function(event)
        if event.phase == "tap" or event.phase == "release" then
            print("T: table row " .. event.target.index .. " " .. event.phase)
        end
    end })
for i = 1, 20 do
    W.table:insertRow({ rowColor = i == 2 and { default = C(0, 0.6, 0.6) } or nil })
end

W.picker = widget.newPickerWheel({ id = "picker", left = 0, top = 310, style = "resizable", width = 200, height = 100,
    rowHeight = 20, columns = { { labels = { "a", "b", "c", "d", "e" }, startIndex = 2 }, { labels = { "1", "2", "3" } } },
    onValueSelected = function(event)
        print("T: picker column " .. event.column .. " row " .. event.row)
    end })

W.tabbar = widget.newTabBar({ id = "tabbar", left = 0, top = 428,
    buttons = { { id = "one", label = "One", selected = true, onPress = said }, { id = "two", label = "Two", onPress = said } } })

-- Where everything is, once laid out (the scroll view's size settles a frame
-- after its content is inserted).
timer.performWithDelay(50, function()
    report("button", W.button, "label " .. at(W.button._view._label, W.button))
    report("shape", W.shape, "label " .. at(W.shape._view._label, W.shape))
    report("slider", W.slider, "handle " .. at(W.slider._view._handle, W.slider))
    report("switch", W.switch, "handle " .. at(W.switch._view._handle, W.switch))
    report("radio", W.radio)
    report("check", W.check)
    report("stepper", W.stepper)
    report("spinner", W.spinner)
    report("progress", W.progress, "fill " .. box(W.progress._view._fill))
    local labels = {}
    for i, label in ipairs(W.segmented._view._labels) do
        labels[i] = at(label, W.segmented)
    end
    report("segmented", W.segmented, "labels " .. table.concat(labels, " "))
    report("search", W.search, "field " .. at(W.search.textField, W.search))
    local x, y = W.scroll:getContentPosition()
    report("scroll", W.scroll, string.format("at %d %d height %d", x, y, W.scroll:getView()._scrollHeight))
    local row = W.table:getRowAtIndex(2)
    report("table", W.table, "row 2 " .. box(row) .. " caption " .. at(row._caption, row) .. " rows made "
        .. W.table:_renderedCount())
    local v = W.picker:getValues()
    report("picker", W.picker, string.format("values %s %s", v[1].value, v[2].value))
    local tabs = {}
    for i, b in ipairs(W.tabbar._view._buttons) do
        tabs[i] = at(b._label, W.tabbar)
    end
    report("tabbar", W.tabbar, "labels " .. table.concat(tabs, " "))
end)
