-- Graphics compatibility 1: (x, y) is the top-left corner of a text, and
-- embossed text starts with an opaque black fill.
local t = display.newText("Corner", 10, 20, native.systemFont, 20)
print("T: centre at x + w/2 " .. tostring(t.x == 10 + t.width / 2) .. " y + h/2 " ..
      tostring(t.y == 20 + t.height / 2))
local e = display.newEmbossedText("Dark", 0, 0, native.systemFont, 20)
print("T: embossed fill " .. e.fill.r .. " " .. e.fill.g .. " " .. e.fill.b .. " " .. e.fill.a)
print("T: plain fill " .. t.fill.r .. " " .. t.fill.g .. " " .. t.fill.b .. " " .. t.fill.a)
e:setEmbossColor({highlight = {r = 300, g = 128, b = 0, a = 255}})
print("T: byte emboss colours accepted")
-- Text fields and boxes are placed by the top-left corner too.
for _, c in ipairs({ { "newTextField", 10, 20, 100, 30 }, { "newTextBox", 0, 300, 50.5, 80 } }) do
	local o = native[c[1]](c[2], c[3], c[4], c[5])
	local b = o.contentBounds
	print(("T: %s(%g, %g, %g, %g): bounds %g %g %g %g, x %g, y %g"):format(c[1], c[2], c[3], c[4], c[5], b.xMin,
		b.yMin, b.xMax, b.yMax, o.x, o.y))
end
os.exit(0)
