-- Tweens sampled after each frame's update (frames at 0, 33, 66 ... ms).
local function log(...)
    print("T: " .. string.format(...))
end
local frame = 0
local samples = {}
local function sample(frames, label, read)
    for _, f in ipairs(frames) do
        samples[f] = samples[f] or {}
        table.insert(samples[f], function()
            log("%s at %d: %s", label, f, read())
        end)
    end
end
-- The game's function listener runs before the module's table listener.
Runtime:addEventListener("enterFrame", function(event)
    frame = event.frame
end)
Runtime:addEventListener("lateUpdate", function(event)
    for _, show in ipairs(samples[event.frame] or {}) do
        show()
    end
end)
local function completed(name)
    return function(target)
        log("%s complete at %d (x=%g, target is a %s)", name, frame, target.x or target.value, type(target))
    end
end

-- x 0 -> 100 over 1000 ms: 49.5 at 495 ms, 52.8 at 528 ms, exactly 100 from 1023 ms.
local box = display.newRect(0, 0, 10, 10)
transition.to(box, { x = 100, time = 1000, onComplete = completed("linear") })
sample({ 15, 16, 30, 31, 32 }, "linear x", function() return string.format("%g", box.x) end)

-- delta: from 5 by 10.
local moved = display.newRect(5, 0, 10, 10)
transition.to(moved, { x = 10, delta = true, time = 99, transition = easing.outQuad })
sample({ 3 }, "delta x", function() return moved.x end)

-- from: alpha jumps to 0 and comes back to 1; delta from: x starts 20 further.
local faded = display.newRect(0, 0, 10, 10)
transition.from(faded, { alpha = 0, time = 66 })
log("from alpha at once: %g", faded.alpha)
local shifted = display.newRect(40, 0, 10, 10)
transition.from(shifted, { x = 20, delta = true, time = 66 })
log("delta from x at once: %g", shifted.x)
sample({ 1, 2 }, "from alpha x", function() return string.format("%.2f %g", faded.alpha, shifted.x) end)

-- Three iterations of 99 ms, each from 0 again; onRepeat twice, onComplete once.
local repeated = display.newRect(0, 0, 10, 10)
transition.to(repeated, { x = 99, time = 99, iterations = 3,
    onRepeat = function(target) log("repeat at %d x=%g", frame, target.x) end,
    onComplete = completed("iterations") })
sample({ 1, 4, 7, 8 }, "iterations x", function() return repeated.x end)

-- A loop goes there and back within its time: 100 at half time, 0 at the end.
local looped = display.newRect(0, 0, 10, 10)
transition.loop(looped, { x = 100, time = 198, onComplete = completed("loop") })
sample({ 1, 3, 5, 6 }, "loop x", function() return string.format("%g", looped.x) end)

-- A plain table, a table listener, a delay with the start value read when it ends.
local plain = { value = 0, label = "text" }
local listener = {}
function listener:onComplete(target)
    log("table listener at %d: self=%s value=%g", frame, tostring(self == listener), target.value)
end
function listener:onStart(target)
    log("started at %d with value=%g", frame, target.value)
end
transition.to(plain, { value = 10, label = "other", time = 66, delay = 99, onStart = listener, onComplete = listener })
Runtime:addEventListener("enterFrame", function(event)
    if event.frame == 2 then
        plain.value = 4
    end
end)
sample({ 4, 5, 6 }, "plain", function() return string.format("%g %s", plain.value, plain.label) end)
sample({ 33 }, "tweens left", function() return #transition._transitionTable end)
sample({ 33 }, "listening", function() return tostring(Runtime:hasEventListener("enterFrame", transition)) end)
log("transition-v1 is transition: %s", tostring(require("transition-v1") == transition))
