-- Text of many scripts, drawn white on black for a screenshot that
-- tests/unit/display/test_text_scripts.cpp reads back. Every object is
-- anchored at its top left corner; its rectangle is printed as
-- "T: name left top width height" (pixels: content scale 1).

local size = 32
local items = {}

local function place(name, text, x, y, options)
	options = options or {}
	local t = display.newText({
		text = text, x = x, y = y, font = native.systemFont, fontSize = options.fontSize or size,
		width = options.width, align = options.align,
	})
	t.anchorX, t.anchorY = 0, 0
	t.x, t.y = x, y
	items[#items + 1] = t
	print(string.format("T: %s %d %d %d %d", name, x, y, t.width, t.height))
	return t
end

local ZWNJ = "\226\128\140"  -- U+200C: no joining
local LRO = "\226\128\173"   -- U+202D: left-to-right override
local PDF = "\226\128\172"   -- U+202C: end of the override
local LRM = "\226\128\142"   -- U+200E: left-to-right mark

-- Three CJK characters and a character no font has (the font's empty box).
place("cjk1", "日", 10, 10)
place("cjk2", "本", 60, 10)
place("cjk3", "語", 110, 10)
place("notdef", "\238\128\128", 160, 10)  -- U+E000, private use
place("emoji", "😀", 210, 10)

-- beh teh teh, joined, and the same letters kept apart.
place("arabicJoined", "بتت", 10, 60)
place("arabicApart", "ب" .. ZWNJ .. "ت" .. ZWNJ .. "ت", 160, 60)

-- A Hebrew word inside Latin text, and what it must look like: its letters
-- reversed, forced left to right.
place("hebrewMixed", "ab אבג cd", 10, 110)
place("hebrewForced", "ab " .. LRO .. "גבא" .. PDF .. " cd", 10, 160)

-- ka, and ka with the vowel sign i (drawn before it).
place("devanagariKa", "क", 10, 210)
place("devanagariKi", "कि", 110, 210)

-- A wrapped paragraph of Latin and Arabic, and each of its lines alone (an
-- LRM keeps each alone left to right, as the paragraph is). All are boxes of
-- whole pixels, so that their pixels compare one to one.
local lines = { "one مرحبا", "two بالعالم", "three" }
local widest = 0
for _, line in ipairs(lines) do
	local probe = display.newText(line, 0, 0, native.systemFont, size)
	widest = math.max(widest, probe.width)
	probe:removeSelf()
end
local box = math.ceil(widest / 4) * 4 + 4
for i, line in ipairs(lines) do
	place("line" .. i, LRM .. line, 250, 260 + (i - 1) * 50, { width = box })
end
place("paragraph", table.concat(lines, " "), 10, 260, { width = box })
-- The first line's words the other way round (what a wrong order looks like).
place("swapped", LRM .. "مرحبا one", 250, 410, { width = box })

-- A right-to-left line aligned right and left in a wide box.
place("rightAligned", "مرحبا", 10, 460, { width = 300, align = "right" })
place("leftAligned", "مرحبا", 10, 510, { width = 300, align = "left" })

-- The fonts set-up installs for these scripts are listed by native.getFontNames.
local wanted = { "NotoSansArabic-Regular", "NotoSansHebrew-Regular", "NotoSansDevanagari-Regular",
	"NotoSansThai-Regular", "WenQuanYiMicroHei", "Symbola" }
local installed = {}
for _, name in ipairs(native.getFontNames()) do
	installed[name] = true
end
local missing = {}
for _, name in ipairs(wanted) do
	if not installed[name] then
		missing[#missing + 1] = name
	end
end
print("T: fonts missing: " .. (#missing == 0 and "none" or table.concat(missing, " ")))
