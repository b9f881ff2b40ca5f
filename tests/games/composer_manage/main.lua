-- Going to the current scene, recreate, removeScene, removeHidden, loadScene
-- and low memory (frames every 33 ms). A low-memory warning arrives before
-- frames 30, 31 and 33 (events.txt).
local composer = require("composer")
FRAME = 0
Runtime:addEventListener("enterFrame", function(event)
    FRAME = event.frame
end)
local function state(when)
    local parts = {}
    for _, name in ipairs({ "one", "two", "three" }) do
        local scene = composer.loadedScenes[name]
        parts[#parts + 1] = name .. "=" .. (scene == nil and "gone" or (scene.view and "view" or "noview"))
    end
    print(string.format("T: %s: %s; history %s", when, table.concat(parts, " "),
        table.concat(composer.loadedSceneModules, ",")))
end

composer.gotoScene("one")
local steps = {
    [2] = function()
        -- One step per frame: hide will now, hide did, the view back, show will, show did.
        composer.gotoScene("one", { params = { tag = "again" } })
    end,
    [8] = function()
        composer.gotoScene("one", { recreate = true, params = { tag = "recreated" } })
    end,
    [14] = function()
        composer.gotoScene("two")
    end,
    [16] = function()
        state("two shown")
        composer.removeScene("one", true)
        state("one recycled")
        composer.gotoScene("one")
    end,
    [18] = function()
        state("one shown again")
        composer.removeScene("two")
        state("two removed")
        composer.gotoScene("two")
    end,
    [20] = function()
        state("two required again")
        -- loadScene without its view, then with it.
        local three = composer.loadScene("three", true)
        state("three loaded without view")
        print("T: same object " .. tostring(composer.loadScene("three", false, { tag = "loaded" }) == three))
        state("three loaded with view")
        print("T: loaded view visible " .. tostring(three.view.isVisible) .. ", at the bottom " ..
            tostring(composer.stage[1] == three.view))
    end,
    [22] = function()
        composer.removeHidden(true)
        state("hidden ones recycled")
    end,
    [24] = function()
        composer.removeHidden()
        state("hidden ones removed")
        composer.gotoScene("three")
    end,
    [26] = function()
        composer.gotoScene("one")
    end,
    [28] = function()
        composer.gotoScene("two")
    end,
    [30] = function()
        state("before the low-memory warnings")
    end,
    [31] = function()
        state("after one warning")
    end,
    [32] = function()
        state("after two warnings")
        -- Three has its view again and one is now the oldest.
        composer.loadScene("three")
        composer.recycleOnLowMemory = false
        composer.isDebug = true
        state("three loaded again")
    end,
    [34] = function()
        state("with recycleOnLowMemory false")
    end,
}
Runtime:addEventListener("enterFrame", function(event)
    if steps[event.frame] then
        steps[event.frame]()
    end
end)
