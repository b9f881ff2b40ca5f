-- The "gameNetwork" library: init chooses the provider ("tavrin" when none is
-- named); everything else is answered by the current provider.
local Library = require("TavrinLibrary")

local lib = Library:new({ name = "gameNetwork", publisherId = ..., usesProviders = true })
local initialized = {}

function lib.init(...)
	local providerName = ...
	if providerName == nil then
		providerName = "tavrin"
	end
	if type(providerName) ~= "string" then
		print("WARNING: gameNetwork.init() expects first parameter to be a string for the providerName.")
		return false
	end
	if initialized[providerName] ~= nil then
		print("WARNING: gameNetwork.init() was already called for " .. providerName .. ".")
		return false
	end
	if not lib:setCurrentProvider(providerName) then
		return false
	end
	initialized[providerName] = true
	return lib:getProvider().init(...)
end

return lib
