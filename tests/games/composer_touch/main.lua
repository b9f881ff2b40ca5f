-- Input during scene changes and under a modal overlay (events.txt taps).
local composer = require("composer")
FRAME = 0
Runtime:addEventListener("enterFrame", function(event)
    FRAME = event.frame
end)
Runtime:addEventListener("tap", function()
    print("T: tap reached the Runtime at " .. FRAME)
end)

composer.gotoScene("a")
Runtime:addEventListener("enterFrame", function(event)
    if event.frame == 3 then
        composer.gotoScene("b", { effect = "slideLeft", time = 330 })
    elseif event.frame == 20 then
        composer.showOverlay("pause", { isModal = true, effect = "fade", time = 66, params = { tag = "paused" } })
        print("T: overlay " .. tostring(composer.getSceneName("overlay")))
    elseif event.frame == 30 then
        composer.hideOverlay()
        print("T: overlay after hideOverlay " .. tostring(composer.getSceneName("overlay")))
    end
end)
