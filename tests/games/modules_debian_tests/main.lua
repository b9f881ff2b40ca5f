-- The test scripts shipped with the LPeg (with re), LuaFileSystem and LuaSocket
-- sources, run against the engine's core; each raises an error (or leaves
-- through os.exit with a failure status) on a failed check.
local exit, stub = os.exit, dofile
os.exit = function(status)
	error({ exitStatus = status }, 0)
end
-- Games cannot load files with dofile; the scripts (and the helper files they
-- load) are read and compiled here.
function dofile(name)
	local f = assert(io.open(name, "rb"))
	local source = f:read("*a")
	f:close()
	return assert(loadstring((source:gsub("^#[^\n]*", "")), "@" .. name))()
end

local scripts = {
	"lpeg_test.lua", "lfs_test.lua",
	"urltest.lua", "mimetest.lua", "ltn12test.lua", "stufftest.lua", "excepttest.lua",
	"test_bind.lua", "test_getaddrinfo.lua", "test_socket_error.lua",
}
for _, script in ipairs(scripts) do
	local ok, message = pcall(dofile, script)
	if not ok and type(message) == "table" and (message.exitStatus == 0 or message.exitStatus == true) then
		ok = true
	elseif type(message) == "table" then
		message = "os.exit(" .. tostring(message.exitStatus) .. ")"
	end
	print("T: " .. script .. " " .. (ok and "passed" or ("failed: " .. tostring(message))))
end
os.exit, dofile = exit, stub
