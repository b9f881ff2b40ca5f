-- Embossed text from Lua: its methods (new function values on every read),
-- setText, setSize in screen pixels, setEmbossColor forms, the text table
-- behind it and its listing.
local e = display.newEmbossedText("Raised", 160, 100, native.systemFont, 20)
print("T: methods " .. type(e.setText) .. " " .. type(e.setSize) .. " " .. type(e.setEmbossColor) ..
      " fresh " .. tostring(e.setText ~= e.setText))
local before = e.width
e:setText("Raised higher")
print("T: setText '" .. e.text .. "' wider " .. tostring(e.width > before))
e:setSize(30)
print("T: setSize " .. e.size)
e.size = 12
print("T: size key " .. e.size)
e.text = "plain key"
print("T: text key '" .. e.text .. "'")

-- setEmbossColor accepts partial tables, nothing, or numbers out of range.
e:setEmbossColor({highlight = {r = 1, g = 0.5, b = 0, a = 1}, shadow = {r = 0, g = 0, b = 0, a = 0.5}})
e:setEmbossColor({highlight = {r = 2}})
e:setEmbossColor()
e:setEmbossColor({shadow = {r = -1, g = "x"}})
print("T: setEmbossColor accepted")

-- setTextColor and setFillColor are the shape's setFillColor.
local rect = display.newRect(0, 0, 1, 1)
print("T: setTextColor " .. tostring(e.setTextColor == rect.setFillColor) .. " setFillColor " ..
      tostring(e.setFillColor == rect.setFillColor))
e:setTextColor(0, 0, 1)
print("T: fill " .. string.format("%.2f %.2f %.2f", e.fill.r, e.fill.g, e.fill.b))

-- Methods check their object.
print("T: setText on a rect " .. tostring(select(2, pcall(e.setText, rect, "x"))))
print("T: setText with '.' " .. tostring(select(2, pcall(e.setText, "x"))))

local listing = e._properties
print("T: listing " .. listing:sub(1, 12) .. " ... " .. listing:sub(-2) .. " has text " ..
      tostring(listing:find('"text": "plain key"', 1, true) ~= nil))
os.exit(0)
