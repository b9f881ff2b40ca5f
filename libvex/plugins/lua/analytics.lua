-- The "analytics" library: init chooses the provider ("flurry" when only the
-- app id is given); everything else is answered by the current provider.
local Library = require("TavrinLibrary")

local lib = Library:new({ name = "analytics", publisherId = ..., usesProviders = true })
local initialized = {}

function lib.init(...)
	local providerName, appId = ...
	if select("#", ...) == 1 then
		providerName, appId = "flurry", providerName
	end
	if type(providerName) ~= "string" then
		print("WARNING: analytics.init() missing parameters.")
		return false
	end
	if initialized[providerName] ~= nil then
		print("WARNING: analytics.init() was already called for " .. providerName .. ".")
		return false
	end
	if not lib:setCurrentProvider(providerName) then
		return false
	end
	local provider = lib:getProvider()
	if type(appId) ~= "string" then
		appId = provider.testAppId
		native.showAlert("Warning", string.format(
			"No app id was supplied to analytics.init(). Using test app id (%s) instead for analytics provider '%s'",
			tostring(appId or ""), providerName), { "OK" })
	elseif appId == "" then
		print("WARNING: An invalid app ID was given to the analytics.init() function. This ID must be set to a non-empty string.")
		return false
	end
	local result = provider.init(providerName, appId)
	initialized[providerName] = true
	return result
end

return lib
