local scene = require("composer").newScene("levels.broken")
scene:addEventListener("create", function()
    print("T: broken created")
end)
return scene
