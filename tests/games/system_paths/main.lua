local show = require("show")

-- Paths are shown relative to the data directory (the documents folder's parent).
local documents = system.pathForFile(nil, system.DocumentsDirectory)
local root = documents:sub(1, -#"/Documents" - 1)
local function relative(path)
	if type(path) == "string" and path:sub(1, #root) == root then
		return "DATA" .. path:sub(#root + 1)
	end
	return path
end

local directories = { "DocumentsDirectory", "TemporaryDirectory", "CachesDirectory", "SystemCachesDirectory",
	"ApplicationSupportDirectory", "VirtualTexturesDirectory" }
for _, name in ipairs(directories) do
	show(name, relative(system.pathForFile(nil, system[name])))
	show(name .. " file", relative(system.pathForFile("save/slot1.dat", system[name])))
end
show("resource file", system.pathForFile("main.lua"))
show("resource file, explicit", system.pathForFile("show.lua", system.ResourceDirectory))
show("missing resource", system.pathForFile("missing.txt"))

-- The writable directories exist and take files.
for _, name in ipairs({ "DocumentsDirectory", "TemporaryDirectory", "CachesDirectory", "ApplicationSupportDirectory" }) do
	local path = system.pathForFile("probe.txt", system[name])
	local file = io.open(path, "w")
	show(name .. " is writable", file ~= nil)
	if file then
		file:write(name)
		file:close()
	end
end

-- mustExist
show("absent, must exist", system.pathForFile("later.txt", system.DocumentsDirectory, true))
local file = io.open(system.pathForFile("later.txt", system.DocumentsDirectory), "w")
file:write("x")
file:close()
show("present, must exist", relative(system.pathForFile("later.txt", system.DocumentsDirectory, true)))

-- Names that would leave their base directory resolve to nothing.
for _, name in ipairs({ "../outside.txt", "save/../../outside.txt", "..", "a/..", "/etc/passwd", "//etc/passwd" }) do
	show("escaping " .. name, system.pathForFile(name, system.DocumentsDirectory),
		system.pathForFile(name, system.TemporaryDirectory), system.pathForFile(name))
end
show("dots inside a name", relative(system.pathForFile("a..b/..c", system.DocumentsDirectory)))

-- Long names: 127 bytes resolve, 128 or more give nothing.
show("127-byte name", relative(system.pathForFile(string.rep("n", 127), system.DocumentsDirectory)) ~= nil)
show("128-byte name", system.pathForFile(string.rep("n", 128), system.DocumentsDirectory))
show("200-byte name", system.pathForFile(string.rep("n", 200), system.DocumentsDirectory))

-- A base directory that is not a constant: a warning, then the resource directory.
show("number as base directory", system.pathForFile("main.lua", 1))

-- pathForTable
show("table", relative(system.pathForTable({ filename = "t.png", baseDir = system.TemporaryDirectory, type = "image" })))
show("table with a number name", relative(system.pathForTable({ filename = 12, baseDir = system.DocumentsDirectory })))
show("table without baseDir", system.pathForTable({ filename = "t.png" }))
show("table escaping", system.pathForTable({ filename = "../t.png", baseDir = system.DocumentsDirectory }))
show("not a table", system.pathForTable("t.png"))
