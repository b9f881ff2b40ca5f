local scene = require("composer").newScene()
scene:addEventListener("create", function(event) display.newRect(scene.view, 10, 10, 10, 10) end)
return scene
