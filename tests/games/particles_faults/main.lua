-- Refused values and the limits of fills and counts; a system that
-- physics.stop() freed.
local physics = require "physics"
physics.start()
physics.setGravity(0, 0)

local function check(name, ok, detail)
    print("T: " .. (ok and "ok " or "FAIL ") .. name .. (ok and "" or (" " .. tostring(detail))))
end
local function near(a, b, e) return type(a) == "number" and math.abs(a - b) <= (e or 1e-3) end

-- Radius and density of 0 or less keep the defaults, and later the last good value.
local ps = physics.newParticleSystem({ filename = "white.png", radius = 0, density = -2 })
check("radius 0 keeps the default", near(ps.particleRadius, 30) and ps.imageRadius == 30, ps.particleRadius)
check("density below 0 keeps the default", ps.particleDensity == 1, ps.particleDensity)
ps:removeSelf()
ps = physics.newParticleSystem({ filename = "white.png", radius = 3 })
ps.particleRadius = 0
ps.particleRadius = -4
ps.particleDensity = 0
check("refused writes keep the values", near(ps.particleRadius, 3) and ps.particleDensity == 1)

-- Strides: 0 or less is the layer's own spacing; a tiny one stops at the
-- maximum count, with a warning.
ps:createGroup({ x = 64, y = 64, halfWidth = 12, halfHeight = 12 })
local own = ps.particleCount
ps:createGroup({ x = 64, y = 64, halfWidth = 12, halfHeight = 12, stride = -3 })
check("negative stride is the own spacing", own > 20 and ps.particleCount == 2 * own, own .. " " .. ps.particleCount)
ps:destroyParticles({ x = 64, y = 64, halfWidth = 100, halfHeight = 100 })
ps.particleMaxCount = 300
ps:createGroup({ x = 64, y = 64, halfWidth = 500, halfHeight = 500, stride = 0.0001 })
check("a tiny stride stops at maxCount", ps.particleCount == 300, ps.particleCount)
ps:destroyParticles({ x = 64, y = 64, halfWidth = 10000, halfHeight = 10000 })
-- Without a maximum a fill stops at the ceiling.
ps.particleMaxCount = 0
ps:createGroup({ x = 64, y = 64, halfWidth = 500, halfHeight = 500, stride = 0.001 })
check("without one it stops at the ceiling", ps.particleCount == 100000, ps.particleCount)
ps:destroyParticles({ x = 64, y = 64, halfWidth = 10000, halfHeight = 10000 })

-- A maximum below the count keeps every particle and refuses new ones.
ps.particleMaxCount = 0
for i = 1, 10 do
    ps:createParticle({ x = i * 10, y = 20 })
end
ps.particleMaxCount = 5
ps:createParticle({ x = 5, y = 100 })
check("maximum below the count keeps them", ps.particleCount == 10 and ps.particleMaxCount == 5)
ps:destroyParticles({ x = 30, y = 20, halfWidth = 26, halfHeight = 5 })
check("down to 5", ps.particleCount == 5, ps.particleCount)
ps:createParticle({ x = 5, y = 100 })
check("at the maximum the oldest goes", ps.particleCount == 5 and ps:queryRegion(55, 15, 65, 25) == nil
      and ps:queryRegion(0, 95, 10, 105) ~= nil)
ps.particleDestructionByAge = false
ps:createParticle({ x = 5, y = 120 })
check("without destruction by age, refused", ps.particleCount == 5 and ps:queryRegion(0, 115, 10, 125) == nil)
ps.particleMaxCount = -1
check("negative maximum: no limit", ps.particleMaxCount == 0)
ps:createParticle({ x = 5, y = 120 })
check("so one more fits", ps.particleCount == 6)

-- physics.stop() frees the system; the object lives on and does nothing.
physics.stop()
check("count reads 0", ps.particleCount == 0 and ps.particleRadius == 0)
ps:createParticle({ x = 1, y = 1 })
ps:createGroup({ radius = 10 })
ps:applyForce(1, 1)
ps:applyLinearImpulse(1, 1)
ps.particleRadius = 5
ps.particleMaxCount = 3
check("methods do nothing", ps.particleCount == 0 and ps:destroyParticles({ radius = 100 }) == 0
      and ps:rayCast(0, 0, 100, 100) == nil and ps:queryRegion(0, 0, 100, 100) == nil)
check("still a display object", ps.x == 0 and ps.parent ~= nil)

local frame = 0
local stepped
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame == 2 then
        ps:removeSelf()
        physics.start()
        local again = physics.newParticleSystem({ filename = "white.png" })
        again:createParticle({ x = 10, y = 10 })
        check("a new world takes a new system", again.particleCount == 1)
        stepped = again
    elseif frame == 4 then
        check("it steps", stepped:queryRegion(0, 0, 20, 10.01) == nil and stepped.particleCount == 1)
    end
end)
