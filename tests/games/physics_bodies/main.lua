-- Bodies and fixtures from every kind of description, the body keys, and the
-- inputs Box2D would divide by or assert on, refused with a message.
local physics = require "physics"
physics.start()
physics.setGravity(0, 0)

local function check(name, ok, detail)
    print("T: " .. (ok and "ok " or "FAIL ") .. name .. (ok and "" or (" " .. tostring(detail))))
end
local function near(a, b, eps) return type(a) == "number" and math.abs(a - b) <= (eps or 1e-3) end
-- The x where a ray from the left along y first meets obj.
local function hitX(obj, y, x0)
    local hits = physics.rayCast(x0 or -1000, y, 2000, y, "sorted")
    for _, h in ipairs(hits or {}) do
        if h.object == obj then return h.position.x end
    end
end

-- The default box of a 60 x 30 rectangle: 2 x 1 metres, density 0.01.
local r = display.newRect(160, 40, 60, 30)
check("addBody default", physics.addBody(r) == true)
check("default box mass", near(r.mass, 0.02, 1e-5), r.mass)
check("default box extent", near(hitX(r, 40), 130, 0.5), hitX(r, 40))
check("second addBody", physics.addBody(r) == false)

local s = display.newRect(40, 100, 20, 20)
physics.addBody(s, "static", { density = 2 })
check("static type", s.bodyType == "static" and s.mass == 0)

-- A "shape" of two points: message, body without fixtures, still true.
local two = display.newRect(100, 100, 10, 10)
check("two-point shape still adds", physics.addBody(two, { shape = { 0, 0, 10, 0 } }) == true)
check("no fixture, no hit", hitX(two, 100) == nil)
local line5 = display.newRect(100, 130, 10, 10)
physics.addBody(line5, { shape = { 0, 0, 1, 0, 2, 0, 3, 0, 4, 0 } })

-- A negative radius becomes 0.0625 metres (1.875 pixels).
local c = display.newCircle(200, 100, 10)
physics.addBody(c, { radius = -5 })
check("negative radius", near(hitX(c, 100), 200 - 1.875, 0.05), hitX(c, 100))

-- A line becomes a static open chain even when "dynamic" is asked for.
local l = display.newLine(0, 200, 100, 200)
physics.addBody(l, "dynamic", { density = 1 })
check("line is static", l.bodyType == "static")

-- Kinematic: element 1 a rotated box 1 m right of the origin, element 2 a circle.
local k = display.newRect(100, 300, 10, 10)
physics.addBody(k, "kinematic", { box = { halfWidth = 15, halfHeight = 15, x = 30, y = 0, angle = 45 } },
    { radius = 10 })
check("kinematic", k.bodyType == "kinematic")
check("rotated box corner", near(hitX(k, 295, 110), 130 - 15 * math.sqrt(2) + 5, 0.5), hitX(k, 295, 110))
check("circle at the anchor", near(hitX(k, 300), 90, 0.5), hitX(k, 300))

-- Chains: two points cannot close; without the flag they make an open chain.
local ch = display.newRect(0, 400, 10, 10)
physics.addBody(ch, "static", { chain = { 0, 0, 50, 0 }, connectFirstAndLastChainVertex = true })
local ch2 = display.newRect(0, 420, 10, 10)
physics.addBody(ch2, "static", { chain = { 0, 0, 50, 0 } })
check("open chain hit from below", hitX(ch2, 420, 20) == nil and physics.rayCast(25, 440, 25, 400) ~= nil)

-- Outlines: a convex hexagon and an L cut in two; a figure eight is invalid.
local img = display.newRect(250, 400, 40, 40)
local square = { 0, 0, 40, 0, 40, 40, 0, 40 }
check("outline of a square", physics.addBody(img, { outline = square }) and near(hitX(img, 400), 230, 0.5),
      hitX(img, 400))
local eight = display.newRect(250, 450, 40, 40)
physics.addBody(eight, { outline = { 0, 0, 40, 40, 40, 0, 0, 40 } })

-- Body keys.
local b = display.newRect(160, 240, 20, 20)
physics.addBody(b, { density = 1 })
check("isSensor reads nil", b.isSensor == nil)
b.isSensor = true
check("isSensor assigned", rawget(b, "isSensor") == nil)
b.bodyType = "bouncy"
check("unknown type is dynamic", b.bodyType == "dynamic")
b.bodyType = 5
check("a number changes nothing", b.bodyType == "dynamic")
b.angularVelocity = 90
check("angularVelocity", near(b.angularVelocity, 90, 1e-3), b.angularVelocity)
s.angularVelocity = 90
check("static angularVelocity", s.angularVelocity == 0)
b.angularVelocity = 0
b:setLinearVelocity(30, 0)
local vx, vy = b:getLinearVelocity()
check("linear velocity", near(vx, 30) and near(vy, 0), vx)
local wx, wy = b:getLinearVelocityFromWorldPoint(160, 240)
check("velocity at a world point in metres", near(wx, 1) and near(wy, 0), wx)
b.isAwake = false
vx = b:getLinearVelocity()
check("isAwake false stops", vx == 0 and b.isAwake == false)
b:applyAngularImpulse(1)
check("angular impulse acts at once", b.angularVelocity > 0 and b.isAwake)
for _, key in ipairs({ "isBullet", "isSleepingAllowed", "isFixedRotation" }) do
    local before = b[key]
    b[key] = not before
    check(key, b[key] == not before)
end
b.linearDamping, b.angularDamping, b.gravityScale = 0.5, 0.25, 2
check("damping and gravity scale", b.linearDamping == 0.5 and b.angularDamping == 0.25 and b.gravityScale == 2)
check("functions are shared", b.applyForce == r.applyForce and type(b.getInertia) == "function")
check("_properties lists the body keys", r._properties:find('"bodyType"') ~= nil)
check("removeBody", physics.removeBody(b) == true and b.isAwake == nil)
b.isAwake = true
check("plain field after removal", rawget(b, "isAwake") == true)

-- Refused inputs: nothing aborts, nothing becomes NaN.
local z = display.newRect(10, 10, 0, 10)
physics.addBody(z)
local g = display.newGroup()
physics.addBody(g)
physics.addBody(display.newRect(10, 10, 10, 10), { box = { halfWidth = 0, halfHeight = 5 } })
local big = display.newRect(300, 200, 10, 10)
physics.addBody(big, { shape = { 0, -10, 7, -7, 10, 0, 7, 7, 0, 10, -7, 7, -10, 0, -7, -7, -9, -3, -9, 3 } })
check("shape of 10 points uses 8", big.mass > 0)
physics.addBody(display.newRect(10, 10, 10, 10), "static", { chain = { 0, 0, 10, 0, 10, 0, 20, 0 } })
physics.addBody(display.newLine(0, 0, 10, 0, 10.05, 0, 20, 5), {})
physics.addBody(display.newRect(10, 10, 0, 0), { outline = square })
check("zero-length ray", physics.rayCast(5, 5, 5, 5) == nil)
local victim = display.newRect(10, 10, 10, 10)
local ok = pcall(physics.addBody, victim, { density = 1 }, 7)
check("a bad description raises first and creates nothing", not ok and victim.bodyType == nil)
check("the object can still become a body", physics.addBody(victim) == true)
