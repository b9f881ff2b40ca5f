-- Text fields and boxes: constructors, keys and methods as tables of cases,
-- the native-object table rules, and "userInput" events from the events file.
-- The window is 320x480 over a 160x240 content area: content scale 0.5.
local function log(fmt, ...) print("T: " .. string.format(fmt, ...)) end
local function show(v)
	if type(v) == "table" then return "a table" end
	return type(v) == "string" and (("%q"):format(v):gsub("\\\n", "\\n")) or tostring(v)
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
	{ b, "size", nil, 8.5 }, { b, "isFontSizeScaled", false, false }, { b, "size", nil, 17 },
	{ f, "size", 0, 8.5 }, { f, "size", 12, 12 }, { b, "size", -3, 17 }, { b, "size", 20, 20 },
	{ f, "isFontSizeScaled", "yes", true }, { f, "margin", nil, 2 },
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
	local got = o[key]
	local same = got == want or (type(got) == "number" and type(want) == "number" and math.abs(got - want) < 1e-4)
	log("%s.%s = %s -> %s%s", o == f and "field" or "box", key, show(value), show(got), same and "" or (" WANT " .. show(want)))
end
f.isVisible, f.alpha, f.hasBackground, f.x = true, 1, true, 100

-- The font: "size" and a native.Font agree.
f.font = native.newFont(native.systemFont, 10)
log("font size %g, read font is userdata: %s", f.size, type(f.font))
b.font = native.newFont(native.systemFont, 0)
log("box font of size 0 takes the standard size: %g", b.size)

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
