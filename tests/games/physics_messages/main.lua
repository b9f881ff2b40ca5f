-- Every message of the physics library from one table of calls: before the
-- world exists, with bad arguments, and with unsupported keys and units.
local physics = require "physics"
print("T: engineVersion " .. physics.engineVersion)
local n = 0
for _ in pairs(physics) do n = n + 1 end
print("T: fields " .. n)

local function show(name, ...)
    local results = { ... }
    local text = {}
    for i = 1, select("#", ...) do text[#text + 1] = tostring(results[i]) end
    print("T: " .. name .. " -> " .. (#text > 0 and table.concat(text, " ") or "(nothing)"))
end

local rect = display.newRect(0, 0, 10, 10)
local before = {
    { "pause", function() return physics.pause() end },
    { "stop", function() return physics.stop() end },
    { "setGravity", function() return physics.setGravity(0, 1) end },
    { "getGravity", function() return physics.getGravity() end },
    { "rayCast", function() return physics.rayCast(0, 0, 10, 10) end },
    { "queryRegion", function() return physics.queryRegion(0, 0, 10, 10) end },
    { "setContinuous", function() return physics.setContinuous(true) end },
    { "setMKS", function() return physics.setMKS("timeToSleep", 1) end },
    { "addBody", function() return physics.addBody(rect) end },
    { "removeBody", function() return physics.removeBody(rect) end },
    { "newJoint", function() return physics.newJoint("pivot", rect, rect) end },
    { "newParticleSystem", function() return physics.newParticleSystem({}) end },
}
for _, c in ipairs(before) do show("before " .. c[1], c[2]()) end

physics.start()
local calls = {
    { "setGravity x", function() return physics.setGravity("x", 1) end },
    { "setReport", function() return physics.setReportCollisionsInContentCoordinates(1) end },
    { "reflectRay", function() return physics.reflectRay(0, 0, 5) end },
    { "queryRegion", function() return physics.queryRegion(0, 0, 10) end },
    { "setAverage", function() return physics.setAverageCollisionPositions("yes") end },
    { "setScale", function() return physics.setScale("big") end },
    { "setDrawMode", function() return physics.setDrawMode("wire") end },
    { "setVelocityIterations", function() return physics.setVelocityIterations() end },
    { "setPositionIterations", function() return physics.setPositionIterations({}) end },
    { "setMKS unknown", function() return physics.setMKS("gravity", 1) end },
    { "getMKS unknown", function() return physics.getMKS("gravity") end },
    { "toMKS unknown", function() return physics.toMKS("mass", 7) end },
    { "fromMKS unknown", function() return physics.fromMKS("mass", 7) end },
    { "setTimeStep", function() return physics.setTimeStep("1") end },
    { "setTimeScale", function() return physics.setTimeScale(nil) end },
    { "removeBody plain", function() return physics.removeBody(rect) end },
    { "newJoint spring", function()
        local a, b = display.newRect(0, 0, 5, 5), display.newRect(20, 0, 5, 5)
        physics.addBody(a); physics.addBody(b)
        return physics.newJoint("spring", a, b)
    end },
    { "newJoint no body", function() return physics.newJoint("weld", rect, rect) end },
    { "newJoint same", function()
        local a = display.newRect(0, 0, 5, 5); physics.addBody(a)
        return physics.newJoint("weld", a, a)
    end },
    { "newJoint touch no body", function() return physics.newJoint("touch", rect, 1, 2) end },
    { "setContinuous nothing", function() return pcall(physics.setContinuous) end },
    { "setMKS no value", function() return pcall(physics.setMKS, "timeToSleep") end },
}
for _, c in ipairs(calls) do show(c[1], c[2]()) end

-- Conversions and settings that work.
show("toMKS LENGTH", physics.toMKS("LENGTH", 60))
show("toMKS angularVelocity", string.format("%.5f", physics.toMKS("angularVelocity", 180)))
show("fromMKS velocity", physics.fromMKS("velocity", 2))
show("setMKS maxSubSteps", physics.setMKS("maxSubSteps", 4))
show("getMKS maxSubSteps", physics.getMKS("maxSubSteps"))
show("setMKS velocityThreshold", physics.setMKS("velocityThreshold", 2), physics.getMKS("velocityThreshold"))
show("reflectRay", string.format("%.4f %.4f", physics.reflectRay(0, 0, { position = { x = 10, y = 10 }, normal = { x = 0, y = -1 } })))
physics.setReportCollisionsInContentCoordinates(true)
physics.setAverageCollisionPositions(true)
physics.setDebugErrorsEnabled(1)
show("flags", physics.getReportCollisionsInContentCoordinates(), physics.getAverageCollisionPositions(),
     physics.getDebugErrorsEnabled())
