-- TavrinLibrary: the class of every library table made for plug-ins and the
-- engine's own libraries. A library has a name, a publisherId, a version and a
-- revision; with usesProviders it forwards the keys it lacks to its current
-- provider, the module "TavrinProvider.<library name>[.<provider name>]".

local Prototype = require("TavrinPrototype")

-- print is looked up when called: the engine installs its own after this loads.
local type, tostring, pcall, require, assert = type, tostring, pcall, require, assert

local Library = Prototype:newClass("TavrinLibrary")
Library.shouldNewConvertFirstParameterToInstance = true
Library._anonymousName = "AnonymousLibrary"

-- Current provider of each library (weak keys).
local providers = setmetatable({}, { __mode = "k" })

local function loadProvider(moduleName)
	local ok, provider = pcall(require, moduleName)
	if ok and provider ~= nil and provider ~= true then
		return provider
	end
	return nil
end

function Library:initialize()
	local name, publisherId = rawget(self, "name"), rawget(self, "publisherId")
	local version, revision = rawget(self, "version"), rawget(self, "revision")
	assert(name == nil or type(name) == "string", "TavrinLibrary: 'name' must be a string")
	assert(publisherId == nil or type(publisherId) == "string", "TavrinLibrary: 'publisherId' must be a string")
	assert(version == nil or type(version) == "number", "TavrinLibrary: 'version' must be a number")
	assert(revision == nil or type(revision) == "number", "TavrinLibrary: 'revision' must be a number")
	if name == nil then
		local class = self:getClass()
		self.name = class:newAnonymousName()
	end
	if rawget(self, "usesProviders") ~= nil then
		providers[self] = loadProvider("TavrinProvider." .. self.name)
		self:getClass():_installMetatable(self, nil)
	end
end

function Library:_needsIndexFunction(instance)
	return rawget(instance, "usesProviders") ~= nil
end

function Library:_fallbackIndex(instance, key)
	local value = self[key]
	if value == nil and rawget(instance, "usesProviders") ~= nil then
		local provider = providers[instance]
		if provider ~= nil then
			value = provider[key]
		end
	end
	return value
end

-- Makes "TavrinProvider.<library>.<name>" the current provider: true, or an
-- error message and false when no such module loads.
function Library:setCurrentProvider(name)
	local libraryName = tostring(rawget(self, "name"))
	local provider = nil
	if type(name) == "string" then
		provider = loadProvider("TavrinProvider." .. libraryName .. "." .. name)
	end
	if provider == nil then
		print("ERROR: Could not find provider (" .. tostring(name) .. ") for library (" .. libraryName .. ").")
		return false
	end
	providers[self] = provider
	return true
end

function Library:getProvider()
	return providers[self]
end

return Library
