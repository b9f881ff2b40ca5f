-- The world's stepping rules, time scale, pause, stop and a fresh start, and
-- the write-back of bodies onto their objects, at the frame rate config.lua
-- takes from PHYSICS_FPS (the test runs 30 and 60).
local physics = require "physics"
local dt = 1 / display.fps

local function check(name, ok, detail)
    print("T: " .. (ok and "ok " or "FAIL ") .. name .. (ok and "" or (" " .. tostring(detail))))
end
local function near(a, b, eps) return a ~= nil and b ~= nil and math.abs(a - b) <= (eps or 1e-3) end

-- Semi-implicit Euler as Box2D integrates: v += g dt, then y += v dt.
local function fall(steps, dt)
    local v, y = 0, 0
    for _ = 1, steps do
        v = v + 9.8 * dt
        y = y + v * dt
    end
    return v * 30, y * 30
end

physics.setVelocityIterations(20)
physics.start()
local box = display.newRect(100, 0, 20, 20)
physics.addBody(box, { density = 1 })

local scenario = {}
local frame = 0
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    local f = scenario[frame]
    if f then f() end
end)

-- Frames 1..10: the default fixed step of one frame interval.
scenario[10] = function()
    local vx, vy = box:getLinearVelocity()
    local ev, ey = fall(10, dt)
    check("fixed step velocity", near(vy, ev, 1e-2), vy .. " vs " .. ev)
    check("fixed step position", near(box.y, ey, 1e-2), box.y .. " vs " .. ey)
    box.x, box.y = 100, 0
    box:setLinearVelocity(0, 0)
    physics.setTimeScale(0.5)
    check("time scale read back", physics.getTimeScale() == 0.5)
end
-- Frames 11..20 at half speed.
scenario[20] = function()
    local _, vy = box:getLinearVelocity()
    local ev = fall(10, dt / 2)
    check("time scale halves each step", near(vy, ev, 1e-2), vy .. " vs " .. ev)
    physics.setTimeScale(1)
    box:setLinearVelocity(0, 0)
    physics.setTimeStep(0.005)
end
scenario[30] = function()
    local _, vy = box:getLinearVelocity()
    check("fixed step of 5 ms", near(vy, fall(10, 0.005), 1e-2), vy)
    physics.setTimeStep(-1)
    box:setLinearVelocity(0, 0)
end
scenario[31] = function()
    local _, vy = box:getLinearVelocity()
    check("time step -1 is the frame interval again", near(vy, 9.8 * dt * 30, 1e-2), vy)
    -- Moving the object from Lua moves its body.
    box.x = 250
    box.rotation = 90
end
scenario[32] = function()
    local x = box:getMassWorldCenter()
    check("write-back of x", near(x, 250, 1e-2) and near(box.x, 250, 1e-2), x)
    check("write-back of rotation", near(box.rotation, 90, 1e-2), box.rotation)
    physics.pause()
    scenario.pausedY = box.y
end
scenario[35] = function()
    check("paused world moves nothing", box.y == scenario.pausedY, box.y)
    physics.start()
end
scenario[36] = function()
    check("start resumes", box.y > scenario.pausedY)
    check("stop", physics.stop() == true)
    check("a stopped world's object has no body keys", box.isAwake == nil and box.bodyType == nil)
    box.isAwake = "plain"
    check("assignments are plain fields again", rawget(box, "isAwake") == "plain")
    physics.getGravity()
    physics.setVelocityIterations(20)
    physics.start()
    local gx, gy = physics.getGravity()
    check("fresh world's gravity", gx == 0 and near(gy, 9.8))
    check("a fresh start adds bodies again", physics.addBody(box) == true)
    scenario.y = box.y
end
scenario[37] = function()
    check("the fresh world steps", box.y > scenario.y)
    -- Scale: 30 pixels per metre by default; (2, 3) metres at 90 degrees.
    physics.setGravity(0, 0)
    box:setLinearVelocity(0, 0)
    box.angularVelocity = 0
    box.x, box.y, box.rotation = 60, 90, 90
end
scenario[38] = function()
    local x, y = box:getMassWorldCenter()
    check("scale 30: metres to pixels", near(x, 60, 1e-3) and near(y, 90, 1e-3) and near(box.rotation, 90, 1e-3),
          x .. "," .. y .. "," .. box.rotation)
    physics.setScale(0)
    physics.setScale(-3)
    physics.setScale(1 / 0)
    check("a bad scale keeps the old one", physics.toMKS("length", 60) == 2)
end
