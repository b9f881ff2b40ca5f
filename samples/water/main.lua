-- Water: a tank that a tap fills, red and blue water mixing, a floating box
-- and a jelly. Touch to pour water where you touch; press "d" (or tap the
-- top-left corner) to toggle the debug drawing of the world.
local physics = require "physics"
physics.start()
display.setDefault("background", 0.1, 0.12, 0.16)

local W, H = display.contentWidth, display.contentHeight

-- The tank: a floor and two walls.
local function wall(x, y, w, h)
    local r = display.newRect(x, y, w, h)
    r:setFillColor(0.5, 0.55, 0.6)
    physics.addBody(r, "static", { friction = 0.2 })
end
wall(W / 2, H - 10, W - 20, 20)
wall(15, H / 2 + 40, 10, H - 100)
wall(W - 15, H / 2 + 40, 10, H - 100)

-- The tap.
local tap = display.newRect(40, 230, 50, 12)
tap:setFillColor(0.7, 0.7, 0.75)

local water = physics.newParticleSystem({ filename = "particle.png", radius = 4, imageRadius = 6, maxCount = 2500 })

-- Red and blue water side by side; where they meet their colours mix.
local mixing = { "water", "colorMixing" }
water:createGroup({ x = 90, y = H - 70, halfWidth = 60, halfHeight = 40, flags = mixing, color = { 1, 0.15, 0.1 } })
water:createGroup({ x = 230, y = H - 70, halfWidth = 60, halfHeight = 40, flags = mixing, color = { 0.1, 0.3, 1 } })

-- A jelly that keeps its shape.
water:createGroup({ x = 220, y = 160, halfWidth = 22, halfHeight = 22, flags = "elastic", color = { 0.3, 1, 0.4 } })

-- A box light enough to float.
local box = display.newRect(120, 220, 50, 34)
box:setFillColor(0.85, 0.6, 0.3)
physics.addBody(box, { density = 0.3, friction = 0.3 })

local pour
local function pourAt(x, y, vx)
    water:createParticle({ x = x, y = y, velocityX = vx, velocityY = 40, color = { 0.6, 0.8, 1 }, flags = mixing })
end

local debug = false
local function toggleDebug()
    debug = not debug
    physics.setDrawMode(debug and "debug" or "normal")
end

local frame = 0
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    -- The tap runs for the first seconds.
    if frame < 150 and frame % 2 == 0 then
        pourAt(62, 236, 60)
        pourAt(62, 230, 70)
    end
    if pour then
        pourAt(pour.x - 4, pour.y, 0)
        pourAt(pour.x + 4, pour.y, 0)
    end
    if frame == 30 then
        print("Water ready: " .. water.particleCount .. " particles")
    end
end)

Runtime:addEventListener("touch", function(event)
    if event.phase == "began" and event.x < 40 and event.y < 40 then
        toggleDebug()
        return true
    end
    if event.phase == "began" or event.phase == "moved" then
        pour = { x = event.x, y = event.y }
    else
        pour = nil
    end
    return true
end)

Runtime:addEventListener("key", function(event)
    if event.phase == "down" and event.keyName == "d" then
        toggleDebug()
    end
end)
