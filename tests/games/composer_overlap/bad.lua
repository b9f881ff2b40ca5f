local composer = require("composer")
local scene = composer.newScene()
scene:addEventListener("create", function(event)
    display.newRect(scene.view, 10, 10, 10, 10)
    error("bad scene create")
end)
return scene
