-- Scene changes that overlap: a second gotoScene during a change, the same
-- with recycleOnSceneChange, a "create" that raises, the incoming scene
-- removed during its change, a fade cut short, the same scene asked for
-- twice, a reshow of the current scene cut short. After each the scene last
-- asked for is current and visible, and a tap (events.txt) reaches it.
local composer = require("composer")
FRAME = 0
Runtime:addEventListener("enterFrame", function(event)
    FRAME = event.frame
end)
Runtime:addEventListener("tap", function()
    print("T: tap reached the Runtime at " .. FRAME)
end)

local function state(label)
    local views = {}
    for _, name in ipairs({ "a", "b" }) do
        local scene = composer.loadedScenes[name]
        local view = scene and scene.view
        views[#views + 1] = name .. "=" .. (view and string.format("%s x=%g alpha=%g",
            view.isVisible and "shown" or "hidden", view.x, view.alpha) or "none")
    end
    print(string.format("T: %s at %d: current=%s previous=%s history=%s blocker=%s %s", label, FRAME,
        tostring(composer.getSceneName("current")), tostring(composer.getSceneName("previous")),
        table.concat(composer.loadedSceneModules, ","), tostring(composer._touchOverlay.isHitTestable),
        table.concat(views, " ")))
end

local steps = {
    [3] = function() composer.gotoScene("b", { effect = "slideLeft", time = 200 }) end,
    [5] = function() composer.gotoScene("a", { effect = "slideRight", time = 200 }) end,
    [14] = function() state("second goto") end,
    [20] = function()
        composer.recycleOnSceneChange = true
        composer.gotoScene("b", { effect = "slideLeft", time = 200 })
    end,
    [22] = function() composer.gotoScene("a", { effect = "slideRight", time = 200 }) end,
    [34] = function()
        composer.recycleOnSceneChange = false
        state("with recycling")
    end,
    [40] = function()
        local ok, message = pcall(composer.gotoScene, "bad", { effect = "fade", time = 200 })
        print("T: bad: " .. tostring(ok) .. " " .. tostring(message):match("[^/]*$"))
        state("failed create")
    end,
    [50] = function() composer.gotoScene("b", { effect = "slideLeft", time = 200 }) end,
    [52] = function()
        composer.removeScene("b")
        state("incoming removed")
    end,
    [60] = function() state("after the removal") end,
    [70] = function() composer.gotoScene("b", { effect = "fade", time = 400 }) end,
    [72] = function() composer.gotoScene("a") end,
    [80] = function() state("fade cut short") end,
    -- The same scene asked for twice: one change.
    [90] = function() composer.gotoScene("b", { effect = "slideLeft", time = 200 }) end,
    [92] = function() composer.gotoScene("b", { effect = "fade", time = 200 }) end,
    [100] = function() state("asked twice") end,
    -- Going to the current scene (one step a frame), then elsewhere at once.
    [110] = function() composer.gotoScene("b") end,
    [111] = function() composer.gotoScene("a", { effect = "slideRight", time = 200 }) end,
    [120] = function() state("after a reshow") end,
}

composer.gotoScene("a")
Runtime:addEventListener("enterFrame", function(event)
    if steps[event.frame] then
        steps[event.frame]()
    end
end)
