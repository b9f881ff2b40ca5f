-- Each joint kind with its keys, removeSelf at the next step, collected joint
-- objects, joints that outlive stop(), and the refused gear and pulley inputs.
local physics = require "physics"
physics.start()

local function check(name, ok, detail)
    print("T: " .. (ok and "ok " or "FAIL ") .. name .. (ok and "" or (" " .. tostring(detail))))
end
local function near(a, b, eps) return type(a) == "number" and math.abs(a - b) <= (eps or 1e-3) end
local function body(x, y, kind)
    local o = display.newRect(x, y, 20, 20)
    physics.addBody(o, kind or "dynamic", { density = 1 })
    return o
end

local anchor = body(160, 50, "static")
local swing = body(190, 50)
local pivot = physics.newJoint("pivot", anchor, swing, 160, 50)
pivot.isMotorEnabled = true
pivot.motorSpeed = 45
pivot.maxMotorTorque = 5
check("pivot keys", pivot.isMotorEnabled and near(pivot.motorSpeed, 45) and pivot.maxMotorTorque == 5 and
      near(pivot.referenceAngle, 0), pivot.motorSpeed)
pivot:setRotationLimits(30, -30)
local lo, hi = pivot:getRotationLimits()
check("rotation limits ordered", near(lo, -30) and near(hi, 30), lo)
local ax, ay = pivot:getAnchorA()
check("pivot anchor", near(ax, 160) and near(ay, 50))
local lx = pivot:getLocalAnchorB()
check("local anchor B", near(lx, -30), lx)

local a, b = body(20, 150), body(80, 150)
local piston = physics.newJoint("piston", a, b, 20, 150, 3, 0)
piston:setLimits(50, -50)
local pl, pu = piston:getLimits()
check("piston limits", near(pl, -50) and near(pu, 50), pl)
local axx, axy = piston:getLocalAxisA()
check("piston axis normalised", near(axx, 1) and near(axy, 0))

local c, d = body(20, 250), body(80, 250)
local distance = physics.newJoint("distance", c, d, 20, 250, 80, 250)
check("distance length", near(distance.length, 60, 1e-2), distance.length)
distance.length = 90
check("distance length written", near(distance.length, 90, 1e-2))
distance.frequency = 4
distance.dampingRatio = 0.5
check("distance spring read back", distance.frequency == 4 and distance.dampingRatio == 0.5)

local touched = body(250, 250)
check("touch needs object 1's body", physics.newJoint("touch", touched, 250, 250) ~= nil)
local touch = physics.newJoint("touch", touched, 250, 250)
check("touch max force is 1000 x mass", near(touch.maxForce, 1000 * touched.mass, 1e-2) and touch.frequency == 5
      and near(touch.dampingRatio, 0.7), touch.maxForce)
touch:setTarget(300, 250)
local tx, ty = touch:getTarget()
check("touch target", near(tx, 300) and near(ty, 250))

local w1, w2 = body(120, 350), body(160, 350)
local wheel = physics.newJoint("wheel", w1, w2, 160, 350, 0, 1)
wheel.motorSpeed = 30
check("wheel motor speed in pixels", near(wheel.motorSpeed, 30, 1e-3) and wheel.springFrequency == 2)
local weld = physics.newJoint("weld", body(20, 420), body(40, 420), 30, 420)
weld.frequency = 3
check("weld", weld.frequency == 3 and near(weld.referenceAngle, 0))
local friction = physics.newJoint("friction", body(200, 420), body(230, 420), 215, 420)
friction.maxForce = -1
friction.maxTorque = 2
check("friction ignores a negative force", friction.maxForce == 0 and friction.maxTorque == 2)
local r1, r2 = body(260, 100), body(260, 160)
local rope = physics.newJoint("rope", r1, r2, 0, 0, 0, 0)
check("rope", near(rope.maxLength, 60, 1e-2) and rope.limitState == "upper", rope.limitState)
rope.maxLength = 120
check("slack rope", rope.limitState == "inactive", rope.limitState)
local p1, p2 = body(100, 100), body(140, 100)
local pulley = physics.newJoint("pulley", p1, p2, 100, 60, 140, 60, 100, 100, 140, 100, 1)
check("pulley", pulley and near(pulley.length1, 40, 1e-2) and pulley.ratio == 1 and pulley.isCollideConnected)
check("pulley ratio 0 refused", physics.newJoint("pulley", p1, p2, 100, 60, 140, 60, 100, 100, 140, 100, 0) == nil)

-- Gears couple live pivots and pistons only.
local g1 = physics.newJoint("pivot", anchor, body(130, 50), 130, 50)
local gear = physics.newJoint("gear", swing, b, pivot, piston, 2)
check("gear", gear and gear.ratio == 2 and gear.joint1 == pivot and gear.joint2 == piston)
check("gear of a weld refused", physics.newJoint("gear", swing, b, pivot, weld, 1) == nil)
g1:removeSelf()
check("removed joint reads nothing at once", g1.jointAngle == nil and g1.getAnchorA == nil)
check("gear of a removed joint refused", physics.newJoint("gear", swing, b, pivot, g1, 1) == nil)
check("gear of something else raises", not pcall(physics.newJoint, "gear", swing, b, pivot, {}, 1))

-- A joint whose Lua object is collected stays in the world.
local e, f = body(20, 330), body(60, 330)
physics.newJoint("distance", e, f, 20, 330, 60, 330)
collectgarbage()
collectgarbage()

local frame = 0
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame == 20 then
        check("pivot swings", math.abs(pivot.jointAngle) > 1, pivot.jointAngle)
        check("touch drags", touched.x > 255, touched.x)
        local dx = f.x - e.x
        check("collected joint still holds", math.abs(dx - 40) < 1, dx)
        -- Removing a body destroys its joints at the next step.
        physics.removeBody(swing)
        check("joint live until the step", pivot.jointAngle ~= nil)
    elseif frame == 21 then
        check("the body's joints went with it", pivot.jointAngle == nil and gear.ratio == nil)
        check("stop", physics.stop())
        check("joints after stop read nothing", distance.length == nil and touch.maxForce == nil)
        distance.length = 5
        check("and ignore writes", distance.length == nil)
        physics.start()
    end
end)
