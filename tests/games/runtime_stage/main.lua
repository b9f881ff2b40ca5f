-- Runtime._stage is the current stage's proxy table, set before the main chunk;
-- the "native.popup" provider class is defined when the libraries open.
local stage = Runtime._stage
print("T: _stage is the current stage", stage ~= nil and stage == display.getCurrentStage())
print("T: _proxy", type(rawget(stage, "_proxy")))
local group = display.newGroup()
print("T: proxy metatable", getmetatable(stage) == getmetatable(group))
print("T: class fallback", type(stage.insert), stage.numChildren)
stage.gameField = 42
print("T: raw write", rawget(stage, "gameField"))

local Provider = require("TavrinProvider.native.popup")
print("T: provider class", type(Provider), Provider._className)
print("T: subclass of TavrinProvider", Provider:instanceOf(require("TavrinProvider")))
print("T: same class again", require("TavrinProvider.native.popup") == Provider)
local instance = Provider:new({name = "example"})
print("T: instance", instance:instanceOf(Provider), instance.name)
