local composer = require("composer")
local newButton = require("button")

local scene = composer.newScene()

function scene:create(event)
    local view = self.view
    local W = display.contentWidth
    local panel = display.newRoundedRect(view, W / 2, 200, 240, 180, 16)
    panel:setFillColor(0.95, 0.95, 0.97, 0.95)
    local text = display.newText(view, "Paused", W / 2, 150, native.systemFontBold, 28)
    text:setFillColor(0.15, 0.15, 0.2)
    newButton(view, "Resume", W / 2, 230, function()
        composer.hideOverlay(false, "slideUp", 300)
    end, 160)
end

function scene:show(event)
    if event.phase == "will" then
        event.parent:pause()
    else
        print("Scenes: pause overlay shown over " .. composer.getSceneName("current"))
    end
end

function scene:hide(event)
    if event.phase == "did" then
        event.parent:resume()
        print("Scenes: pause overlay hidden")
    end
end

scene:addEventListener("create", scene)
scene:addEventListener("show", scene)
scene:addEventListener("hide", scene)
return scene
