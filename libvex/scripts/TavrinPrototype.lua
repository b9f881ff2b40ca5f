-- TavrinPrototype: the root of the engine's Lua class system.
--
--   local Class = require("TavrinPrototype"):newClass("Name")
--   local object = Class:new(...)        -- calls object:initialize(...)
--   object:instanceOf(Class)             -- walks the class and its supers
--   object:setExtension(function(object, key) ... end)
--
-- A class is a table that serves as the metatable of its instances and whose
-- own metatable is its super class. A class with
-- shouldNewConvertFirstParameterToInstance turns the table given to new into
-- the instance instead of making a fresh one.

local rawget, rawset, setmetatable, getmetatable, type, select = rawget, rawset, setmetatable, getmetatable, type, select

local Prototype = {}
Prototype.__index = Prototype
Prototype._className = "TavrinPrototype"
Prototype._anonymousName = "Anonymous"

-- The class of each instance, kept outside the instance so that an extension
-- metatable does not hide it. Weak keys: instances die normally.
local classOfInstance = setmetatable({}, { __mode = "k" })

-- Metamethods that an extension metatable copies from the class.
local metamethods = {
	"__tostring", "__call", "__eq", "__lt", "__le", "__concat", "__len", "__unm",
	"__add", "__sub", "__mul", "__div", "__mod", "__pow",
}

local function classOf(object)
	return classOfInstance[object] or getmetatable(object)
end

function Prototype:newClass(name)
	local class = {}
	class.__index = class
	class._super = self
	if name ~= nil then
		class._className = name
	end
	rawset(class, "_anonymousCount", 0)
	return setmetatable(class, self)
end

-- The next anonymous name of the class: its anonymous name and a counter.
function Prototype:newAnonymousName()
	local count = (rawget(self, "_anonymousCount") or 0) + 1
	rawset(self, "_anonymousCount", count)
	return tostring(self._anonymousName) .. count
end

function Prototype:initialize()
end

function Prototype:new(...)
	local instance
	if self.shouldNewConvertFirstParameterToInstance then
		instance = (...)
		if instance == nil then
			instance = {}
		end
		assert(type(instance) == "table", "TavrinPrototype: new expects a table to turn into an instance")
		classOfInstance[instance] = self
		setmetatable(instance, self)
		instance:initialize(select(2, ...))
	else
		instance = {}
		classOfInstance[instance] = self
		setmetatable(instance, self)
		instance:initialize(...)
	end
	return instance
end

-- The class of an instance (for a class: its super class).
function Prototype:getClass()
	return classOf(self)
end

function Prototype:instanceOf(class)
	if class == nil then
		return false
	end
	local current = classOf(self)
	while current ~= nil do
		if rawequal(current, class) then
			return true
		end
		current = rawget(current, "_super")
	end
	return false
end

-- Lookup of keys an instance lacks when no extension answers: the class.
-- Subclasses may widen it (libraries add their provider).
function Prototype:_fallbackIndex(instance, key)
	return self[key]
end

-- Whether instances of the class need an __index function even without an
-- extension (a library that uses providers does).
function Prototype:_needsIndexFunction(instance)
	return false
end

-- Installs the metatable of an instance for the given extension (or none).
function Prototype:_installMetatable(instance, extension)
	if extension == nil and not self:_needsIndexFunction(instance) then
		return setmetatable(instance, self)
	end
	local class = self
	local mt = {}
	for _, name in ipairs(metamethods) do
		mt[name] = class[name]
	end
	if extension ~= nil then
		mt.__index = function(object, key)
			local value = extension(object, key)
			if value ~= nil then
				return value
			end
			return class:_fallbackIndex(object, key)
		end
	else
		mt.__index = function(object, key)
			return class:_fallbackIndex(object, key)
		end
	end
	return setmetatable(instance, mt)
end

-- From now on a key the instance lacks is first offered to
-- extension(instance, key); a nil answer falls back to the class. nil as the
-- extension restores the class's own lookup.
function Prototype:setExtension(extension)
	assert(extension == nil or type(extension) == "function", "setExtension expects a function or nil")
	local class = classOf(self)
	if class == nil then
		return
	end
	classOfInstance[self] = class
	class:_installMetatable(self, extension)
end

return Prototype
