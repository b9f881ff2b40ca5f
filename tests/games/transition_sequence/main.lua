-- Sequences, the shorthands and dissolve (frames every 33 ms).
local function log(...)
    print("T: " .. string.format(...))
end
local frame = 0
Runtime:addEventListener("enterFrame", function(event)
    frame = event.frame
end)

-- A (100 ms), B (200 ms) after it, C (300 ms) with B, D (66 ms, delay 33)
-- after C: delays 0, 100, 100 and 33 + 100 + 200 = 333.
local runner = display.newRect(0, 0, 10, 10)
local function step(name, params)
    params.onStart = function() log("%s starts at %d", name, frame) end
    params.onComplete = function() log("%s ends at %d", name, frame) end
    return params
end
local steps = {
    step("A", { x = 100, time = 100 }),
    step("B", { y = 100, time = 200 }),
    step("C", { alpha = 0.5, time = 300, mode = "withPrevious" }),
    step("D", { rotation = 90, time = 66, delay = 33 }),
}
transition.newSequence(runner, { name = "walk", transitions = steps })
local delays = {}
for i, s in ipairs(steps) do
    delays[i] = s.delay
end
log("delays %s", table.concat(delays, " "))
transition.runSequence("walk")

-- Shorthands from x=10, y=20, scale 1, alpha 1, each over 99 ms.
local shorthands = {
    { "moveTo", { x = 50, y = 60, alpha = 0.6 } },
    { "moveBy", { x = 5, y = -5 } },
    { "moveBy", { x = 7 } },
    { "scaleTo", { xScale = 2, yScale = 3, x = 0 } },
    { "scaleBy", { xScale = 1, yScale = -0.5 } },
    { "fadeOut", { y = 0 } },
    { "fadeIn", {} },
}
local shapes = {}
for i, case in ipairs(shorthands) do
    local object = display.newRect(10, 20, 10, 10)
    if case[1] == "fadeIn" then
        object.alpha = 0
    end
    case[2].time = 99
    case[2].tag = "short"
    shapes[i] = object
    transition[case[1]](object, case[2])
end
local defaulted = display.newRect(10, 20, 10, 10)
transition.moveTo(defaulted, { x = 0 })            -- 500 ms by default
transition.fadeOut(display.newRect(0, 0, 1, 1))   -- no params at all
log("no target: %s", tostring(transition.moveTo(nil, { x = 1 })))

-- Blink: alpha to 0 and back every 100 ms (half the given time), forever.
local blinking = display.newRect(0, 0, 10, 10)
local blink = transition.blink(blinking, { time = 200 })
log("blink iterations %d time %d", blink.iterations, blink._duration)

-- Dissolve: src fades out and hides, dst shows and fades in.
local src = display.newRect(0, 0, 10, 10)
src.alpha = 0.5
local dst = display.newRect(0, 0, 10, 10)
dst.isVisible = false
log("dissolve returns %d values", select("#", transition.dissolve(src, dst, 99, 33)))

Runtime:addEventListener("lateUpdate", function(event)
    if event.frame == 1 then
        log("dissolve at 1: src alpha %.2f visible %s, dst alpha %.2f visible %s", src.alpha, tostring(src.isVisible),
            dst.alpha, tostring(dst.isVisible))
    elseif event.frame == 4 then
        for i, case in ipairs(shorthands) do
            local o = shapes[i]
            log("%s: x=%g y=%g xScale=%g yScale=%g alpha=%.2f", case[1], o.x, o.y, o.xScale, o.yScale, o.alpha)
        end
        log("dissolve at 4: src alpha %.2f visible %s, dst alpha %.2f visible %s", src.alpha, tostring(src.isVisible),
            dst.alpha, tostring(dst.isVisible))
        log("blink at 4: %.2f", blinking.alpha)
        log("moveTo by default at 4: x=%g", defaulted.x)
    elseif event.frame == 15 then
        log("moveTo by default at 15: x=%g", defaulted.x)
    elseif event.frame == 20 then
        log("runner: x=%g y=%g alpha=%.2f rotation=%g", runner.x, runner.y, runner.alpha, runner.rotation)
        log("blink at 20: %.2f (time 660, 60 ms into a cycle)", blinking.alpha)
    end
end)
