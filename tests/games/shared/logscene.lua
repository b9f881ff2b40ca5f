-- A scene that logs its events: name, phase, frame, params and its view.
local composer = require("composer")

return function(name)
    local scene = composer.newScene()
    local function log(event)
        local parts = { "T:", name, event.name }
        if event.phase then
            parts[#parts + 1] = event.phase
        end
        parts[#parts + 1] = "at " .. FRAME
        if event.params then
            parts[#parts + 1] = "params=" .. tostring(event.params.tag)
        end
        if event.name == "create" then
            local box = display.newRect(scene.view, 100, 100, 50, 50)
            box:addEventListener("tap", function()
                print("T: " .. name .. " tapped at " .. FRAME)
                return true
            end)
        end
        local view = scene.view
        if view and event.name ~= "destroy" then
            parts[#parts + 1] = string.format("view x=%g alpha=%g visible=%s", view.x, view.alpha, tostring(view.isVisible))
        end
        print(table.concat(parts, " "))
    end
    for _, e in ipairs({ "create", "show", "hide", "destroy" }) do
        scene:addEventListener(e, log)
    end
    return scene
end
