-- Bodies removed every way while the world runs: the object removed, its
-- parent group removed, removeBody, joints collected or removed, and stop
-- with live joints. Nothing may touch a destroyed object.
local physics = require "physics"
physics.start()

local function check(name, ok, detail)
    print("T: " .. (ok and "ok " or "FAIL ") .. name .. (ok and "" or (" " .. tostring(detail))))
end
local function body(parent, x, y)
    local o = display.newRect(x, y, 20, 20)
    if parent then parent:insert(o) end
    physics.addBody(o, { density = 1 })
    return o
end

local ground = display.newRect(160, 470, 320, 20)
physics.addBody(ground, "static")
local group = display.newGroup()
local inGroup = { body(group, 50, 50), body(group, 80, 50) }
local joined = physics.newJoint("weld", inGroup[1], inGroup[2], 65, 50)
local lone = body(nil, 150, 50)
local other = body(nil, 200, 50)
local rope = physics.newJoint("rope", lone, other, 0, 0, 0, 0)
local orphan = body(nil, 250, 50)
physics.newJoint("distance", orphan, other, 250, 50, 200, 50)
local removed = body(nil, 300, 50)
local ball = display.newCircle(160, 200, 10)
physics.addBody(ball, { radius = 10 })
local keep = physics.newJoint("pivot", ball, ground, 160, 200)

local frame = 0
local removedY
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame == 3 then
        group:removeSelf()
        lone:removeSelf()
        orphan.parent:remove(orphan)
        physics.removeBody(removed)
        removedY = removed.y
        rope = nil
        collectgarbage()
    elseif frame == 4 then
        check("a removed group's bodies and joints went", joined.referenceAngle == nil)
        local hits = physics.queryRegion(0, 0, 320, 100)
        check("no removed object is found", hits and #hits == 1 and hits[1] == other, hits and #hits)
        check("a removed body leaves a plain object", removed.isAwake == nil and removed.y == removedY, removed.y)
        physics.addBody(removed)
    elseif frame == 6 then
        check("a fresh body after removal falls", removed.y > removedY)
        check("stop with live joints", physics.stop() and keep.jointAngle == nil)
        ball:removeSelf()
        keep = nil
        collectgarbage()
        physics.start()
        physics.addBody(display.newRect(10, 10, 5, 5))
    elseif frame == 8 then
        check("the world runs on", true)
    end
end)
