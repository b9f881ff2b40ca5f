-- plugin.pasteboard headless: the process's own clipboard, empty at start.
local pb = require("plugin.pasteboard")
print("T: same table " .. tostring(pb == plugin.pasteboard and pb == package.loaded["plugin.pasteboard"]))

local docs = system.pathForFile("", system.DocumentsDirectory):gsub("/$", "")

-- One line per event: its fields in a fixed order; "returned" after paste.
local function describe(event)
	local parts = { "event" }
	for _, key in ipairs({ "name", "type", "string", "url", "filename", "isError" }) do
		if event[key] ~= nil then
			parts[#parts + 1] = key .. "=" .. tostring(event[key]):gsub("%z", "<0>")
		end
	end
	if event.baseDir ~= nil then
		parts[#parts + 1] = "baseDir=" .. (event.baseDir == system.DocumentsDirectory and "documents" or "other")
	end
	return table.concat(parts, " ")
end

local pasted = {}
local function listener(event)
	print("T:   " .. describe(event))
	if event.filename then
		pasted[#pasted + 1] = event.filename
	end
end

local function paste(label, l)
	print("T: " .. label .. " type " .. tostring(pb.getType()))
	pb.paste(l or listener)
	print("T:   returned")
end

-- Called through a Lua function, so that the messages name the function.
local function try(label, call)
	local ok, message = pcall(call)
	print("T: " .. label .. " " .. (ok and "ok" or tostring(message):gsub("^[^:]*:%d+: ", "")))
end

paste("empty")

pb.copy("string", "hi")
paste("string")
pb.copy("string", "caf\195\169 \0 after zero")
paste("bytes")

-- A table listener, and an extra argument before it.
pb.copy("url", "http://example.com/a b/%41?q=\195\164&x=1#top 100%")
paste("url", { pasteboard = function(self, event) listener(event) end })
pb.paste("ignored", listener)

-- A string copied after the URL replaces it.
pb.copy("string", "plain")
paste("string after url")

-- Blocked types send nothing at all.
pb.setAllowedTypes({ "url" })
paste("blocked string")
pb.copy("url", "http://example.com/")
paste("allowed url")
pb.setAllowedTypes()
paste("no argument")
pb.setAllowedTypes(nil)
paste("all blocked")
try("bad entry", function() pb.setAllowedTypes({ "string", 3 }) end)
paste("still all blocked")
try("not a table", function() pb.setAllowedTypes("string") end)
pb.setAllowedTypes({ "string", "image", "url", "other" })
paste("all allowed")

pb.clear()
paste("cleared")

-- Errors, and types that copy nothing.
try("copy without value", function() pb.copy("string") end)
try("copy number type", function() pb.copy(1, {}) end)
try("missing image", function() pb.copy("image", "missing.png") end)
try("image in a missing folder", function() pb.copy("image", "colours.png", system.DocumentsDirectory) end)
try("no listener", function() pb.paste() end)
try("number listener", function() pb.paste(42) end)
try("table without a pasteboard function", function() pb.paste({ other = print }) end)
try("other type", function() pb.copy("color", "red") end)
paste("after errors")

-- Images: the first names are taken already.
for _, name in ipairs({ "_pasteboard_paste.png", "_pasteboard_paste.png1.png" }) do
	local f = assert(io.open(docs .. "/" .. name, "wb"))
	f:write("taken")
	f:close()
end
pb.copy("image", "colours.png")
paste("image")
paste("image again")
paste("image third")

-- A URL copied after the image replaces it; an image copied from Documents.
pb.copy("url", "http://example.com/")
paste("url after image")
pb.copy("image", pasted[1], system.DocumentsDirectory)
pb.setAllowedTypes({ "string", "url" })
paste("blocked image")
pb.setAllowedTypes({ "image" })

-- An image that cannot be written: Documents is a file for a moment.
local lfs = require("lfs")
local saved = {}
for name in lfs.dir(docs) do
	if name ~= "." and name ~= ".." then
		local f = assert(io.open(docs .. "/" .. name, "rb"))
		saved[name] = f:read("*a")
		f:close()
		os.remove(docs .. "/" .. name)
	end
end
assert(os.remove(docs))
assert(io.open(docs, "wb")):close()
paste("unwritable")
os.remove(docs)
assert(lfs.mkdir(docs))
for name, bytes in pairs(saved) do
	local f = assert(io.open(docs .. "/" .. name, "wb"))
	f:write(bytes)
	f:close()
end
local names = {}
for name in lfs.dir(docs) do
	if name ~= "." and name ~= ".." then
		names[#names + 1] = name
	end
end
table.sort(names)
print("T: documents " .. table.concat(names, " "))
