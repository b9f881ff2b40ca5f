-- The "ads" library: init chooses the provider; everything else is answered
-- by the current provider.
local Library = require("TavrinLibrary")

local lib = Library:new({ name = "ads", publisherId = ..., usesProviders = true })
local initialized = {}

function lib.init(providerName, appId, listener)
	if type(providerName) ~= "string" then
		print("WARNING: ads.init() missing parameters.")
		return false
	end
	if initialized[providerName] ~= nil then
		print("WARNING: ads.init() was already called for " .. providerName .. ".")
		return false
	end
	if not lib:setCurrentProvider(providerName) then
		return false
	end
	local provider = lib:getProvider()
	if type(appId) ~= "string" then
		appId = provider.testAppId
		native.showAlert("Warning", string.format(
			"No app id was supplied to ads.init(). Using test app id (%s) instead for ad network '%s'",
			tostring(appId or ""), providerName), { "OK" })
	elseif appId == "" then
		print("WARNING: An invalid app ID was given to the ads.init() function. This ID must be set to a non-empty string.")
		return false
	end
	local result = provider.init(providerName, appId, listener)
	initialized[providerName] = true
	return result
end

return lib
