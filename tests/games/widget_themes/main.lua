-- The widget themes: the start-up theme (on "Android" too), setTheme for all
-- five, every frame each theme names found in its sheet, every widget kind
-- built under every theme (and told apart by its pixels), the core helpers,
-- and the size errors of a theme that lacks sizes.
local getInfo = system.getInfo
system.getInfo = function(key)
    if key == "platformName" then return "Android" end
    return getInfo(key)
end
print("T: start-up theme on Android: " .. require("widget").themeName)
package.loaded.widget = nil
system.getInfo = getInfo
local widget = require("widget")
print("T: start-up theme here: " .. widget.themeName .. " isSeven " .. tostring(widget.isSeven()) .. " isHolo " .. tostring(widget.isHolo()))
display.setDefault("background", 1, 0, 1)

local THEMES = { "widget_theme_ios7", "widget_theme_ios", "widget_theme_android", "widget_theme_android_holo_dark",
    "widget_theme_android_holo_light" }
local KINDS = { "button", "slider", "switch", "stepper", "spinner", "progressView", "segmentedControl", "searchField",
    "tabBar", "pickerWheel", "tableView", "scrollBar" }

-- Every "...Frame" name of an entry (and of its style sub-tables) must be a
-- frame of the entry's sheet description, inside the sheet image.
local function checkFrames(name, entry, where)
    local problems = {}
    local data = require(entry.data)
    local info = data:getSheet()
    local image = display.newImage(entry.sheet)
    if not image then
        problems[#problems + 1] = where .. " sheet " .. tostring(entry.sheet) .. " missing"
    else
        if image.width ~= info.sheetContentWidth or image.height ~= info.sheetContentHeight then
            problems[#problems + 1] = where .. " sheet size differs"
        end
        image:removeSelf()
    end
    for key, value in pairs(entry) do
        if type(value) == "string" and key:find("Frame$") then
            local index = data:getFrameIndex(value)
            local f = index and info.frames[index]
            if not f then
                problems[#problems + 1] = where .. "." .. key .. " " .. value .. " missing"
            elseif f.x + f.width > info.sheetContentWidth or f.y + f.height > info.sheetContentHeight then
                problems[#problems + 1] = where .. "." .. key .. " outside the sheet"
            end
        elseif type(value) == "table" and value.data then
            for _, p in ipairs(checkFrames(name, value, where .. "." .. key)) do
                problems[#problems + 1] = p
            end
        end
    end
    return problems
end

local function everyWidget()
    local made = {}
    made[#made + 1] = widget.newButton({ label = "Button", x = 100, y = 30 })
    made[#made + 1] = widget.newSlider({ x = 160, y = 80 })
    made[#made + 1] = widget.newSlider({ x = 300, y = 200, orientation = "vertical", height = 120 })
    made[#made + 1] = widget.newSwitch({ x = 40, y = 120, initialSwitchState = true })
    made[#made + 1] = widget.newSwitch({ x = 100, y = 120, style = "radio" })
    made[#made + 1] = widget.newSwitch({ x = 140, y = 120, style = "checkbox", initialSwitchState = true })
    made[#made + 1] = widget.newStepper({ x = 230, y = 120 })
    made[#made + 1] = widget.newSpinner({ x = 40, y = 170 })
    local progress = widget.newProgressView({ x = 160, y = 170, width = 150 })
    progress:setProgress(0.4)
    made[#made + 1] = progress
    made[#made + 1] = widget.newSegmentedControl({ x = 160, y = 210, segments = { "A", "B", "C" } })
    made[#made + 1] = widget.newTabBar({ left = 0, top = 428, buttons = { { label = "One", selected = true }, { label = "Two" } } })
    made[#made + 1] = widget.newPickerWheel({ left = 0, top = 240, columns = { { labels = { "x", "y", "z" } } } })
    local list = widget.newTableView({ left = 0, top = 240, width = 100, height = 40 })
    list:insertRow({})
    made[#made + 1] = list
    local scroll = widget.newScrollView({ left = 200, top = 240, width = 100, height = 40 })
    scroll:insert(display.newRect(50, 100, 100, 200))
    made[#made + 1] = scroll
    return made
end

for _, name in ipairs(THEMES) do
    widget.setTheme(name)
    local problems = {}
    local kinds = 0
    for _, kind in ipairs(KINDS) do
        local entry = widget.theme[kind]
        if entry and entry.sheet and entry.data then
            kinds = kinds + 1
            for _, p in ipairs(checkFrames(name, entry, kind)) do
                problems[#problems + 1] = p
            end
        else
            problems[#problems + 1] = kind .. " has no sheet"
        end
    end
    local ok, made = pcall(everyWidget)
    print(string.format("T: %s: %d kinds with sheets, problems: %s, widgets: %s", widget.themeName, kinds,
        #problems == 0 and "none" or table.concat(problems, "; "), ok and #made or made))
    local face
    display.colorSample(100, 30, function(e) face = string.format("%d,%d,%d", e.r * 255 + 0.5, e.g * 255 + 0.5, e.b * 255 + 0.5) end)
    FACES = FACES or {}
    FACES[#FACES + 1] = face
    if ok then
        for i = #made, 1, -1 do
            made[i]:removeSelf()
        end
    end
end
-- Each theme draws its button face in its own colour, never the background's.
local distinct, seen = 0, {}
for _, f in ipairs(FACES) do
    if not seen[f] and f ~= "255,0,255" then
        distinct = distinct + 1
    end
    seen[f] = true
end
print("T: button faces in distinct colours: " .. distinct)

widget.setTheme("widget_theme_ios7")
local search
search = widget.newSearchField({ placeholder = "Find", x = 160, y = 300, listener = function(event)
    print(string.format("T: search %s %s, cancel button shown %s", event.phase, tostring(event.text or event.target.text),
        tostring(search._cancel.isVisible)))
end })
print("T: search field placeholder " .. search.textField.placeholder .. ", background " .. tostring(search.textField.hasBackground))
local cb = search._cancel.contentBounds
print(string.format("T: cancel button around %d,%d", (cb.xMin + cb.xMax) * 0.5, (cb.yMin + cb.yMax) * 0.5))
native.setKeyboardFocus(search.textField)
Runtime:addEventListener("enterFrame", function(event)
    if event.frame == 9 then
        print(string.format("T: after a touch on the cancel button: text '%s', cancel button shown %s",
            search.textField.text, tostring(search._cancel.isVisible)))
    end
end)

-- The helpers.
widget._oldAnchorX, widget._oldAnchorY = 0, 0
local box = display.newRect(0, 0, 100, 40)
print("T: _calculatePosition", widget._calculatePosition(box, { left = 10, top = 20 }))
print("T: _calculatePosition x, y", widget._calculatePosition(box, { x = 5, y = 6 }))
widget._oldAnchorX, widget._oldAnchorY = nil, nil
box.x, box.y = 50, 50
print("T: _isWithinBounds", widget._isWithinBounds(box, {}), widget._isWithinBounds(box, { x = 0, y = 30 }),
    widget._isWithinBounds(box, { x = 101, y = 50 }))

-- A widget's _finalize runs before its group leaves its parent; once only.
local outer = display.newGroup()
local group = display.newGroup()
outer:insert(group)
local button = widget.newButton({ label = "x", shape = "rect" })
group:insert(button)
local calls = 0
function button:_finalize()
    calls = calls + 1
    print("T: _finalize with the group still in its parent: " .. tostring(group.parent == outer))
end
group:removeSelf()
print("T: _finalize calls " .. calls .. ", group parent " .. tostring(group.parent))

-- Anchors in force at the call go to the widget; the defaults come back.
display.setDefault("anchorX", 0)
display.setDefault("anchorY", 1)
local anchored = widget.newButton({ label = "a", shape = "rect", width = 100, height = 40, left = 10, top = 20 })
print(string.format("T: anchors %g %g at %g,%g; defaults back to %g %g", anchored.anchorX, anchored.anchorY,
    anchored.x, anchored.y, display.getDefault("anchorX"), display.getDefault("anchorY")))
display.setDefault("anchorX", 0.5)
display.setDefault("anchorY", 0.5)

-- A theme without sizes: the constructors' size errors, at the game's line.
package.preload.sizeless = function()
    local t = {}
    for _, kind in ipairs(KINDS) do
        t[kind] = { sheet = "widget_theme_ios7.png", data = "widget_theme_ios7_sheet" }
    end
    return t
end
widget.setTheme("sizeless")
local cases = {
    { "newStepper", {} },
    { "newSpinner", {} },
    { "newSpinner", { width = 10 } },
    { "newProgressView", {} },
    { "newProgressView", { width = 100 } },
    { "newSegmentedControl", {} },
    { "newSegmentedControl", { width = 10 } },
    { "newSwitch", {} },
    { "newTabBar", {} },
}
for _, case in ipairs(cases) do
    local ok, message = pcall(function() local w = widget[case[1]](case[2]); return w end)
    print("T: sizeless " .. case[1] .. " " .. tostring(ok) .. " " .. tostring(message))
end
