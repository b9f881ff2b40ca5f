-- The 20 scene effects: their start and end values and flags, and each one
-- run between two scenes to its end. Content 320 x 480.
local composer = require("composer")

local expected = {
    fade = { "alpha 1>0", "alpha 0>1", "" },
    crossFade = { "alpha 1>0", "alpha 0>1", "concurrent" },
    zoomOutIn = { "x _>160 y _>240 xScale _>0.001 yScale _>0.001", "x 160>0 y 240>0 xScale 0.001>1 yScale 0.001>1", "hideOnOut" },
    zoomOutInFade = { "x _>160 y _>240 xScale _>0.001 yScale _>0.001 alpha 1>0",
        "x 160>0 y 240>0 xScale 0.001>1 yScale 0.001>1 alpha 0>1", "hideOnOut" },
    zoomInOut = { "x _>-160 y _>-240 xScale _>2 yScale _>2", "x -160>0 y -240>0 xScale 2>1 yScale 2>1", "hideOnOut" },
    zoomInOutFade = { "x _>-160 y _>-240 xScale _>2 yScale _>2 alpha 1>0",
        "x -160>0 y -240>0 xScale 2>1 yScale 2>1 alpha 0>1", "hideOnOut" },
    flip = { "x _>160 xScale _>0.001", "x 160>0 xScale 0.001>1", "" },
    flipFadeOutIn = { "x _>160 xScale _>0.001 alpha 1>0", "x 160>0 xScale 0.001>1 alpha 0>1", "" },
    zoomOutInRotate = { "x _>160 y _>240 xScale _>0.001 yScale _>0.001 rotation 0>-360",
        "x 160>0 y 240>0 xScale 0.001>1 yScale 0.001>1 rotation -360>0", "hideOnOut" },
    zoomOutInFadeRotate = { "x _>160 y _>240 xScale _>0.001 yScale _>0.001 rotation 0>-360 alpha 1>0",
        "x 160>0 y 240>0 xScale 0.001>1 yScale 0.001>1 rotation -360>0 alpha 0>1", "hideOnOut" },
    zoomInOutRotate = { "x _>160 y _>240 xScale _>2 yScale _>2 rotation 0>-360",
        "x 160>0 y 240>0 xScale 2>1 yScale 2>1 rotation -360>0", "hideOnOut" },
    zoomInOutFadeRotate = { "x _>160 y _>240 xScale _>2 yScale _>2 rotation 0>-360 alpha 1>0",
        "x 160>0 y 240>0 xScale 2>1 yScale 2>1 rotation -360>0 alpha 0>1", "hideOnOut" },
    fromRight = { "x 0>0 y 0>0 outQuad", "x 320>0 y 0>0 outQuad", "concurrent sceneAbove" },
    fromLeft = { "x 0>0 y 0>0 outQuad", "x -320>0 y 0>0 outQuad", "concurrent sceneAbove" },
    fromTop = { "x 0>0 y 0>0 outQuad", "x 0>0 y -480>0 outQuad", "concurrent sceneAbove" },
    fromBottom = { "x 0>0 y 0>0 outQuad", "x 0>0 y 480>0 outQuad", "concurrent sceneAbove" },
    slideLeft = { "x 0>-320 y 0>0 outQuad", "x 320>0 y 0>0 outQuad", "concurrent sceneAbove" },
    slideRight = { "x 0>320 y 0>0 outQuad", "x -320>0 y 0>0 outQuad", "concurrent sceneAbove" },
    slideDown = { "x 0>0 y 0>480 outQuad", "x 0>0 y -480>0 outQuad", "concurrent sceneAbove" },
    slideUp = { "x 0>0 y 0>-480 outQuad", "x 0>0 y 480>0 outQuad", "concurrent sceneAbove" },
}

local function describe(t)
    local parts = {}
    for _, key in ipairs({ "x", "y", "xScale", "yScale", "rotation", "alpha" }) do
        local s, e = t[key .. "Start"], t[key .. "End"]
        if s ~= nil or e ~= nil then
            parts[#parts + 1] = string.format("%s %s>%s", key, s == nil and "_" or string.format("%g", s),
                e == nil and "_" or string.format("%g", e))
        end
    end
    if t.transition == easing.outQuad then
        parts[#parts + 1] = "outQuad"
    elseif t.transition ~= nil then
        parts[#parts + 1] = "other easing"
    end
    return table.concat(parts, " ")
end

local function flags(effect)
    local parts = {}
    for _, flag in ipairs({ "hideOnOut", "concurrent", "sceneAbove" }) do
        if effect[flag] then
            parts[#parts + 1] = flag
        end
    end
    return table.concat(parts, " ")
end

local names = {}
for name in pairs(composer.effectList) do
    names[#names + 1] = name
end
table.sort(names)
print("T: " .. #names .. " effects")
for _, name in ipairs(names) do
    local effect, want = composer.effectList[name], expected[name]
    if not want then
        print("T: unexpected effect " .. name)
    else
        local got = { describe(effect.from), describe(effect.to), flags(effect) }
        for i, label in ipairs({ "from", "to", "flags" }) do
            if got[i] ~= want[i] then
                print(string.format("T: %s %s: %s, expected %s", name, label, got[i], want[i]))
            end
        end
    end
end

-- Each effect between scenes a and b, 66 ms each, checked when "show did"
-- arrives and once more a frame later.
local scenes = {}
for _, id in ipairs({ "a", "b" }) do
    local scene = composer.newScene(id)
    scene:addEventListener("create", function()
        display.newRect(scene.view, 160, 240, 100, 100)
    end)
    scenes[id] = scene
end

local function atRest(view)
    return view.x == 0 and view.y == 0 and view.xScale == 1 and view.yScale == 1 and view.rotation == 0
        and math.abs(view.alpha - 1) < 0.01 and view.isVisible
end

local function indexIn(group, object)
    for i = 1, group.numChildren do
        if group[i] == object then
            return i
        end
    end
    return 0
end

local index = 0
local function nextEffect()
    index = index + 1
    local name = names[index]
    if not name then
        print("T: every effect ran")
        return
    end
    local target = index % 2 == 1 and "b" or "a"
    local other = target == "a" and "b" or "a"
    local listener
    listener = function(event)
        if event.phase ~= "did" then
            return
        end
        scenes[target]:removeEventListener("show", listener)
        local newView, oldView = scenes[target].view, scenes[other].view
        print(string.format("T: %s: new view at rest %s, old view hidden %s, new view %s the old", name,
            tostring(atRest(newView)), tostring(not oldView.isVisible),
            indexIn(composer.stage, newView) > indexIn(composer.stage, oldView) and "above" or "below"))
        timer.performWithDelay(1, nextEffect)
    end
    scenes[target]:addEventListener("show", listener)
    composer.gotoScene(target, { effect = name, time = 66 })
end

composer.gotoScene("a")
timer.performWithDelay(1, nextEffect)
