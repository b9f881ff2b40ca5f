local composer = require("composer")
local scene = composer.newScene("levels.first")
scene:addEventListener("create", function()
    print("T: create with " .. #scene._objects .. " objects from " .. scene:getComposerSceneName())
end)
return scene
