-- A native plug-in module (tavrintest.so next to this file) found by require,
-- made with TavrinLibraryNew, reporting through TavrinLuaError and
-- TavrinLuaWarning. The line numbers of the calls below are checked.

local plugin = require("tavrintest")
local Library = require("TavrinLibrary")
print("T: plugin is a library " .. tostring(plugin:instanceOf(Library)))
print("T: " .. plugin.name .. " " .. plugin.publisherId .. " " .. plugin.version .. "." .. plugin.revision)

local function report()
	-- the next line is line 12 of main.lua
	plugin.error(3)
end
report()
plugin.warning("careful")
print("T: went on after the error and the warning")

-- Base64 through the coder the executable exports
local all = {}
for i = 0, 255 do
	all[#all + 1] = string.char(i)
end
all = table.concat(all)
local text = plugin.base64Encode(all, true)
print("T: base64 " .. plugin.base64Encode("Man") .. " " .. plugin.base64Encode("Ma") .. " " .. #text .. " "
	.. tostring(text:find("\r\n", 1, true)))
print("T: base64 round trip " .. tostring(plugin.base64Decode(text) == all) .. " " .. plugin.base64Decode(" TW\nF u"))
