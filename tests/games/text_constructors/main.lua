-- display.newText and display.newEmbossedText: both argument forms, their
-- defaults, positions, parents, and the raised errors and warnings.
local stage = display.getCurrentStage()

local function try(label, f, ...)
    local before = stage.numChildren
    local ok, message = pcall(f, ...)
    print("T: " .. label .. " " .. (ok and "ok" or tostring(message)) ..
          " / objects added " .. (stage.numChildren - before))
end

-- Legacy form: position, text, class, alignment on one line.
local t = display.newText("Hello", 100, 50)
print("T: legacy " .. t._type .. " '" .. t.text .. "' at " .. t.x .. "," .. t.y ..
      " size " .. t.size .. " anchors " .. t.anchorX .. "," .. t.anchorY)
print("T: legacy fill " .. string.format("%.2f %.2f %.2f %.2f", t.fill.r, t.fill.g, t.fill.b, t.fill.a))
local n = display.newText(12.5, 0, 0, native.systemFont, 20)
print("T: number text '" .. n.text .. "' size " .. n.size)

-- A box in the legacy form: width and height before the font.
local boxed = display.newText("one two three four five six seven", 0, 0, 80, 0, native.systemFontBold, 14)
print("T: boxed width " .. boxed.width .. " wraps " .. tostring(boxed.height > 2 * n.height / 20 * 14))
local boxedTall = display.newText("short", 0, 0, 60, 100, native.systemFont, 14)
print("T: box 60x100 -> " .. boxedTall.width .. "x" .. boxedTall.height)

-- A group as argument 1 is the parent, in either form.
local g = display.newGroup()
local inGroup = display.newText(g, "child", 1, 2, native.systemFont, 10)
local inGroup2 = display.newText({parent = g, text = "second", x = 3, y = 4})
print("T: parents " .. g.numChildren .. " " .. tostring(inGroup.parent == g) .. " " ..
      tostring(inGroup2.parent == g) .. " at " .. inGroup2.x .. "," .. inGroup2.y)
local notGroup = display.newText({parent = display.newRect(0, 0, 1, 1), text = "x"})
print("T: non-group parent goes to the stage " .. tostring(notGroup.parent == stage))

-- Table form with every field.
local full = display.newText({text = "Table", x = 10, y = 20, width = 100, height = 40,
                              font = native.systemFont, fontSize = 18, align = "center"})
print("T: table " .. full.text .. " at " .. full.x .. "," .. full.y .. " box " .. full.width .. "x" ..
      full.height .. " size " .. full.size)

-- Fields of the wrong type are warned about and take their defaults.
local warned = display.newText({text = "w", x = "10", y = {}, width = true, height = "x",
                                fontSize = "big", align = 5, parent = 7})
print("T: warned at " .. warned.x .. "," .. warned.y .. " size " .. warned.size)

-- Errors are raised before any object is made.
try("missing text", display.newText, {x = 1})
try("invalid text", display.newText, {text = {}})
try("boolean text", display.newEmbossedText, {text = false})
try("legacy height", display.newText, "a", 0, 0, 100, "tall")
try("legacy nil height", display.newText, "a", 0, 0, 100)
try("legacy x", display.newText, "a", "left", 0)
try("legacy text", display.newText, nil, 0, 0)
try("non-group object first", display.newText, t, "a", 0, 0)
try("bad font userdata", display.newText, "a", 0, 0, io.stdout, 12)

-- Embossed text in the same forms.
local e = display.newEmbossedText("Emboss", 5, 6, native.systemFont, 16)
local e2 = display.newEmbossedText({text = "Emboss", x = 7, y = 8, fontSize = 16})
print("T: embossed " .. e._type .. " " .. e2._type .. " same size " .. tostring(e.width == e2.width and
      e.height == e2.height) .. " at " .. e2.x .. "," .. e2.y)
print("T: embossed fill " .. string.format("%.2f %.2f %.2f", e.fill.r, e.fill.g, e.fill.b))

-- A text is hit on its whole rectangle, not only on its glyphs: the touch
-- at (207, 180) lies above the dot, inside the 16 x 48 box around (200, 200).
local target = display.newText(".", 200, 200, native.systemFont, 40)
print("T: hit box " .. target.width .. "x" .. target.height)
target:addEventListener("touch", function(event)
    print("T: touched the text " .. event.phase .. " at " .. event.x .. "," .. event.y)
    return true
end)
