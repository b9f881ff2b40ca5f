-- Physics playground: boxes and balls rain onto two ramps, a bridge of planks
-- hangs from pivots, a pendulum swings and a car drives on wheel joints. Drag
-- any body; tap the top-left corner or press "h" to toggle hybrid drawing.
local physics = require "physics"
physics.start()
display.setDefault("background", 0.12, 0.14, 0.2)

local W, H = display.contentWidth, display.contentHeight

local ground = display.newRect(W / 2, H - 10, W, 20)
ground:setFillColor(0.3, 0.5, 0.3)
physics.addBody(ground, "static", { friction = 0.8 })

local function ramp(x, y, angle)
    local r = display.newRect(x, y, 140, 10)
    r.rotation = angle
    r:setFillColor(0.6, 0.6, 0.7)
    physics.addBody(r, "static", { friction = 0.3 })
end
ramp(90, 170, 20)
ramp(230, 250, -20)

-- A bridge of planks joined by pivots between two posts.
local left = display.newRect(20, 330, 10, 10)
local right = display.newRect(300, 330, 10, 10)
physics.addBody(left, "static")
physics.addBody(right, "static")
local previous, px = left, 25
for i = 1, 9 do
    local plank = display.newRect(25 + i * 30 - 15, 330, 28, 6)
    plank:setFillColor(0.65, 0.45, 0.25)
    physics.addBody(plank, { density = 2, friction = 0.6 })
    physics.newJoint("pivot", previous, plank, px, 330)
    previous, px = plank, 25 + i * 30
end
physics.newJoint("pivot", previous, right, px, 330)

-- A pendulum.
local pivot = display.newCircle(280, 40, 4)
physics.addBody(pivot, "static", { radius = 4 })
local bob = display.newCircle(220, 100, 12)
bob:setFillColor(0.9, 0.8, 0.2)
physics.addBody(bob, { radius = 12, density = 3 })
physics.newJoint("distance", pivot, bob, 280, 40, 220, 100)

-- A car on wheel joints.
local car = display.newRect(80, 420, 60, 16)
car:setFillColor(0.8, 0.2, 0.2)
physics.addBody(car, { density = 2 })
for _, dx in ipairs({ -20, 20 }) do
    local wheel = display.newCircle(80 + dx, 435, 9)
    wheel:setFillColor(0.15, 0.15, 0.15)
    physics.addBody(wheel, { radius = 9, density = 1, friction = 1 })
    local j = physics.newJoint("wheel", car, wheel, 80 + dx, 435, 0, 1)
    j.isMotorEnabled = true
    j.motorSpeed = 200
    j.maxMotorTorque = 20
end

-- Rain.
local count = 0
local function drop()
    count = count + 1
    local x = math.random(20, 200)
    local o
    if count % 2 == 0 then
        o = display.newRect(x, -10, 14, 14)
        o:setFillColor(0.3, 0.6, 0.9)
        physics.addBody(o, { density = 1, friction = 0.4, bounce = 0.2 })
    else
        o = display.newCircle(x, -10, 7)
        o:setFillColor(0.9, 0.5, 0.3)
        physics.addBody(o, { radius = 7, density = 1, bounce = 0.4 })
    end
    if count > 60 then
        o:removeSelf()
    end
end

local frame = 0
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame % 12 == 1 and count < 60 then drop() end
    if frame == 30 then print("Physics ready") end
end)

-- Dragging with a touch joint; the corner or "h" toggles hybrid drawing.
local hybrid = false
local drag
Runtime:addEventListener("touch", function(event)
    if event.phase == "began" then
        if event.x < 40 and event.y < 40 then
            hybrid = not hybrid
            physics.setDrawMode(hybrid and "hybrid" or "normal")
            return true
        end
        local hits = physics.queryRegion(event.x - 1, event.y - 1, event.x + 1, event.y + 1)
        for _, o in ipairs(hits or {}) do
            if o.bodyType == "dynamic" then
                drag = physics.newJoint("touch", o, event.x, event.y)
                break
            end
        end
    elseif event.phase == "moved" and drag then
        drag:setTarget(event.x, event.y)
    elseif (event.phase == "ended" or event.phase == "cancelled") and drag then
        drag:removeSelf()
        drag = nil
    end
    return true
end)

Runtime:addEventListener("key", function(event)
    if event.phase == "down" and event.keyName == "h" then
        hybrid = not hybrid
        physics.setDrawMode(hybrid and "hybrid" or "normal")
    end
end)
