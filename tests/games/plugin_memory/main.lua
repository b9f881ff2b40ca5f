-- The memory interface between plug-ins (plugapi provides buffers and
-- consumes the memory of any value): buffers through "__memory", Lua strings,
-- lookup slots and their encodings, the proxies the engine refuses, and the
-- copy and resize edges.
local plugapi = require("plugapi")

local function show(label, value)
	local seen = plugapi.acquire(value)
	local text = string.format("T: %s: result %d, %d bytes %s, writeable %s, aux %d", label, seen.result, seen.count,
		tostring(seen.bytes), tostring(seen.writeable), seen.auxiliary)
	if seen.fromLookup == 1 then
		text = text .. string.format(", slot %d context %d data %d", seen.slot, seen.context, seen.dataSize)
	end
	print(text)
end

-- Consumers of a buffer, a string and values without memory.
local buffer = plugapi.newBuffer("hello")
show("buffer", buffer)
show("string", "abc")
show("refusing buffer", plugapi.newBuffer("no", { refuse = true }))
show("table", {})
show("number", 42)

-- copyBytesTo: min(count, size) bytes, the rest zeroed unless told not to.
print("T: copy " .. plugapi.copy("abc", 10) .. " " .. plugapi.copy("abc", 10, true) .. " "
	.. plugapi.copy("abcdef", 4) .. " [" .. plugapi.copy(buffer, 0) .. "]")

-- getWriteableBytesOfSize grows the object first when it can.
print("T: write grows " .. tostring(plugapi.write(buffer, "hello world")))
show("grown buffer", buffer)
local fixed = plugapi.newBuffer("hello", { fixed = true })
print("T: write fits " .. tostring(plugapi.write(fixed, "HI")) .. ", cannot grow "
	.. tostring(plugapi.write(fixed, "longer text")))
show("fixed buffer", fixed)
print("T: write to a string " .. tostring(plugapi.write("abc", "x")))

-- Proxies made and refused.
for _, case in ipairs({
	{ "no readable bytes", { without = "readable" } },
	{ "no writeable bytes", { without = "writeable" } },
	{ "no bytes at all", { without = "bytes" } },
	{ "no byte count", { without = "count" } },
	{ "no getObject", { without = "object" } },
	{ "dataSize -1 over a string", { dataSize = -1, top = "text" } },
	{ "dataSize -1 over a buffer", { dataSize = -1, top = plugapi.newBuffer("x") } },
}) do
	print("T: proxy with " .. case[1] .. " " .. tostring(plugapi.createInterface(case[2])))
end

-- Lookup slots: a buffer bound, found again through its encoding.
local id = plugapi.bind(plugapi.newBuffer("slot data"))
show("encoding", plugapi.encoding(id, 0x12345))
print("T: bind a table " .. tostring(plugapi.bind({})))
local last
for _ = 1, 4094 do
	last = plugapi.bindNew()
end
print("T: first slot " .. id .. ", last " .. last .. ", one more " .. tostring(plugapi.bindNew()))
local seven = plugapi.encoding(7, 1)
print("T: release 7 " .. tostring(plugapi.release(7)) .. ", again " .. tostring(plugapi.release(7))
	.. ", its encoding " .. tostring(plugapi.encoding(7, 5)))
show("released slot", seven)
print("T: bound again " .. tostring(plugapi.bindNew()) .. ", then " .. tostring(plugapi.bindNew()))
print("T: release 4094 " .. tostring(plugapi.release(4094)) .. ", bound again " .. tostring(plugapi.bindNew()))
