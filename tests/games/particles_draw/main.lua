-- Particles drawn as coloured squares from a white texture, all in one draw
-- call; PARTICLE_DRAW_MODE "debug" shows white discs instead.
local physics = require "physics"
display.setDefault("background", 0, 0, 0)
physics.start()
physics.setGravity(0, 0)
physics.setDrawMode(os.getenv("PARTICLE_DRAW_MODE") or "normal")
display.enableStatistics(true)

local ps = physics.newParticleSystem({ filename = "white.png", radius = 3, imageRadius = 5 })
ps:createParticle({ x = 20, y = 20, color = { 1, 0, 0 } })
ps:createParticle({ x = 50, y = 20, color = { 0, 1, 0 } })
ps:createParticle({ x = 80, y = 20, color = { 0, 0, 1 } })
ps:createParticle({ x = 20, y = 50, color = { 1, 1, 1, 0.5 } })
-- The object's place moves its drawing.
local moved = physics.newParticleSystem({ filename = "white.png", radius = 3, imageRadius = 5 })
moved.x = 50
moved:createParticle({ x = 20, y = 80, color = { 1, 1, 0 } })

local function statistics()
    local t = {}
    display.getStatistics(t)
    return t
end
local calls, triangles
local frame = 0
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame == 2 then
        calls, triangles = statistics().drawCallCount, statistics().triangleCount
        -- Many more particles, out of sight: still one draw call for both systems.
        ps:createGroup({ x = -200, y = 50, halfWidth = 60, halfHeight = 60 })
    elseif frame == 3 and (os.getenv("PARTICLE_DRAW_MODE") or "normal") == "normal" then
        print("T: particles " .. (ps.particleCount > 400 and "many" or "few"))
        local now = statistics()
        print("T: draw calls " .. calls .. ", the same with " .. (now.triangleCount - triangles) / 2 .. " more particles: "
              .. tostring(now.drawCallCount == calls))
    elseif frame == 3 then
        -- The debug picture's discs: one batch of fills, one of outlines.
        print("T: debug draw calls " .. calls .. ", the same with " .. (ps.particleCount - 4) .. " more particles: "
              .. tostring(statistics().drawCallCount == calls))
    end
end)
