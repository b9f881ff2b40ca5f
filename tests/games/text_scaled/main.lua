-- Two screen pixels per content unit (content 320 x 480 on 640 x 960): text
-- renders at the screen's pixel size while its size stays in content units.
print("T: contentScaleX " .. display.contentScaleX)

-- "Hello" at 24 pixels renders 64 x 32 (see text_constructors); at size 12
-- here it is the same bitmap, half as large in content units.
local t = display.newText("Hello", 100, 100, native.systemFont, 12)
print("T: size " .. t.size .. " content " .. t.width .. "x" .. t.height)
t.size = 24
print("T: size " .. t.size .. " content " .. t.width .. "x" .. t.height)
t.size = 0
print("T: standard size " .. t.size .. " (17 pixels)")
local standard = display.newText("Hello", 0, 0)
print("T: default font size " .. standard.size)

-- A box is given in content units and rendered in pixels.
local box = display.newText({text = "a b c d e f g h", width = 50, height = 30, font = "DejaVu Sans Mono",
                             fontSize = 8})
print("T: box " .. box.width .. "x" .. box.height)

-- Embossed setSize divides its argument by the content scale (units per pixel).
local e = display.newEmbossedText("E", 0, 0, native.systemFont, 10)
e:setSize(24)
print("T: embossed setSize(24) at 0.5 units per pixel gives size " .. e.size)

-- Metrics in content units: half the 20-pixel values (ascent 19, descent -5).
local m = graphics.getFontMetrics(native.systemFont, 10)
print(string.format("T: metrics ascent %g descent %g leading %g height %g", m.ascent, m.descent, m.leading,
      m.height))
local font = native.newFont(native.systemFont, 10)
local mf = graphics.getFontMetrics(font)
print("T: a font keeps its size " .. tostring(mf.ascent == m.ascent))
os.exit(0)
