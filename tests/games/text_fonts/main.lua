-- Fonts from Lua: the two constants, native.newFont by family, PostScript
-- name or a font file shipped with the game (gamefont.ttf, written by the
-- test: a monospaced font under a family no machine has installed), the
-- installed names, and the fall-back warning.
print("T: constants " .. type(native.systemFont) .. " " .. type(native.systemFontBold) .. " distinct " ..
      tostring(native.systemFont ~= native.systemFontBold))

local function width(font, size)
    return display.newText("iiiiWWWW", 0, 0, font, size or 20).width
end

local sans, bold = width(native.systemFont), width(native.systemFontBold)
print("T: bold is wider " .. tostring(bold > sans))
print("T: family and PostScript name agree " .. tostring(width("DejaVu Sans") == sans) .. " " ..
      tostring(width("DejaVuSans-Bold") == bold))

local mono = width("DejaVu Sans Mono")
local shipped = native.newFont("gamefont", 20)
print("T: newFont from the game folder " .. type(shipped) .. " " .. tostring(width(shipped) == mono))
print("T: with its extension " .. tostring(width("gamefont.ttf") == mono))
print("T: then by its family " .. tostring(width("VexTst Sans Mono") == mono))
print("T: a copy takes a new size " .. tostring(width(shipped, 40) > mono + 20) ..
      " or keeps its own " .. tostring(width(shipped, 0) == mono))

local names = native.getFontNames()
local found = {}
for _, name in ipairs(names) do
    found[name] = true
end
print("T: names " .. tostring(#names > 5) .. " " .. tostring(found.DejaVuSans) .. " " ..
      tostring(found["DejaVuSans-Bold"]) .. " shipped " .. tostring(found.VexTstSansMono))

-- Names that cannot be found: the system font, with the warning each time.
print("T: unknown " .. tostring(width("Unknown Family") == sans))
print("T: unknown again " .. type(native.newFont("Unknown Family", 12)))
print("T: no escape " .. tostring(width("../gamefont") == sans))
print("T: any value names the system font " .. tostring(width({}) == sans) .. " " .. tostring(width(true) == sans))
print("T: newFont of a bad userdata " .. tostring(select(2, pcall(native.newFont, io.stdout))))
os.exit(0)
