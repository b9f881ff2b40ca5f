-- A scene whose view is a tappable rectangle; it logs its events.
local composer = require("composer")

local function nameOf(scene)
    for name, loaded in pairs(composer.loadedScenes) do
        if loaded == scene then
            return name
        end
    end
    return tostring(scene)
end

return function(name, x, y, w, h)
    local scene = composer.newScene()
    scene:addEventListener("create", function()
        local area = display.newRect(scene.view, x, y, w, h)
        area:addEventListener("tap", function()
            print("T: " .. name .. " tapped at " .. FRAME)
            return true
        end)
    end)
    local function log(event)
        local extra = ""
        if event.sceneName then
            extra = string.format(" sceneName=%s parent=%s params=%s", event.sceneName,
                nameOf(event.parent),
                tostring(event.params and event.params.tag))
        end
        print(string.format("T: %s %s%s at %d%s", name, event.name, event.phase and (" " .. event.phase) or "", FRAME, extra))
    end
    for _, e in ipairs({ "create", "show", "hide", "destroy" }) do
        scene:addEventListener(e, log)
    end
    return scene
end
