-- Text fields and boxes: constructors, keys and methods as tables of cases,
-- the native-object table rules, and "userInput" events from the events file.
-- The window is 320x480 over a 160x240 content area: content scale 0.5. The
-- game runs once per device scale c (pixels per point, --scale, in SCALE):
-- sizes that depend on it are wants made by pt() and cu().
local function log(fmt, ...) print("T: " .. string.format(fmt, ...)) end
local function show(v)
	if type(v) == "table" then return v.text or "a table" end
	return type(v) == "string" and (("%q"):format(v):gsub("\\\n", "\\n")) or tostring(v)
end
local c, sx = tonumber(os.getenv("SCALE")) or 1, display.contentScaleX
-- n points as a size in content units; n content units as a size in points.
local function pt(n) return { value = n * c * sx, text = n .. " pt" } end
local function cu(n) return { value = n / c / sx, text = n .. " cu" } end
-- got against want (a plain value, or one of pt() and cu()): what to print.
local function judge(got, want)
	local w = type(want) == "table" and want.value or want
	local same = got == w or (type(got) == "number" and type(w) == "number" and math.abs(got - w) < 1e-4)
	if type(want) == "table" and same then return want.text end
	return show(got) .. (same and "" or (" WANT " .. show(want)))
end

-- Constructors
for _, c in ipairs({ { 0, 10, "width" }, { 10, 0, "height" }, { -1, 0, "width and height" } }) do
	local ok, err = pcall(native.newTextBox, 0, 0, c[1], c[2])
	log("newTextBox %s x %s: %s %s", c[1], c[2], tostring(ok), tostring(err):match("requires (.*)$"))
end
log("newTextField width 0: %s", tostring(native.newTextField(0, 0, 0, 10)))
log("results of newMapView %d, newWebView %d", select("#", native.newMapView(0, 0, 50, 50)),
	select("#", native.newWebView(0, 0, 50, 50)))
local ok, err = pcall(native.setKeyboardFocus, 5)
log("setKeyboardFocus(5) raises: %s", tostring(not ok))

local f = native.newTextField(100, 50, 120, 30)
local b = native.newTextBox(80, 150, 100, 60)
local bounds = f.contentBounds
log("field bounds %g %g %g %g", bounds.xMin, bounds.yMin, bounds.xMax, bounds.yMax)

-- Keys: a write (or nothing) then what reads back.
local cases = {
	{ f, "isFontSizeScaled", nil, true }, { b, "isFontSizeScaled", nil, true },
	{ b, "size", nil, pt(17) }, { b, "isFontSizeScaled", false, false }, { b, "size", nil, 17 },
	{ f, "size", 0, pt(17) }, { f, "size", 12, 12 }, { b, "size", -3, 17 }, { b, "size", 20, 20 },
	{ f, "isFontSizeScaled", "yes", true }, { f, "margin", nil, pt(4) },
	{ f, "text", 42, "42" }, { f, "text", {}, "42" }, { b, "text", "note", "note" },
	{ f, "placeholder", nil, nil }, { f, "placeholder", "Name", "Name" },
	{ f, "align", "center", "center" }, { f, "align", "middle", "left" }, { b, "align", "right", "right" },
	{ f, "isSecure", true, true }, { f, "isSecure", false, false },
	{ f, "inputType", "email", "email" }, { f, "inputType", "Email", "default" },
	{ f, "inputType", "no-emoji", "no-emoji" }, { f, "inputType", "number", "number" },
	{ f, "autocorrectionType", "UITextAutocorrectionTypeNo", "UITextAutocorrectionTypeNo" },
	{ f, "spellCheckingType", 3, "UITextSpellCheckingTypeDefault" },
	{ f, "clearButtonMode", "UITextClearButtonModeAlways", "UITextClearButtonModeAlways" },
	{ b, "isEditable", nil, false }, { b, "isEditable", true, true },
	{ f, "hasBackground", nil, true }, { f, "hasBackground", false, false },
	{ f, "isVisible", false, false }, { f, "alpha", 0.5, 0.5 }, { f, "x", 90, 90 },
	{ f, "custom", 7, 7 }, { b, "inputType", nil, nil },
}
for _, c in ipairs(cases) do
	local o, key, value, want = c[1], c[2], c[3], c[4]
	if value ~= nil then o[key] = value end
	log("%s.%s = %s -> %s", o == f and "field" or "box", key, show(value), judge(o[key], want))
end
f.isVisible, f.alpha, f.hasBackground, f.x = true, 1, true, 100

-- The font: "size" and a native.Font agree.
f.font = native.newFont(native.systemFont, 10)
log("font size %g, read font is userdata: %s", f.size, type(f.font))
b.font = native.newFont(native.systemFont, 0)
log("box font of size 0 takes the standard size: %s", judge(b.size, pt(17)))

-- Sizes and fonts across the content scale: written while isFontSizeScaled
-- is one value, read while it is another.
local function font(size)
	return { native.newFont(native.systemFont, size), text = "font " .. tostring(size) }
end
local readBack = { text = "the font read from a field of size 10" }
local scaleCases = {
	{ f, true, "size", 12, false, cu(12) }, { f, false, "size", 12, true, pt(12) },
	{ b, false, "size", 0, true, pt(17) }, { b, true, "size", 30, true, 30 },
	{ f, true, "font", font(10), false, cu(10) }, { f, true, "font", font(nil), true, pt(17) },
	{ f, false, "font", font(10), true, pt(10) }, { b, false, "font", font(10), false, 10 },
	{ b, true, "font", font(0), false, 17 }, { b, true, "font", readBack, true, 10 },
}
for _, s in ipairs(scaleCases) do
	local o, writeScaled, key, value, readScaled, want = unpack(s)
	if value == readBack then
		f.isFontSizeScaled, f.size = true, 10
		value[1] = f.font
	end
	o.isFontSizeScaled = writeScaled
	o[key] = type(value) == "table" and value[1] or value
	o.isFontSizeScaled = readScaled
	log("%s.%s = %s %s -> size %s %s", o == f and "field" or "box", key, show(value),
		writeScaled and "scaled" or "in points", judge(o.size, want), readScaled and "scaled" or "in points")
end
f.isFontSizeScaled, b.isFontSizeScaled = true, false

-- Native-object table rules.
local g1, g2 = f.getNativeProperty, f.getNativeProperty
log("getNativeProperty fresh each read: %s, function: %s", tostring(g1 ~= g2), type(g1))
log("getNativeProperty(unknown) gives %d values", select("#", f:getNativeProperty("frame")))
log("setNativeProperty(unknown): %s", tostring(f:setNativeProperty("frame", 1)))
f:getNativeProperty()
log("_properties braces: %s", tostring(f._properties:match("^{ .* }$") ~= nil))
log("removeSelf from the display table: %s", type(f.removeSelf))

-- Selection: start and end as set, then as read.
f.text = "hello"
for _, c in ipairs({ { 1, 3 }, { 5, 2 }, { 10, 12 }, { -2, 3 }, { 0 / 0, 4 }, { 2, 1 / 0 }, { 1.7, 2.9 } }) do
	f:setSelection(c[1], c[2])
	log("setSelection(%s, %s) -> %d %d", tostring(c[1]), tostring(c[2]), f:getSelection())
end
f.setSelection(b, 1, 1)
b.text = "box"
b:setSelection(1, 2)
log("box selection %d %d; field method on a box does nothing: %d", select(1, b:getSelection()), select(2, b:getSelection()),
	select("#", f.getSelection(b)))

-- Events
local names = {}
local function listen(o, name)
	names[o] = name
	o:addEventListener("userInput", function(e)
		if e.phase == "editing" then
			log("%s editing start=%d deleted=%d new=%s old=%s text=%s", name, e.startPosition, e.numDeleted,
				show(e.newCharacters), show(e.oldText), show(e.text))
		else
			log("%s %s", name, e.phase)
		end
	end)
end
f.text = ""
listen(f, "A")
local second = native.newTextField(80, 110, 120, 30)
listen(second, "B")
listen(b, "box")
b.text = ""
b.placeholder = "Notes"
log("box text with its placeholder: %s", show(b.text))
local emoji = native.newTextField(80, 200, 120, 30)
emoji.inputType = "no-emoji"
listen(emoji, "E")
local doomed = native.newTextField(80, 30, 60, 20)
listen(doomed, "D")
local old = native.newTextField(0, 0, 40, 20, function(e) log("old-style listener %s", e.phase) end)

local frame = 0
local steps = {
	[1] = function() native.setKeyboardFocus(f) end,
	[5] = function() f:setSelection(0, 1) end,
	[8] = function() native.setKeyboardFocus(second) end,
	[10] = function() native.setKeyboardFocus(b) end,
	[13] = function() native.setKeyboardFocus(nil); log("box text after editing: %s", show(b.text)) end,
	[14] = function() native.setKeyboardFocus(emoji) end,
	[17] = function() native.setKeyboardFocus(doomed) end,
	[19] = function() doomed:removeSelf() end,
	[20] = function() native.setKeyboardFocus(old) end,
	[21] = function() native.setKeyboardFocus(nil); log("A text %s, B text %s, E text %s", show(f.text), show(second.text), show(emoji.text)) end,
}
Runtime:addEventListener("enterFrame", function()
	frame = frame + 1
	if steps[frame] then steps[frame]() end
end)
