-- Bodies of objects on no stage (inside a snapshot's group, which belongs to
-- no stage): the body falls and lands like any other, but moves nothing and
-- reports no collision; an object on the stage beside it does both. Removing
-- the snapshot destroys the object, and its body goes at the next step.
local physics = require("physics")
physics.start()

local ground = display.newRect(160, 300, 320, 20)
physics.addBody(ground, "static", { bounce = 0 })

local snap = display.newSnapshot(100, 100)
snap.x, snap.y = 60, 60
local hidden = display.newRect(40, 0, 20, 20)
snap.group:insert(hidden)
physics.addBody(hidden, { bounce = 0 })

local seen = display.newRect(200, 0, 20, 20)
physics.addBody(seen, { bounce = 0 })

local reports = {}
local function note(name)
    return function(event)
        if event.phase == "began" then
            reports[#reports + 1] = name
        end
    end
end
hidden:addEventListener("collision", note("hidden"))
seen:addEventListener("collision", note("seen"))
Runtime:addEventListener("collision", function(event)
    if event.object1 == hidden or event.object2 == hidden then
        reports[#reports + 1] = "Runtime saw hidden"
    end
end)

local frame = 0
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame == 10 then
        local _, vy = hidden:getLinearVelocity()
        print(string.format("T: falling: object at %g,%g, body moving %s", hidden.x, hidden.y, tostring(vy > 50)))
    elseif frame == 80 then
        local _, vy = hidden:getLinearVelocity()
        local _, seenVy = seen:getLinearVelocity()
        print(string.format("T: landed: object at %g,%g, body resting %s, seen resting %s, seen at %d",
            hidden.x, hidden.y, tostring(math.abs(vy) < 1), tostring(math.abs(seenVy) < 1), math.floor(seen.y + 0.5)))
        print("T: collisions " .. table.concat(reports, " "))
        snap:removeSelf()
        snap = nil
        hidden = nil
        collectgarbage()
    elseif frame == 82 then
        -- The world steps on without the destroyed object's body.
        print("T: after removal, seen at " .. math.floor(seen.y + 0.5))
    end
end)
