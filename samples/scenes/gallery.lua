-- Built from gallery.vxscene: the shapes come from the file, the button from code.
local composer = require("composer")
local newButton = require("button")

local scene = composer.newScene("gallery")

function scene:create(event)
    newButton(self.view, "Back", display.contentWidth / 2, 430, function()
        composer.gotoScene(composer.getSceneName("previous"), { effect = "fade", time = 300 })
    end, 140)
end

function scene:show(event)
    if event.phase == "did" then
        local sun = self:getObjectByName("sun")
        self:computeTransitions(sun, {
            { position = 0, time = 0, params = { y = 120 } },
            { position = 1, time = 600, params = { y = 90 } },
            { position = 2, time = 1200, params = { y = 120 } },
        })
        print("Scenes: gallery shown with " .. #self:getObjectsByTag("tree") .. " trees")
    end
end

scene:addEventListener("create", scene)
scene:addEventListener("show", scene)
return scene
