-- TavrinProvider: the base class of providers. A library's provider class is
-- the module "TavrinProvider.<library name>" (TavrinProvider:newClass with that
-- name); a provider is made by the class's new with {name, publisherId}.

local Prototype = require("TavrinPrototype")

local type, assert = type, assert

local Provider = Prototype:newClass("TavrinProvider")
Provider.shouldNewConvertFirstParameterToInstance = true
Provider._anonymousName = "AnonymousProvider"

function Provider:initialize()
	local name, publisherId = rawget(self, "name"), rawget(self, "publisherId")
	assert(name == nil or type(name) == "string", "TavrinProvider: 'name' must be a string")
	assert(publisherId == nil or type(publisherId) == "string", "TavrinProvider: 'publisherId' must be a string")
end

return Provider
