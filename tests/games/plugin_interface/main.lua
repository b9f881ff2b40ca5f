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
