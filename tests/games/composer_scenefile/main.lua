-- Scenes built from scene files: every object type, groups depth first,
-- parentGroup, tags and ids, the background, lookups and keyframes.
local composer = require("composer")
local physics = require("physics")
FRAME = 0
Runtime:addEventListener("enterFrame", function(event)
    FRAME = event.frame
end)
local function log(...)
    print("T: " .. string.format(...))
end

composer.gotoScene("levels.first")
local scene = composer.getScene("levels.first")
local view = scene.view
log("file %s, %d objects", scene:getComposerSceneName(), #scene._objects)
local order = {}
for i, object in ipairs(scene._objects) do
    order[i] = object.id
end
log("created in order: %s", table.concat(order, " "))

-- The background: a full-screen rectangle at the back, in bgColor.
local background = view[1]
log("background %gx%g at %g,%g", background.width, background.height, background.x, background.y)

local box = scene:getObjectByName("box")
log("box %gx%g at %g,%g rotation %g alpha %.2f stroke %g", box.path.width, box.path.height, box.x, box.y, box.rotation,
    box.alpha, box.strokeWidth)
local ring = scene:getObjectByName("ring")
log("ring radius path %s at %g,%g scale %g,%g", tostring(ring.path.radius), ring.x, ring.y, ring.xScale, ring.yScale)
local rope = scene:getObjectByName("rope")
log("rope at %g,%g width %g", rope.x, rope.y, rope.strokeWidth)
local label = scene:getObjectByName("label")
log("label %q visible %s tag %s", label.text, tostring(label.isVisible), label.tag)
local photo = scene:getObjectByName("photo")
log("photo %gx%g at %g,%g", photo.width, photo.height, photo.x, photo.y)

local crate = scene:getGroupByName("crate")
log("crate: group %s with %d children, first %s; inner holds %s", tostring(crate.numChildren ~= nil),
    crate.numChildren, tostring(crate[1].id), tostring(scene:getObjectByName("inner")[1].id))
log("loose in crate: %s", tostring(scene:getObjectByName("loose").parent == crate))
log("getGroupByName(\"box\") %s", tostring(scene:getGroupByName("box")))

local walls = scene:getObjectsByTag("wall")
log("walls %d: %s %s", #walls, walls[1].id, walls[2].id)
local twice = scene:getObjectsByName("box", "ring", "box")
log("by names box, ring, box: %d", #twice)
log("tag caption %s, unknown tag %s, unknown id %s", scene:getObjectByTag("caption").id,
    tostring(scene:getObjectsByTag("none")), tostring(scene:getObjectByName("none")))

-- Keyframes at 0, 500 and 1500 ms: two tweens, 500 ms after 0 ms and 1000 ms after 500 ms.
local mover = display.newRect(view, 0, 0, 10, 10)
scene:computeTransitions(mover, {
    { position = 2, time = 1500, params = { x = 300 } },
    { position = 0, time = 0, params = { x = 20, y = 50 } },
    { position = 1, time = 500, params = { x = 100 } },
})
log("keyframes: at once x=%g y=%g", mover.x, mover.y)
local hidden = display.newRect(view, 0, 0, 10, 10)
hidden.isVisible = false
scene:computeTransitions(hidden, { { position = 0, time = 0, params = { x = 99 } } })
log("invisible object untouched: x=%g", hidden.x)
Runtime:addEventListener("lateUpdate", function(event)
    if event.frame == 15 or event.frame == 16 or event.frame == 31 or event.frame == 46 then
        log("keyframes at %d ms: x=%g", event.time, mover.x)
    end
end)

Runtime:addEventListener("enterFrame", function(event)
    if event.frame == 47 then
        -- A scene file that does not decode: a clear error, nothing created.
        local children = display.getCurrentStage().numChildren
        local ok, message = pcall(composer.gotoScene, "levels.broken")
        log("broken: %s", message:gsub("^.-composer:", "composer:"))
        ok, message = pcall(scene.load, scene, "levels/none.vxscene")
        log("missing: %s", message:gsub("^.-composer:", "composer:"))
        log("still current %s, stage children unchanged %s", composer.getSceneName("current"),
            tostring(display.getCurrentStage().numChildren == children))
        -- Gravity from the root, a body from the object's description.
        composer.gotoScene("levels.physical")
        local ball = composer.getScene("levels.physical"):getObjectByName("ball")
        log("ball at %g,%g: body %s, gravity %g %g", ball.x, ball.y, tostring(ball.bodyType), physics.getGravity())
    end
end)
