-- Pause, resume and cancel by tween, object, tag and all (frames every 33 ms).
local function log(...)
    print("T: " .. string.format(...))
end
local frame = 0
Runtime:addEventListener("enterFrame", function(event)
    frame = event.frame
end)
local function listeners(name)
    local function report(phase)
        return function(target)
            log("%s %s at %d x=%g", name, phase, frame, target.x)
        end
    end
    return report("paused"), report("resumed"), report("cancelled"), report("completed")
end
local function tween(name, params)
    local object = display.newRect(0, 0, 10, 10)
    params.onPause, params.onResume, params.onCancel, params.onComplete = listeners(name)
    params.x = params.x or 330
    params.time = params.time or 330
    return object, transition.to(object, params)
end

-- Tag "t": cancelled with one call, each reporting once; the scene manager's
-- tween of the same tag goes on.
tween("tagged1", { tag = "t" })
tween("tagged2", { tag = "t", delay = 500 })
tween("composer", { tag = "t", generatedBy = "composer", time = 99 })
local other = tween("other", { tag = "u", time = 99 })

-- Paused at 99 ms, resumed at 264 ms: ends 165 ms late, at 495 ms (frame 15).
local _, paused = tween("paused", { time = 330 })

-- By object: every tween of it.
local twice = display.newRect(0, 0, 10, 10)
transition.to(twice, { y = 100, time = 990 })
transition.to(twice, { x = 100, time = 990, onCancel = function() log("twice cancelled x at %d", frame) end })

Runtime:addEventListener("enterFrame", function(event)
    local f = event.frame
    if f == 1 then
        transition.cancel("t")
        transition.cancel("t")
        transition.cancel(twice)
    elseif f == 3 then
        transition.pause(paused)
        transition.pause(paused)
    elseif f == 5 then
        transition.ignoreEmptyReference = true
        transition.pause()
        transition.cancel()
        log("ignored empty reference: %d tweens", #transition._transitionTable)
        transition.ignoreEmptyReference = false
    elseif f == 8 then
        transition.resume(paused)
        transition.resume(paused)
    elseif f == 16 then
        -- All: pauseAll and cancelAll act even with ignoreEmptyReference.
        transition.ignoreEmptyReference = true
        local a = display.newRect(0, 0, 10, 10)
        local b = display.newRect(0, 0, 10, 10)
        transition.to(a, { x = 99, time = 99, onComplete = function() log("a completed at %d", frame) end })
        transition.to(b, { x = 99, time = 99, tag = "b", onCancel = function() log("b cancelled at %d", frame) end })
        transition.pauseAll()
        transition.pause()
        log("all paused at %d", frame)
    elseif f == 20 then
        transition.resumeAll()
        transition.cancel("b")
    elseif f == 30 then
        log("tweens left %d", #transition._transitionTable)
    end
end)
