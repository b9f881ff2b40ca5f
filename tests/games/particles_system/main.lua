-- The particle-system object: creation and its defaults, the keys, the
-- methods and their messages, and the refused values.
local physics = require "physics"

local function check(name, ok, detail)
    print("T: " .. (ok and "ok " or "FAIL ") .. name .. (ok and "" or (" " .. tostring(detail))))
end
local function near(a, b, e) return type(a) == "number" and math.abs(a - b) <= (e or 1e-4) end

-- Before physics.start(): the guard's message, no object.
check("guard before start", physics.newParticleSystem({ filename = "white.png" }) == nil)
physics.start()
physics.setGravity(0, 0)

-- Only a file name: radius 1 metre, 30 pixels at the default scale.
local plain = physics.newParticleSystem({ filename = "white.png" })
check("default radius", near(plain.particleRadius, 30, 1e-3), plain.particleRadius)
check("default image radius", plain.imageRadius == 30, plain.imageRadius)
check("inserted into the stage", plain.parent == display.getCurrentStage())
check("defaults", plain.particleDensity == 1 and plain.particleDamping == 1 and plain.particleGravityScale == 1
      and plain.particleMaxCount == 0 and plain.particleDestructionByAge == true and plain.particlePaused == false
      and plain.particleStrictContactCheck == false and plain.particleCount == 0)
-- particleMass = density * (0.75 * diameter)^2
check("particle mass", near(plain.particleMass, (0.75 * 2) ^ 2), plain.particleMass)
plain:removeSelf()

-- radius 6 at scale 30 is 0.2 metres, and the image radius follows.
local ps = physics.newParticleSystem({ filename = "white.png", radius = 6, lifetimeGranularity = 0 })
check("radius in pixels", near(ps.particleRadius, 6, 1e-4), ps.particleRadius)
check("image radius follows", near(ps.imageRadius, 6, 1e-4), ps.imageRadius)

-- The red particle at (100, 50).
ps:createParticle({ x = 100, y = 50, flags = { "water", "colorMixing" }, color = { 1, 0, 0 } })
check("one particle", ps.particleCount == 1, ps.particleCount)
local found = ps:queryRegion(99, 49, 101, 51)
check("at (100, 50)", found and #found == 1 and near(found[1].x, 100, 1e-3) and near(found[1].y, 50, 1e-3))

-- Keys: written and read back; the swallowed ones change nothing.
ps.particleRadius = 10
check("radius 10 reads back", near(ps.particleRadius, 10, 1e-4), ps.particleRadius)
local m10 = ps.particleMass
ps.particleRadius = 20
check("mass grows with the square of the radius", near(ps.particleMass / m10, 4, 1e-3))
ps.particleRadius = 6
ps.particleDensity = 2
ps.particleDamping = 0.5
ps.particleStrictContactCheck = true
ps.particleMaxCount = 500.7
ps.particleGravityScale = 0.25
ps.particleDestructionByAge = false
ps.particlePaused = true
ps.imageRadius = 8
check("written keys", ps.particleDensity == 2 and ps.particleDamping == 0.5 and ps.particleStrictContactCheck
      and ps.particleMaxCount == 500 and ps.particleGravityScale == 0.25 and ps.particleDestructionByAge == false
      and ps.particlePaused == true and ps.imageRadius == 8)
ps.particlePaused = false
ps.particleDestructionByAge = true
local mass = ps.particleMass
ps.particleCount = 99
ps.particleMass = 3
ps.createGroup = 5
check("swallowed keys", ps.particleCount == 1 and ps.particleMass == mass and type(ps.createGroup) == "function")
check("rawset nothing", rawget(ps, "particleCount") == nil and rawget(ps, "createGroup") == nil)
check("_properties lists the keys", ps._properties:find('"particleCount":') ~= nil, ps._properties)

-- Groups: a disc of radius 30 pixels (1 metre); with an angle a zero-size box.
ps.particleDensity = 1
ps:createGroup({ x = 160, y = 240, radius = 30, color = { 0, 0, 1 } })
local disc = ps.particleCount - 1
check("disc group", disc > 20 and disc < 60, disc)
ps:createGroup({ x = 160, y = 400, radius = 30, angle = 30 })
check("angle makes a zero-size box: one lattice point", ps.particleCount == disc + 2, ps.particleCount)
check("which a point-sized box destroys", ps:destroyParticles({ x = 160, y = 400, halfWidth = 0 }) == 1)

-- destroyParticles: a circle of radius 50 at (160, 240) takes the disc; no shape, nothing.
check("no shape destroys nothing", ps:destroyParticles({ x = 160, y = 240 }) == 0)
local n = ps:destroyParticles({ x = 160, y = 240, radius = 50 })
check("destroyParticles counts", n == disc and ps.particleCount == 1, n)
check("a box destroys too", ps:destroyParticles({ x = 100, y = 50, halfWidth = 5, halfHeight = 5 }) == 1
      and ps.particleCount == 0)

-- rayCast.
for i, x in ipairs({ 200, 100, 150 }) do
    ps:createParticle({ x = x, y = 300 })
end
check("ray missing every particle", ps:rayCast(0, 0, 300, 0) == nil)
check("zero-length ray", ps:rayCast(100, 300, 100, 300) == nil)
local hits = ps:rayCast(0, 300, 300, 300, "sorted")
check("sorted hits, nearest first", hits and #hits == 3 and near(hits[1].x, 94, 1e-3) and near(hits[2].x, 144, 1e-3)
      and near(hits[3].x, 194, 1e-3) and hits[1].normalX < -0.99 and hits[1].fraction < hits[2].fraction)
local closest = ps:rayCast(300, 300, 0, 300)
check("closest", closest and #closest == 1 and near(closest[1].x, 206, 1e-3), closest and closest[1].x)
check("any gives one", #ps:rayCast(0, 300, 300, 300, "any") == 1)
check("unsorted gives all", #ps:rayCast(0, 300, 300, 300, "unsorted") == 3)
check("rayCast message", ps:rayCast(0, 300, 300) == nil)

-- queryRegion with hitProperties holding only deltaX 10.
local moved = ps:queryRegion(90, 290, 160, 310, { deltaX = 10 })
check("queryRegion moves and reports", moved and #moved == 2 and near(moved[1].x, 110, 1e-3) and near(moved[2].x, 160, 1e-3))
check("moved for good", #ps:queryRegion(105, 290, 115, 310) == 1)
local v = ps:queryRegion(0, 0, 320, 480, { velocityX = 30, deltaVelocityY = 60 })
check("queryRegion everything", #v == 3, #v)
check("empty region", ps:queryRegion(0, 0, 10, 10) == nil)
check("queryRegion message", ps:queryRegion(0, 0, "a", 10) == nil)

-- A method called on another object raises the argument error.
check("method on another object", not pcall(ps.createParticle, display.newRect(0, 0, 5, 5), {}))

-- The missing texture, and a missing file name.
local ok, err = pcall(physics.newParticleSystem, { filename = "missing.png" })
check("missing texture raises", not ok and err:find("CAN'T find texture name: missing.png", 1, true) ~= nil, err)
ok, err = pcall(physics.newParticleSystem, { radius = 4 })
check("no filename raises", not ok and err:find("filename", 1, true) ~= nil, err)

-- The object is never hit (a touch on a particle goes past it) and never
-- culled (far off the screen it still draws).
local target = physics.newParticleSystem({ filename = "white.png", radius = 20 })
target:createParticle({ x = 0, y = 0 })
target:addEventListener("touch", function() check("touch reached the particles", false) return true end)
Runtime:addEventListener("touch", function(event)
    if event.phase == "began" then
        check("a touch on a particle goes past the object", true)
    end
end)
check("bounds are a unit square", near(target.contentBounds.xMax - target.contentBounds.xMin, 1, 1e-3))
