-- plugin.winpaste in a Lua host under wine (run_wine.sh):
--   lua.exe cases.lua cases CLIPTEST_EXE    the cases, one line each
--   lua.exe cases.lua get | set TEXT        another host reading or writing
--   lua.exe cases.lua faults TEST_DLL       the test build's faults (with
--                                           PLAYSHELL_WINPASTE_FAULT set)
local clip = require("plugin.winpaste")
local mode = arg[1]

-- A call's results: their count, then each (strings quoted, bytes outside
-- printable ASCII as \xHH).
local function show(...)
	local parts = { tostring(select("#", ...)) .. ":" }
	for i = 1, select("#", ...) do
		local v = select(i, ...)
		if type(v) == "string" then
			v = "'" .. v:gsub("[^\32-\126]", function(c)
				return string.format("\\x%02x", c:byte())
			end) .. "'"
		end
		parts[#parts + 1] = tostring(v)
	end
	return table.concat(parts, " ")
end

local function windowsPath(path)
	return (path:sub(1, 1) == "/" and "Z:" or "") .. path:gsub("/", "\\")
end

-- cmd.exe drops a command's outer quotes: one more pair keeps the inner ones.
local function run(command)
	local f = assert(io.popen('"' .. command .. '"'))
	local out = f:read("*a")
	f:close()
	return (out:gsub("%s+$", ""))
end

if mode == "get" then
	print(show(clip.GetText()))
	return
elseif mode == "set" then
	print(show(clip.SetText(arg[2])))
	return
end

local function case(label, result)
	print(label .. " -> " .. result)
end

if mode == "faults" then
	local faulty = assert(package.loadlib(arg[2], "luaopen_plugin_winpaste"))()
	-- The test build's GlobalAlloc fails: what the user had copied stays.
	case("real SetText('kept')", show(clip.SetText("kept")))
	case("SetText without memory", show(faulty.SetText("lost")))
	case("GetText after it", show(clip.GetText()))
	-- Blocks as another program may leave them: read within their size.
	case("GetText of an unterminated block", show(faulty.GetText()))
	case("GetText of a block with an inner NUL", show(faulty.GetText()))
	case("GetText of a one-byte NUL block", show(faulty.GetText()))
	return
end

local cliptest = '"' .. windowsPath(arg[2]) .. '"'
local host = '"' .. windowsPath(arg[-1]) .. '" "' .. windowsPath(arg[0]) .. '"'
local function dump()
	return run(cliptest .. " dump")
end

run(cliptest .. " empty")
case("GetText on an empty clipboard", show(clip.GetText()))
case("GetText('ignored', 1) on an empty clipboard", show(clip.GetText("ignored", 1)))
clip.SetText("abc")
case("GetText(1, 'x', {}) after SetText('abc')", show(clip.GetText(1, "x", {})))

local sets = {
	{ "SetText('')", "" },
	{ "SetText(42)", 42 },
	{ "SetText(-2.5)", -2.5 },
	{ "SetText('a\\0b')", "a\0b" },
	{ "SetText(bytes above 127)", "caf\233 \128\255" },
}
for _, s in ipairs(sets) do
	case(s[1], show(clip.SetText(s[2])) .. ", block " .. dump() .. ", GetText " .. show(clip.GetText()))
end

-- Refused arguments leave the clipboard as it was.
clip.SetText("kept")
local refused = {
	{ "SetText()", function() return clip.SetText() end },
	{ "SetText({})", function() return clip.SetText({}) end },
	{ "SetText(nil)", function() return clip.SetText(nil) end },
	{ "SetText(true)", function() return clip.SetText(true) end },
}
for _, r in ipairs(refused) do
	case(r[1], show(r[2]()) .. ", GetText " .. show(clip.GetText()))
end

-- Every byte from 1 to 255 goes out and back unchanged.
local all = {}
for b = 1, 255 do
	all[#all + 1] = string.char(b)
end
all = table.concat(all)
clip.SetText(all)
local ok, back = clip.GetText()
case("bytes 1 to 255", tostring(ok and back == all))

-- Text set by one host is read by another, both ways.
clip.SetText("from the first host")
case("another host reads", run(host .. " get"))
case("another host writes", run(host .. " set from-the-second-host") .. ", GetText " .. show(clip.GetText()))
