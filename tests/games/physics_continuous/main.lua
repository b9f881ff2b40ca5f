-- Continuous collision: fast boxes stop on thin static and kinematic bodies
-- while bodies and contacts come and go, and the same scene gives the same
-- result to the last bit whether or not one (far away, untouched) body is a
-- bullet, which makes every contact a candidate for a time of impact; boxes
-- that hit the floor become bullets inside the step (and stop being bullets
-- each frame).
local physics = require "physics"

local function check(name, ok, detail)
    print("T: " .. (ok and "ok " or "FAIL ") .. name .. (ok and "" or (" " .. tostring(detail))))
end

local FRAMES = 90
local objects, boxes, stacked, floor, platform, shelf, prop, far
local frame = 0

local function build(bullet)
    physics.start()
    objects, boxes, stacked = {}, {}, {}
    local function add(o, ...)
        physics.addBody(o, ...)
        objects[#objects + 1] = o
        return o
    end
    floor = add(display.newRect(160, 460, 320, 2), "static")
    add(display.newRect(1, 240, 2, 480), "static")
    add(display.newRect(319, 240, 2, 480), "static")
    platform = add(display.newRect(110, 320, 120, 2), "kinematic")
    platform:setLinearVelocity(30, 0)
    shelf = add(display.newRect(250, 200, 100, 2), "static")
    prop = add(display.newRect(60, 420, 30, 4), "static")
    for i = 0, 179 do
        local box = add(display.newRect(12 + (i % 30) * 10, 20 + math.floor(i / 30) * 10, 5, 5),
                        { density = 1, friction = 0.3, bounce = 0.2 })
        box:setLinearVelocity(0, 1500 + (i % 7) * 200)
        box.angularVelocity = (i % 5) * 90
        boxes[#boxes + 1] = box
    end
    -- Stacked pairs of boxes falling fast onto the floor.
    for i = 0, 9 do
        for j = 0, 1 do
            local box = add(display.newRect(20 + i * 30, 380 - j * 8, 8, 8), { density = 1, friction = 0.5 })
            box:setLinearVelocity(0, 2400)
            stacked[box] = true
        end
    end
    far = add(display.newRect(-5000, -5000, 5, 5), { density = 1 })
    far.gravityScale = 0
    far.isBullet = bullet
    frame = 0
end

local function state()
    local out = {}
    for i, o in ipairs(objects) do
        if o.removeSelf then
            local vx, vy = o:getLinearVelocity()
            out[#out + 1] = string.format("%d %.9g %.9g %.9g %.9g %.9g", i, o.x, o.y, o.rotation, vx, vy)
        end
    end
    return table.concat(out, "\n")
end

Runtime:addEventListener("collision", function(event)
    if event.phase == "began" and (event.object1 == floor or event.object2 == floor) then
        local other = event.object1 == floor and event.object2 or event.object1
        if stacked[other] then other.isBullet = true end
    end
end)

local results = {}
build(false)
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    for box in pairs(stacked) do box.isBullet = false end
    if frame == 30 then
        -- Its contacts go while boxes rest on it.
        display.remove(shelf)
        objects[5] = {}
    elseif frame == 40 then
        -- A type change replaces the body's contacts.
        prop.bodyType = "dynamic"
    elseif frame == 50 then
        platform:setLinearVelocity(-40, -20)
    elseif frame == FRAMES then
        results[#results + 1] = state()
        if #results == 1 then
            local below, onPlatform = 0, 0
            for _, b in ipairs(boxes) do
                if b.y > floor.y then below = below + 1 end
                if b.y < platform.y and math.abs(b.x - platform.x) < 60 and b.y > platform.y - 40 then
                    onPlatform = onPlatform + 1
                end
            end
            check("no fast box passes the thin static floor", below == 0, below)
            check("fast boxes stop on the thin kinematic platform", onPlatform > 0, onPlatform)
            for _, o in ipairs(objects) do display.remove(o) end
            physics.stop()
            build(true)
        else
            check("the same with a bullet in the world", results[1] == results[2])
            os.exit(0)
        end
    end
end)
