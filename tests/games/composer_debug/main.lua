-- isDebug messages, deprecated calls, colon calls and variables.
local composer = require("composer")

-- Variables: a nil name or value stores nothing.
composer.setVariable("score", 10)
composer.setVariable("score", nil)
composer.setVariable(nil, 5)
print("T: score " .. tostring(composer.getVariable("score")) .. ", nil name gives "
    .. select("#", composer.getVariable(nil)) .. " values")

composer.isDebug = true
composer.debugPrefix = "DEBUG: "
print("T: getScene missing " .. tostring(composer.getScene("ghost")))
composer.removeScene("ghost")
composer.loadScene("plain", true)
composer.removeScene("plain", true)
composer.removeHidden()
local ok, message = pcall(composer.gotoScene, "ghost")
print("T: goto ghost failed " .. tostring(not ok))

-- Colon calls: gotoScene and hideOverlay warn, showOverlay shifts silently,
-- loadScene raises.
composer:gotoScene("plain")
print("T: current " .. composer.getSceneName("current") .. ", getScene() is it " .. tostring(composer.getScene() == composer.getScene("plain")))
composer:showOverlay("other")
print("T: overlay " .. tostring(composer.getSceneName("overlay")))
composer:hideOverlay()
print("T: overlay " .. tostring(composer.getSceneName("overlay")))
ok, message = pcall(composer.loadScene, composer, "plain")
print("T: loadScene with a colon: " .. message:match("[^:]*$"))
composer.gotoScene(true, "other")   -- the old flag before the name

Runtime:addEventListener("enterFrame", function(event)
    if event.frame == 2 then
        -- Deprecated calls: a warning, then the call they stand for.
        print("T: getPrevious " .. tostring(composer.getPrevious()))
        print("T: getCurrentSceneName " .. tostring(composer.getCurrentSceneName()))
        composer.purgeScene("plain")
        print("T: plain view after purgeScene " .. tostring(composer.getScene("plain").view))
        composer.printMemUsage()
        composer.purgeAll()
        composer.removeAll()
        print("T: plain after removeAll " .. tostring(composer.loadedScenes.plain))
    end
end)
