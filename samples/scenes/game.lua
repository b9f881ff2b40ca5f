local composer = require("composer")
local newButton = require("button")

local scene = composer.newScene()

function scene:create(event)
    local view = self.view
    local W, H = display.contentWidth, display.contentHeight
    local field = display.newRect(view, W / 2, H / 2, W, H)
    field:setFillColor(0.12, 0.35, 0.2)
    local ball = display.newCircle(view, 40, 160, 16)
    ball:setFillColor(1, 0.9, 0.3)
    self.ball = ball
    self.score = display.newText(view, "0", W / 2, 40, native.systemFontBold, 28)
    newButton(view, "Pause", W / 2, 360, function()
        composer.showOverlay("pause", { isModal = true, effect = "fromTop", time = 300 })
    end, 140)
    newButton(view, "Back", W / 2, 430, function()
        composer.gotoScene(composer.getSceneName("previous"), { effect = "slideRight", time = 300 })
    end, 140)
end

function scene:show(event)
    if event.phase == "will" then
        self.ball.x = 40
        self.bounce = transition.to(self.ball, { x = display.contentWidth - 40, time = 900, iterations = 0,
            transition = easing.continuousLoop, tag = "game" })
        local points = 0
        self.ticker = timer.performWithDelay(200, function()
            points = points + 1
            self.score.text = tostring(points)
        end, 0, "game")
    else
        print("Scenes: game shown")
    end
end

function scene:hide(event)
    if event.phase == "will" then
        transition.cancel("game")
        timer.cancel("game")
    end
end

-- The pause overlay stops the ball and the score until it is hidden.
function scene:pause()
    transition.pause("game")
    timer.pause("game")
end

function scene:resume()
    transition.resume("game")
    timer.resume("game")
end

scene:addEventListener("create", scene)
scene:addEventListener("show", scene)
scene:addEventListener("hide", scene)
return scene
