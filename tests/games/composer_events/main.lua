-- The order of scene events across scene changes without an effect, with a
-- concurrent effect and with one that is not (frames every 33 ms).
local composer = require("composer")
FRAME = 0
Runtime:addEventListener("enterFrame", function(event)
    FRAME = event.frame
end)
local function names(when)
    print(string.format("T: %s: current=%s previous=%s", when, tostring(composer.getSceneName("current")),
        tostring(composer.getSceneName("previous"))))
end

composer.gotoScene("menu", { params = { tag = "first" } })
names("after the first goto")

local function views()
    local menu, game = composer.getScene("menu"), composer.getScene("game")
    print(string.format("T: views at %d: menu x=%g alpha=%g visible=%s, game x=%g alpha=%g visible=%s", FRAME,
        menu.view.x, menu.view.alpha, tostring(menu.view.isVisible), game.view.x, game.view.alpha,
        tostring(game.view.isVisible)))
end
Runtime:addEventListener("lateUpdate", function(event)
    local f = event.frame
    if (f >= 2 and f <= 6) or (f >= 10 and f <= 16) then
        views()
    end
end)
Runtime:addEventListener("enterFrame", function(event)
    if event.frame == 2 then
        -- Both views move at once over 99 ms, after a 1 ms delay for the old one.
        composer.gotoScene("game", { effect = "slideLeft", time = 99, params = { tag = "second" } })
        names("during slideLeft")
    elseif event.frame == 8 then
        names("after slideLeft")
    elseif event.frame == 10 then
        -- The new view starts after the old one faded out.
        composer.gotoScene("menu", "fade", 66)
        names("during fade")
    elseif event.frame == 18 then
        names("after fade")
        print("T: history " .. table.concat(composer.loadedSceneModules, " "))
    end
end)
