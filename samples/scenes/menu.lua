local composer = require("composer")
local newButton = require("button")

local scene = composer.newScene()

function scene:create(event)
    local view = self.view
    local W = display.contentWidth
    local sky = display.newRect(view, W / 2, 240, W, 480)
    sky:setFillColor(0.1, 0.14, 0.24)
    local title = display.newText(view, "Scenes", W / 2, 90, native.systemFontBold, 40)
    title:setFillColor(1, 0.85, 0.4)
    newButton(view, "Play", W / 2, 220, function()
        composer.gotoScene("game", { effect = "slideLeft", time = 300 })
    end)
    newButton(view, "Gallery", W / 2, 300, function()
        composer.gotoScene("gallery", { effect = "zoomOutInFade", time = 400 })
    end)
end

function scene:show(event)
    if event.phase == "did" then
        print("Scenes: menu shown, previous " .. tostring(composer.getSceneName("previous")))
    end
end

scene:addEventListener("create", scene)
scene:addEventListener("show", scene)
return scene
