-- widget.newButton driven by touch lines (events.txt): release inside and
-- outside, onEvent's "cancelled", onPress hiding onEvent, a disabled button,
-- the pressed look read back as pixels, label alignment, the error texts and
-- image buttons (two files, two sheet frames, one file).
local widget = require("widget")
display.setDefault("background", 0, 0, 0)

local function logger(name)
    return function(event)
        print(string.format("T: %s %s %s", name, event.phase, tostring(event.target.id)))
    end
end

widget.newButton({ id = "A", label = "A", shape = "ROUNDEDRECT", x = 160, y = 40,
    onRelease = function(event) print("T: A released " .. event.phase) end })
widget.newButton({ id = "B", label = "B", shape = "rect", x = 160, y = 120, onEvent = logger("B") })
widget.newButton({ id = "C", label = "C", shape = "rect", x = 160, y = 200, onPress = logger("C press"), onEvent = logger("C event") })
local D = widget.newButton({ id = "D", label = "D", shape = "rect", x = 160, y = 280,
    onPress = logger("D"), onRelease = logger("D"), onEvent = logger("D") })
D:setEnabled(false)
widget.newButton({ id = "E", shape = "rect", x = 160, y = 360, width = 150, height = 50,
    fillColor = { default = { 1, 0, 0 }, over = { 0, 1, 0 } }, onPress = logger("E") })

-- The rounded rectangle's default size and corner radius.
local A = widget.newButton({ label = "size", shape = "roundedRect", x = -500, y = -500 })
print(string.format("T: roundedRect %d x %d radius %s", A.contentWidth, A.contentHeight, tostring(A._view._shape.path.radius)))

-- Image buttons (blue up, yellow down): two files, two frames of a sheet, and
-- a default file alone (its over look is the same image).
widget.newButton({ id = "F", defaultFile = "up.png", overFile = "down.png", width = 60, height = 40, x = 60, y = 440,
    onRelease = logger("F") })
local sheet = graphics.newImageSheet("updown.png", { width = 8, height = 8, numFrames = 2 })
widget.newButton({ id = "G", sheet = sheet, defaultFrame = 1, overFrame = 2, width = 60, height = 40, x = 160, y = 440,
    onRelease = logger("G") })
widget.newButton({ id = "H", defaultFile = "up.png", width = 60, height = 40, x = 260, y = 440, onRelease = logger("H") })

local function sample(label, x, y)
    display.colorSample(x or 100, y or 360, function(event)
        print(string.format("T: %s %d %d %d", label, event.r * 255 + 0.5, event.g * 255 + 0.5, event.b * 255 + 0.5))
    end)
end

local samples = {
    [18] = { "pressed look" }, [21] = { "released look" },
    [25] = { "F pressed", 60, 440 }, [27] = { "F released", 60, 440 },
    [29] = { "G pressed, near its corner", 135, 425 }, [31] = { "G released, near its corner", 135, 425 },
    [33] = { "H pressed", 260, 440 },
}
Runtime:addEventListener("enterFrame", function(event)
    local s = samples[event.frame]
    if s then
        sample(s[1], s[2], s[3])
    end
end)

-- Label alignment on a 100-wide button: 10 units of padding at the aligned side.
for _, align in ipairs({ "left", "right", "center" }) do
    local b = widget.newButton({ label = "OK", shape = "rect", width = 100, height = 30, left = 0, top = 0, labelAlign = align })
    local label, bounds = b._view._label, b.contentBounds
    local lb = label.contentBounds
    print(string.format("T: align %s left gap %d right gap %d", align, lb.xMin - bounds.xMin + 0.5, bounds.xMax - lb.xMax + 0.5))
    b:removeSelf()
end

-- setLabel / getLabel.
local L = widget.newButton({ label = "one", shape = "rect", x = -500, y = -500 })
L:setLabel("two")
print("T: label " .. L:getLabel())

-- The error texts, raised at the game's call.
local function try(label, options)
    local ok, message = pcall(function() local b = widget.newButton(options); return b end)
    print("T: " .. label .. " " .. tostring(ok) .. " " .. tostring(message))
end
try("overFile only", { overFile = "x.png" })
package.preload.bare_theme = function()
    return { button = { sheet = "widget_theme_ios7.png", data = "widget_theme_ios7_sheet" } }
end
widget.setTheme("bare_theme")
try("bare overFrame only", { overFrame = 2 })
try("bare defaultFrame, no sheet", { defaultFrame = 1 })
local nine = {}
for _, n in ipairs({ "topLeft", "topMiddle", "topRight", "middleLeft", "middle", "middleRight", "bottomLeft", "bottomMiddle", "bottomRight" }) do
    nine[n .. "Frame"], nine[n .. "OverFrame"] = 1, 2
end
try("nine without width", nine)
nine.width = 100
try("nine without height", nine)
package.preload.empty_theme = function() return { button = { sheet = "widget_theme_ios7.png" } } end
widget.setTheme("empty_theme")
try("theme without data", {})
package.preload.nodata_theme = function() return { button = { data = "widget_theme_ios7_sheet" } } end
widget.setTheme("nodata_theme")
try("theme without sheet", {})
-- A button of the game's own files skips the theme checks: nine-slice frames
-- without any sheet are refused by the button itself.
local nineFile = { defaultFile = "x.png", width = 100, height = 40 }
for k, v in pairs(nine) do
    if k:find("Frame$") then
        nineFile[k] = v
    end
end
try("nine frames and a file, no sheet", nineFile)
widget.theme = nil
try("no theme, no data", {})
try("no theme, no sheet", { data = "x" })
try("no theme, no options", nil)
widget.setTheme("widget_theme_ios7")
