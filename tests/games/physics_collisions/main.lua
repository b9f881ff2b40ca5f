-- Collision dispatch and fields, the contact object, the lock inside
-- listeners, and queries.
local physics = require "physics"
physics.start()

local function check(name, ok, detail)
    print("T: " .. (ok and "ok " or "FAIL ") .. name .. (ok and "" or (" " .. tostring(detail))))
end

local ground = display.newRect(160, 400, 320, 20)
physics.addBody(ground, "static", { friction = 0.5 }, { box = { halfWidth = 10, halfHeight = 10, x = 0, y = -100 } })
local box = display.newRect(60, 340, 40, 40)
physics.addBody(box, { density = 1, bounce = 0 })
-- A ball that passes through the ground: its preCollision disables the contact.
local ball = display.newCircle(260, 340, 10)
physics.addBody(ball, { radius = 10, density = 1 })

local kept
local seen = {}
box:addEventListener("collision", function(event)
    if event.phase == "began" and not seen.box then
        seen.box = true
        check("object listener fields", event.other == ground and event.selfElement == 1 and event.otherElement == 1
              and event.object1 == nil, tostring(event.selfElement))
        check("contact is live", event.contact.isTouching == true)
        kept = event.contact
        check("stop is refused in a listener", physics.stop() == false)
        check("addBody is refused in a listener", physics.addBody(display.newRect(0, 0, 5, 5)) == false)
        box.isBodyActive = false
        check("isBodyActive unchanged", box.isBodyActive == true)
        check("queries run while locked", physics.queryRegion(0, 0, 320, 480) ~= nil)
    end
end)
Runtime:addEventListener("collision", function(event)
    if event.phase == "began" and event.object1 == ball or event.object2 == ball then
        seen.runtimeBall = true
    end
    if event.phase == "began" and not seen.runtime and (event.object1 == box or event.object2 == box) then
        seen.runtime = true
    end
end)
ball:addEventListener("preCollision", function(event)
    event.contact.isEnabled = false
    seen.pre = true
end)
ball:addEventListener("collision", function(event)
    return true
end)
-- Where the resting box touches the ground, as each flag setting reports it.
local position = {}
box:addEventListener("preCollision", function(event)
    if event.other == ground then
        position.x, position.y = event.x, event.y
    end
end)
local post = 0
box:addEventListener("postCollision", function(event)
    if event.force > 0 then post = post + 1 end
    if event.force < 0 or event.friction < 0 then seen.negative = true end
end)

local frame = 0
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame == 40 then
        check("box saw its collision", seen.box)
        check("an unhandled event reaches the Runtime", seen.runtime)
        check("postCollision force is not negative", not seen.negative)
        check("a handling object keeps it from Runtime too", not seen.runtimeBall)
        check("a kept contact reads nil", kept and kept.isTouching == nil)
        kept.friction = 3
        check("box rests on the ground", math.abs(box.y - 370) < 1, box.y)
        check("preCollision seen", seen.pre)
        check("the ball passed through", ball.y > 420, ball.y)
        check("postCollision with force", post > 0)
        -- Queries over the ground's two fixtures list it twice.
        local found = physics.queryRegion(140, 290, 180, 395)
        local n = 0
        for _, o in ipairs(found or {}) do if o == ground then n = n + 1 end end
        check("queryRegion lists an object per fixture", n == 2, n)
        check("queryRegion over nothing", physics.queryRegion(0, 0, 10, 10) == nil)
        local hits = physics.rayCast(0, 290, 320, 290, "unsorted")
        check("unsorted ray", hits and #hits == 1 and hits[1].object == ground, hits and #hits)
        local closest = physics.rayCast(320, 350, 0, 350)
        check("closest ray", closest and #closest == 1 and closest[1].object == box and
              math.abs(closest[1].position.x - 80) < 0.5 and closest[1].normal.x > 0.99, closest and closest[1].position.x)
        local any = physics.rayCast(0, 350, 320, 350, "any")
        check("any ray", any and #any == 1)
        check("a ray that misses", physics.rayCast(0, 0, 320, 0) == nil)
        local sorted = physics.rayCast(320, 350, 0, 350, "sorted")
        check("sorted ray: nearer first", sorted and #sorted == 1 and sorted[1].fraction > 0, sorted and #sorted)
        local down = physics.rayCast(60, 0, 60, 480, "sorted")
        check("sorted ray across two bodies", down and #down == 2 and down[1].object == box and
              down[2].object == ground and down[1].fraction < down[2].fraction, down and #down)
        physics.setReportCollisionsInContentCoordinates(true)
        -- An awake box keeps being solved against the ground.
        box.isSleepingAllowed = false
    elseif frame == 41 then
        check("first contact point in content coordinates",
              (math.abs(position.x - 40) < 1 or math.abs(position.x - 80) < 1) and math.abs(position.y - 390) < 1,
              position.x .. "," .. position.y)
        physics.setAverageCollisionPositions(true)
    elseif frame == 42 then
        check("averaged contact points", math.abs(position.x - 60) < 1 and math.abs(position.y - 390) < 1,
              position.x .. "," .. position.y)
        physics.setReportCollisionsInContentCoordinates(false)
    elseif frame == 43 then
        check("local manifold points are not content coordinates", math.abs(position.y - 390) > 10,
              position.x .. "," .. position.y)
    end
end)
