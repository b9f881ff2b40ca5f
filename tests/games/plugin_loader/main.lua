-- Native plug-ins found by require: entry points in the program, frameworks in
-- the game's Frameworks folder, and the searches' messages when none is found.
local function try(name)
	local ok, result = pcall(require, name)
	return ok, result
end

-- A framework binary: foo.bar -> Frameworks/Tavrin_foo_bar.framework/Tavrin_foo_bar.
local foo = require("foo.bar")
print("T: foo.bar required as " .. foo.required .. ", add " .. foo.add(2, 3))
print("T: same module again " .. tostring(require("foo.bar") == foo))

-- A library object: its functions, and the keys its table lacks.
local lib = require("foo.lib")
print("T: foo.lib add " .. lib.add(4, 5) .. ", " .. lib.anything)

-- Initialize returning false: no library.
refuse = true
print("T: foo.refuse gives " .. tostring(require("foo.refuse")))

-- A framework without the entry point, binaries that do not load (not ELF,
-- a symbol nothing defines, another machine's), and no framework at all.
for _, name in ipairs({ "foo.none", "foo.broken", "foo.unresolved", "foo.foreign", "foo.absent" }) do
	local ok, message = try(name)
	print("T: " .. name .. " " .. tostring(ok))
	for line in message:gmatch("[^\n]+") do
		if line:find("symbol") or line:find("framework") then
			print("T:   " .. line:gsub("^%s+", ""):gsub("/[^%s']*/Frameworks/", "Frameworks/"))
		end
	end
end

-- The searchers come after Lua's own, symbol search first.
print("T: loaders " .. #package.loaders)

-- Built into the program: found by symbol, with no file anywhere.
local ads = require("ads")
print("T: ads " .. ads.name .. " " .. tostring(ads.publisherId ~= nil))
print("T: ads.init() " .. tostring(ads.init()))
ads.show("banner")
ads.hide()
print("T: ads.init(admob) " .. tostring(ads.init("admob", "id")))
print("T: ads.init(admob) again " .. tostring(ads.init("admob", "id")))
print("T: testAppId " .. tostring(ads.testAppId))

local analytics = require("analytics")
print("T: analytics " .. analytics.name)
analytics.logEvent("started")
print("T: analytics.init() " .. tostring(analytics.init(nil, nil)))

local gameNetwork = require("gameNetwork")
print("T: gameNetwork " .. gameNetwork.name)
print("T: gameNetwork.init(1) " .. tostring(gameNetwork.init(1)))
gameNetwork.request("loadScores")
gameNetwork.show("leaderboards")
