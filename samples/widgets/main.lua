-- Widgets: a gallery of every widget, one page per tab of the tab bar, with a
-- segmented control at the top that switches among the five themes.
local widget = require("widget")

local THEMES = {
    { label = "Flat", name = "widget_theme_ios7", back = { 0.94, 0.94, 0.96 }, text = { 0.1, 0.1, 0.1 } },
    { label = "Gloss", name = "widget_theme_ios", back = { 0.77, 0.8, 0.85 }, text = { 0.15, 0.2, 0.3 } },
    { label = "Grey", name = "widget_theme_android", back = { 0.9, 0.9, 0.9 }, text = { 0.1, 0.1, 0.1 } },
    { label = "Dark", name = "widget_theme_android_holo_dark", back = { 0.07, 0.07, 0.07 }, text = { 0.85, 0.85, 0.85 } },
    { label = "Light", name = "widget_theme_android_holo_light", back = { 0.97, 0.97, 0.97 }, text = { 0.15, 0.15, 0.15 } },
}
local PAGES = { "Controls", "Values", "List", "Picker", "Scroll" }

local W, H = display.contentWidth, display.contentHeight
local TOP, BOTTOM = 64, H - 52
local state = { theme = 1, page = 1 }
local root, build

local function text(parent, s, x, y, size, anchorX)
    local t = display.newText(parent, s, x, y, native.systemFont, size or 14)
    t:setFillColor(unpack(THEMES[state.theme].text))
    t.anchorX = anchorX or 0.5
    return t
end

local function add(group, object)
    group:insert(object)
    return object
end

local pages = {}

function pages.Controls(g)
    text(g, "Buttons", 16, TOP + 16, 13, 0)
    local said = text(g, "Tap a button", W - 16, TOP + 16, 13, 1)
    local function report(event)
        said.text = event.target.id .. " released"
    end
    add(g, widget.newButton({ id = "Themed", label = "Themed", x = 86, y = TOP + 50, width = 140, height = 36, onRelease = report }))
    add(g, widget.newButton({ id = "Rounded", label = "Rounded", shape = "roundedRect", x = 236, y = TOP + 50, width = 130,
        height = 36, cornerRadius = 10, fillColor = { default = { 0.2, 0.6, 0.3 }, over = { 0.1, 0.4, 0.2 } },
        labelColor = { default = { 1, 1, 1 }, over = { 0.8, 1, 0.8 } }, onRelease = report }))
    add(g, widget.newButton({ id = "Circle", label = "Go", shape = "circle", radius = 22, x = 50, y = TOP + 106,
        fillColor = { default = { 0.85, 0.3, 0.2 }, over = { 0.6, 0.2, 0.1 } }, labelColor = { default = { 1, 1, 1 } },
        onRelease = report }))
    add(g, widget.newButton({ id = "Text", label = "Text only", textOnly = true, x = 150, y = TOP + 106, onRelease = report }))
    add(g, widget.newButton({ id = "Left", label = "Left label", labelAlign = "left", x = 250, y = TOP + 106, width = 120,
        height = 36, onRelease = report }))

    text(g, "Switches", 16, TOP + 150, 13, 0)
    add(g, widget.newSwitch({ x = 50, y = TOP + 186, initialSwitchState = true }))
    add(g, widget.newSwitch({ x = 116, y = TOP + 186 }))
    local radios = display.newGroup()
    g:insert(radios)
    for i = 1, 3 do
        radios:insert(widget.newSwitch({ style = "radio", x = 160 + 30 * i, y = TOP + 186, initialSwitchState = i == 1 }))
    end
    add(g, widget.newSwitch({ style = "checkbox", x = 290, y = TOP + 186, initialSwitchState = true }))

    text(g, "Stepper", 16, TOP + 232, 13, 0)
    local count = text(g, "Value: 3", 220, TOP + 268, 15, 0)
    add(g, widget.newStepper({ x = 80, y = TOP + 268, initialValue = 3, minimumValue = 0, maximumValue = 10,
        onPress = function(event) count.text = "Value: " .. event.value end }))

    text(g, "Segments", 16, TOP + 312, 13, 0)
    local chosen = text(g, "", W / 2, TOP + 384, 13)
    add(g, widget.newSegmentedControl({ x = W / 2, y = TOP + 346, segments = { "Day", "Week", "Month", "Year" },
        segmentWidth = 70, defaultSegment = 2,
        onPress = function(event) chosen.text = "Showing " .. event.target.segmentLabel end }))
end

function pages.Values(g)
    text(g, "Slider", 16, TOP + 16, 13, 0)
    local value = text(g, "40", W - 16, TOP + 16, 13, 1)
    local progress
    add(g, widget.newSlider({ x = 140, y = TOP + 50, width = 240, value = 40, listener = function(event)
        value.text = tostring(event.value)
        progress:setProgress(event.value / 100)
    end }))
    text(g, "Progress", 16, TOP + 92, 13, 0)
    progress = add(g, widget.newProgressView({ x = 140, y = TOP + 120, width = 240 }))
    progress:setProgress(0.4)
    text(g, "Spinners", 16, TOP + 160, 13, 0)
    for i = 1, 3 do
        local spinner = add(g, widget.newSpinner({ x = 40 + 50 * i, y = TOP + 200 }))
        if i < 3 then
            spinner:start()
        end
    end
    text(g, "Vertical slider", 16, TOP + 250, 13, 0)
    add(g, widget.newSlider({ orientation = "vertical", x = 280, y = TOP + 290, height = 120, value = 70 }))
    local meter = add(g, widget.newProgressView({ x = 120, y = TOP + 300, width = 180, isAnimated = true }))
    meter:setProgress(0.85)
end

function pages.List(g)
    local colours = THEMES[state.theme]
    local list = add(g, widget.newTableView({
        left = 0, top = TOP, width = W, height = BOTTOM - TOP, rowHeight = 44,
        onRowRender = function(event)
            local row = event.row
            local label = row.isCategory and ("Group " .. row.params.group) or ("Item " .. row.params.item)
            local t = display.newText(row, label, 16, row.contentHeight * 0.5, native.systemFont, row.isCategory and 13 or 16)
            t.anchorX = 0
            t:setFillColor(unpack(colours.text))
        end,
    }))
    local item = 0
    for group = 1, 6 do
        list:insertRow({ isCategory = true, rowHeight = 26, params = { group = group } })
        for _ = 1, 8 do
            item = item + 1
            list:insertRow({ params = { item = item } })
        end
    end
end

function pages.Picker(g)
    local shown = text(g, "", W / 2, TOP + 260, 15)
    local days, years = {}, {}
    for d = 1, 31 do days[d] = tostring(d) end
    for y = 1, 30 do years[y] = tostring(1999 + y) end
    local picker
    local function show()
        local v = picker:getValues()
        shown.text = string.format("%s %s %s", v[1].value, v[2].value, v[3].value)
    end
    picker = add(g, widget.newPickerWheel({ left = 0, top = TOP + 10, columns = {
        { labels = { "January", "February", "March", "April", "May", "June", "July", "August", "September",
            "October", "November", "December" }, startIndex = 5, align = "left", width = 150 },
        { labels = days, startIndex = 17, align = "center", width = 70 },
        { labels = years, startIndex = 28, align = "center" },
    }, onValueSelected = show }))
    show()
end

function pages.Scroll(g)
    local colours = THEMES[state.theme]
    text(g, "Drag the tiles both ways", 16, TOP + 16, 13, 0)
    local view = add(g, widget.newScrollView({ left = 10, top = TOP + 34, width = W - 20, height = BOTTOM - TOP - 44,
        scrollWidth = 600, scrollHeight = 800, backgroundColor = colours.back }))
    for i = 0, 11 do
        for j = 0, 15 do
            local tile = display.newRect(25 + i * 50, 25 + j * 50, 46, 46)
            tile:setFillColor(0.3 + 0.05 * i, 0.5, 0.9 - 0.04 * j)
            view:insert(tile)
        end
    end
end

local function pageTabs(g)
    local buttons = {}
    for i, name in ipairs(PAGES) do
        buttons[i] = { id = name, label = name, selected = i == state.page, onPress = function()
            if state.page ~= i then
                state.page = i
                timer.performWithDelay(1, build)
            end
        end }
    end
    add(g, widget.newTabBar({ left = 0, top = BOTTOM, width = W, buttons = buttons }))
end

function build()
    display.remove(root)
    root = display.newGroup()
    local theme = THEMES[state.theme]
    widget.setTheme(theme.name)
    local back = display.newRect(root, W / 2, H / 2, W, H)
    back:setFillColor(unpack(theme.back))
    local labels = {}
    for i, t in ipairs(THEMES) do labels[i] = t.label end
    add(root, widget.newSegmentedControl({ x = W / 2, y = 30, segments = labels, segmentWidth = 60,
        defaultSegment = state.theme, onPress = function(event)
            if event.target.segmentNumber ~= state.theme then
                state.theme = event.target.segmentNumber
                -- Not from inside the control's own listener.
                timer.performWithDelay(1, build)
            end
        end }))
    local page = display.newGroup()
    root:insert(page)
    pages[PAGES[state.page]](page)
    pageTabs(root)
    print(string.format("Widgets: %s page, %s theme", PAGES[state.page], theme.label))
end

build()
print("Widgets ready")
