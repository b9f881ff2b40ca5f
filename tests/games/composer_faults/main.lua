-- A scene change that fails changes nothing; an overlay hidden during its
-- show effect gets no event after "destroy".
local composer = require("composer")
FRAME = 0
Runtime:addEventListener("enterFrame", function(event)
    FRAME = event.frame
end)

composer.gotoScene("home")
local function check(label, ...)
    local ok, message = pcall(composer.gotoScene, ...)
    print(string.format("T: %s: %s; current=%s previous=%s history=%s", label,
        tostring(message):gsub("\n.*", ""):match("[^/]*$"), tostring(composer.getSceneName("current")),
        tostring(composer.getSceneName("previous")), table.concat(composer.loadedSceneModules, ",")))
end

Runtime:addEventListener("enterFrame", function(event)
    if event.frame == 1 then
        ticker = display.newRect(composer.getScene("home").view, 0, 0, 1, 1)
        function ticker:enterFrame() end
        Runtime:addEventListener("enterFrame", ticker)
    elseif event.frame == 2 then
        check("missing", "nowhere")
        check("broken", "broken", { effect = "fade" })
        check("no scene", "noscene")
        check("unknown effect", "menu", { effect = "wobble" })
        print("T: menu loaded " .. tostring(composer.getScene("menu") ~= nil))
        print("T: home visible " .. tostring(composer.getScene("home").view.isVisible) .. ", its frame listener kept "
            .. tostring(Runtime:hasEventListener("enterFrame", ticker)))
    elseif event.frame == 9 then
        -- Hidden two frames into a 330 ms show effect.
        composer.showOverlay("menu", { effect = "fromTop", time = 330 })
    elseif event.frame == 11 then
        composer.hideOverlay()
    elseif event.frame == 25 then
        print("T: overlay " .. tostring(composer.getSceneName("overlay")) .. ", touch blocker hit-testable "
            .. tostring(composer._touchOverlay.isHitTestable))
    end
end)
