-- The engine's Lua class system as games and plug-ins see it.
local Prototype = require("TavrinPrototype")
local Library = require("TavrinLibrary")
local Provider = require("TavrinProvider")

local Animal = Prototype:newClass("Animal")
function Animal:initialize(name) self.label = name end
function Animal:speak() return self.label .. " makes a sound" end
local Dog = Animal:newClass("Dog")
function Dog:speak() return self.label .. " barks" end

local rex = Dog:new("Rex")
print("T: " .. rex:speak())
print("T: instanceOf Dog " .. tostring(rex:instanceOf(Dog)) .. " Animal " .. tostring(rex:instanceOf(Animal))
	.. " Prototype " .. tostring(rex:instanceOf(Prototype)) .. " Library " .. tostring(rex:instanceOf(Library)))

rex:setExtension(function(object, key)
	if key == "tricks" then return "sit" end
end)
print("T: extension " .. rex.tricks .. ", class still answers: " .. rex:speak())
rex:setExtension(nil)
print("T: extension removed " .. tostring(rex.tricks))

-- A library with providers: the default provider answers what the library lacks.
package.preload["TavrinProvider.game"] = function(name)
	local P = Provider:newClass(name)
	function P.greet() return "hello from the default provider" end
	return P
end
package.preload["TavrinProvider.game.fancy"] = function()
	local p = require("TavrinProvider.game"):new({ name = "fancy", publisherId = "org.example" })
	function p.greet() return "hello from fancy" end
	return p
end
local game = Library:new({ name = "game", publisherId = "org.example", version = 1, revision = 2, usesProviders = true })
print("T: " .. game.greet())
print("T: switch to fancy " .. tostring(game:setCurrentProvider("fancy")) .. ": " .. game.greet())
print("T: switch to nothing " .. tostring(game:setCurrentProvider("nothing")) .. ": " .. game:getProvider().name)
local anonymous = Library:new({})
print("T: anonymous " .. tostring(anonymous.name:match("^AnonymousLibrary%d+$") ~= nil))
print("T: bad field " .. tostring(select(2, pcall(Library.new, Library, { version = "x" })):match("'version' must be a number") ~= nil))
