-- Text properties: text, size and font render the text again; the bitmap's
-- size rules; the keys of the text table and its listing.
local function size(t)
    return t.width .. "x" .. t.height
end

local t = display.newText("Hi", 160, 100, native.systemFont, 20)
print("T: start " .. size(t) .. " multiple of 4 " .. tostring(t.width % 4 == 0 and t.height % 4 == 0))
local oneLine = t.height

t.text = "Hi there, longer"
print("T: text longer " .. tostring(t.width > 40) .. " same height " .. tostring(t.height == oneLine) ..
      " multiple of 4 " .. tostring(t.width % 4 == 0))
t.text = 42
print("T: number text '" .. t.text .. "' " .. type(t.text))
t.text = ""
print("T: empty '" .. t.text .. "' keeps a line " .. tostring(t.height == oneLine) .. " width " ..
      tostring(t.width > 0 and t.width % 4 == 0))
t.text = nil
print("T: nil text '" .. t.text .. "'")
t.text = "two\nlines"
print("T: line break doubles " .. tostring(t.height >= 2 * oneLine - 4 and t.height <= 2 * oneLine + 4))

t.text = "Size"
local w20 = t.width
t.size = 40
print("T: size " .. t.size .. " wider " .. tostring(t.width >= 2 * w20 - 8) .. " taller " ..
      tostring(t.height > oneLine * 1.8))
t.size = 0
print("T: size 0 gives the standard size " .. t.size)
t.size = -5
print("T: size below 1 too " .. t.size)

-- A font: a new family renders again (monospace "iii" is wider than sans).
t.size = 20
t.text = "iiii"
local sans = t.width
t.font = "DejaVu Sans Mono"
local mono = t.width
print("T: font by name wider " .. tostring(mono > sans) .. " size kept " .. t.size)
t.font = native.newFont(native.systemFont, 50)
print("T: font userdata back to sans " .. tostring(t.width == sans) .. " size kept " .. t.size)
t.font = native.newFont("DejaVu Sans Mono")
print("T: font userdata mono " .. tostring(t.width == mono))
print("T: bad font " .. tostring(select(2, pcall(function() t.font = io.stdout end))))

-- Table keys.
local rect = display.newRect(0, 0, 10, 10)
print("T: setMask " .. tostring(t.setMask) .. " setTextColor is setFillColor " ..
      tostring(t.setTextColor == rect.setFillColor) .. " baselineOffset " .. type(t.baselineOffset))
t:setTextColor(1, 0, 0)
print("T: setTextColor " .. string.format("%.2f %.2f %.2f", t.fill.r, t.fill.g, t.fill.b))
print("T: baseline is the first line's offset from the centre " ..
      tostring(math.abs(t.baselineOffset) < t.height / 2))
print("T: listing " .. t._properties:sub(1, 30))
print("T: listing ends " .. t._properties:sub(-2))
print("T: listing has no methods " .. tostring(t._properties:find("setTextColor") == nil))

-- Alignment and a box.
local box = display.newText({text = "a b c d e f g h i j", width = 50, font = "DejaVu Sans Mono",
                             fontSize = 12, align = "right"})
print("T: box width " .. box.width .. " lines " .. tostring(box.height > 3 * 12))
-- A box keeps the size asked for (no growth to a multiple of 4), centred on
-- its position.
local boxes = {}
for _, size in ipairs({ { 280, 90 }, { 281, 93 } }) do
	local sized = display.newText({ text = "right", x = 160, y = 200, width = size[1], height = size[2], align = "right" })
	local b = sized.contentBounds
	boxes[#boxes + 1] = string.format("%gx%g at %g..%g, %g..%g", sized.width, sized.height, b.xMin, b.xMax, b.yMin,
		b.yMax)
end
print("T: boxes " .. table.concat(boxes, "; "))

-- Unknown families fall back with the warning; the object is still made.
local missing = display.newText("x", 0, 0, "No Such Family", 12)
print("T: missing font size " .. missing.size)

-- Metrics scale with the size; height is ascent minus descent.
local m = graphics.getFontMetrics(native.systemFont, 20)
local m40 = graphics.getFontMetrics(native.systemFont, 40)
print(string.format("T: metrics ascent %.0f descent %.0f leading %.0f height %.0f", m.ascent, m.descent,
      m.leading, m.height))
print("T: metrics height " .. tostring(m.height == m.ascent - m.descent) .. " doubles " ..
      tostring(math.abs(m40.ascent - 2 * m.ascent) <= 1))
local mDefault = graphics.getFontMetrics(native.systemFont)
local m17 = graphics.getFontMetrics(native.systemFont, 17)
print("T: metrics default size " .. tostring(mDefault.ascent == m17.ascent))
local mFont = graphics.getFontMetrics(native.newFont("DejaVu Sans Mono", 20))
local mMono = graphics.getFontMetrics("DejaVu Sans Mono", 20)
print("T: metrics of a font userdata " .. tostring(mFont.ascent == mMono.ascent))
os.exit(0)
