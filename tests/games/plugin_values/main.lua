-- The value bridge through the test plug-in: tables become dictionaries
-- (arrays too, with number keys) and come back as Lua values; a table inside
-- itself, text that is not UTF-8, file tables, and images from pixels.
local plugapi = require("plugapi")

print("T: array " .. plugapi.describe({ 10, 20 }))
print("T: kinds " .. plugapi.describe({ flag = true, off = false, n = 1, s = "text", nested = { 1.5 }, [true] = "t" }))
print("T: left out " .. plugapi.describe({ f = print, co = coroutine.create(function() end), [print] = 1, ok = 1 }))
print("T: index -1 " .. tostring(plugapi.atNegativeIndex({ 1 })) .. ", not a table " .. plugapi.describe(5))

-- A table met again inside itself is left out; one met twice side by side is not.
local loop = { name = "loop" }
loop.self = loop
loop.child = { parent = loop, x = 1 }
local shared = { 7 }
loop.a, loop.b = shared, shared
print("T: self-containing " .. plugapi.describe(loop))

local back = plugapi.roundTrip({ 10, 20, flag = true, off = false, one = 1, name = "n", [1.5] = "half",
	inner = { deep = { "x" } } })
print(string.format("T: round trip %s %s #%d, %s %s, %s %s, %s %s %s", tostring(back[1]), tostring(back[2]), #back,
	type(back.flag), tostring(back.flag), tostring(back.off), type(back.one) .. " " .. tostring(back.one),
	tostring(back.name), tostring(back[1.5]), tostring(back.inner.deep[1])))
back = plugapi.roundTrip(loop)
print("T: loop back " .. tostring(back.self) .. " " .. tostring(back.child.parent) .. " " .. back.child.x .. " "
	.. tostring(back.a ~= back.b and back.a[1] == 7 and back.b[1] == 7))

-- Text of unknown encoding: UTF-8 as it is, else Mac OS Roman.
print("T: external " .. plugapi.external("caf\142") .. " " .. plugapi.external("na\195\175ve") .. " ["
	.. plugapi.external("") .. "]")
-- Lua strings are bytes, whatever they hold: a round trip gives the same
-- bytes back, as values and as keys.
local bytes = { "caf\233", "\255\254", "nul\0inside", "caf\142", "na\195\175ve" }
local sent = {}
for i, text in ipairs(bytes) do
	sent[i], sent[text] = text, i
end
back = plugapi.roundTrip(sent)
local kept = {}
for i, text in ipairs(bytes) do
	kept[#kept + 1] = string.format("%d:%s,%s", #text, tostring(back[i] == text), tostring(back[text] == i))
end
print("T: bytes kept " .. table.concat(kept, " ") .. ", described " .. plugapi.describe({ s = "na\195\175ve" }))

-- {filename, baseDir} tables: the file's bytes, left out when nothing is read.
local content = "bytes\0\255 end"
local file = io.open(system.pathForFile("data.bin", system.DocumentsDirectory), "wb")
file:write(content)
file:close()
back = plugapi.roundTrip({
	file = { filename = "data.bin", baseDir = system.DocumentsDirectory },
	missing = { filename = "none.bin", baseDir = system.DocumentsDirectory },
	outside = { filename = "../data.bin", baseDir = system.DocumentsDirectory },
	plain = { filename = "data.bin" },
})
print("T: file " .. tostring(back.file == content) .. ", missing " .. tostring(back.missing) .. ", outside "
	.. tostring(back.outside) .. ", without baseDir " .. tostring(back.plain.filename))

-- A tree built by the plug-in.
local made, listResult = plugapi.made()
print(string.format("T: made %s %s %s (push result %d), %s %s %s", tostring(made.list[1]), tostring(made.list[2]),
	tostring(made.list[3]), listResult, tostring(made.flag), tostring(made[2]), tostring(made.x)))

-- Images from the plug-in's pixels.
display.setDefault("background", 0, 0, 0)
local images = {
	{ "rgb", plugapi.pushImage(4, 2, "rgb", { 0, 0, 255 }, 3) },
	{ "rgba", plugapi.pushImage(3, 3, "rgba", { 255, 255, 0, 255 }, 1) },
	{ "grey", plugapi.pushImage(2, 2, "mask", { 255 }) },
}
for i, entry in ipairs(images) do
	local image = entry[2]
	print("T: image " .. entry[1] .. " " .. image.width .. "x" .. image.height .. " at " .. image.x .. "," .. image.y)
	image.x, image.y = 60 * i, 100
	image:scale(10, 10)
end
print("T: empty image " .. tostring(plugapi.pushImage(0, 0, "rgba", {})))

local frame = 0
Runtime:addEventListener("enterFrame", function()
	frame = frame + 1
	if frame == 2 then
		for i, entry in ipairs(images) do
			display.colorSample(60 * i, 100, function(event)
				print(string.format("T: drawn %s %d %d %d", entry[1], math.floor(event.r * 255 + 0.5),
					math.floor(event.g * 255 + 0.5), math.floor(event.b * 255 + 0.5)))
			end)
		end
	end
end)
