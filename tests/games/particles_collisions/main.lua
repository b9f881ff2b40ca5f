-- "particleCollision": offered to the body's object, the particle system,
-- then Runtime; its fields; the world's lock inside the listener.
local physics = require "physics"
physics.start()

local function check(name, ok, detail)
    print("T: " .. (ok and "ok " or "FAIL ") .. name .. (ok and "" or (" " .. tostring(detail))))
end
local function near(a, b, e) return type(a) == "number" and math.abs(a - b) <= (e or 1e-3) end

local ground = display.newRect(64, 110, 128, 20)
physics.addBody(ground, "static")
local ps = physics.newParticleSystem({ filename = "white.png", radius = 3 })
-- Reports only for particles that ask for them.
ps:createParticle({ x = 64, y = 90, flags = { "water", "fixtureContactListener" }, color = { 0, 1, 0, 0.5 } })
ps:createParticle({ x = 20, y = 90 })

local order = {}
local stopAt
local began, ended = 0, 0
local function listener(name)
    return function(event)
        order[#order + 1] = name .. ":" .. event.phase
        if name == "ground" then
            if event.phase == "began" then
                began = began + 1
                check("began fields", event.object == ground and event.element == 1 and event.particleSystem == ps
                      and near(event.x, 64, 0.5) and event.y > 90 and event.y < 100 and near(event.normalX, 0)
                      and near(event.normalY, 1) and event.r == 0 and event.g == 1 and event.b == 0
                      and near(event.a, 127 / 255), event.x .. " " .. event.y)
                check("newParticleSystem is refused while locked",
                      physics.newParticleSystem({ filename = "white.png" }) == nil)
                check("methods work inside", ps:queryRegion(0, 0, 128, 128) ~= nil)
            else
                ended = ended + 1
                check("ended fields", event.object == ground and event.particleSystem == ps and event.normalX == nil
                      and event.g == 1)
            end
        end
        return stopAt == name
    end
end
ground:addEventListener("particleCollision", listener("ground"))
ps:addEventListener("particleCollision", listener("system"))
Runtime:addEventListener("particleCollision", listener("Runtime"))

local frame = 0
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame == 20 then
        check("began once, offered to all three in order", began == 1
              and table.concat(order, " ") == "ground:began system:began Runtime:began", table.concat(order, " "))
        order = {}
        stopAt = "ground"
        -- Thrown up: the contact ends.
        ps:queryRegion(0, 0, 128, 128, { velocityY = -600 })
    elseif frame == 26 then
        check("ended once, stopped by the object's listener", ended == 1 and table.concat(order, " ") == "ground:ended",
              table.concat(order, " "))
        order = {}
        stopAt = "system"
    elseif frame == 60 then
        check("began again, stopped by the system's listener", began == 2
              and table.concat(order, " ") == "ground:began system:began", table.concat(order, " "))
    end
end)
