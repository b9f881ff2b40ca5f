-- Wheel joints: the axis is a direction (normalised, never scaled), so a
-- wheel hung from a fixed frame on a vertical spring sags by the analytic
-- g / (2 pi f)^2 and stays under its anchor.
local physics = require("physics")
physics.start()
local scale = 30 -- pixels per metre
local g = 9.8

-- One fixed frame and one wheel per spring frequency.
local wheels = {}
for i, f in ipairs({ 1, 4 }) do
    local x = 60 + (i - 1) * 120
    local frame = display.newRect(x, 100, 40, 10)
    physics.addBody(frame, "static")
    local wheel = display.newCircle(x, 140, 10)
    physics.addBody(wheel, { radius = 10, density = 1 })
    local joint = physics.newJoint("wheel", frame, wheel, x, 140, 0, 1)
    joint.springFrequency = f
    joint.springDampingRatio = 1
    wheels[i] = { f = f, x = x, wheel = wheel }
end

-- The axis as given, read back a unit vector.
local a, b = display.newRect(300, 20, 4, 4), display.newRect(300, 40, 4, 4)
physics.addBody(a, "static")
physics.addBody(b, { radius = 2 })
for _, given in ipairs({ { 1, 0 }, { 3, 4 } }) do
    local joint = physics.newJoint("wheel", a, b, 300, 40, given[1], given[2])
    print(string.format("T: axis (%g, %g) reads %.3g, %.3g", given[1], given[2], joint:getLocalAxisA()))
    joint:removeSelf()
end

Runtime:addEventListener("enterFrame", function(event)
    if event.frame == 180 then
        for _, w in ipairs(wheels) do
            local expected = g / (2 * math.pi * w.f) ^ 2 * scale
            local sag = w.wheel.y - 140
            print(string.format("T: %g Hz sags %.2f px (analytic %.2f): within 2%% %s, under its anchor %s", w.f, sag,
                expected, tostring(math.abs(sag - expected) <= 0.02 * expected),
                tostring(math.abs(w.wheel.x - w.x) < 0.01)))
        end
    end
end)
