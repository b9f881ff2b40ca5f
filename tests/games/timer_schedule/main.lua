-- When timers fire: frames at 0, 33, 66, 99 ... ms.
local frame = 0
Runtime:addEventListener("enterFrame", function(event)
    frame = event.frame
end)
local function log(...)
    print("T: " .. string.format(...))
end

-- A delayed call fires once, in the first frame at least 100 ms later.
local once
once = timer.performWithDelay(100, function(event)
    log("once frame=%d name=%s time=%d count=%d source=%s", frame, event.name, event.time, event.count,
        tostring(event.source == once))
end)

-- A table listener's timer method.
local listener = {}
function listener:timer(event)
    log("table frame=%d self=%s count=%d", frame, tostring(self == listener), event.count)
end
timer.performWithDelay(40, listener)

-- A 10 ms repeat fires once per frame; the count numbers the firings.
local fast = timer.performWithDelay(10, function(event)
    log("fast frame=%d count=%d", frame, event.count)
    if event.count == 4 then
        timer.cancel(event.source)
    end
end, 0)

-- With allowIterationsWithinFrame the same delay fires as often as its due
-- times passed: 10, 20, 30 at 33 ms, 40, 50, 60 at 66 ms, then the 7th.
timer.allowIterationsWithinFrame = true
timer.performWithDelay(10, function(event)
    log("burst frame=%d count=%d", frame, event.count)
end, 7)
timer.allowIterationsWithinFrame = false

-- Three timers due at once fire newest first.
for _, name in ipairs({ "a", "b", "c" }) do
    timer.performWithDelay(300, function()
        log("same %s frame=%d", name, frame)
    end)
end

-- A listener that cannot be called schedules nothing.
local before = #timer._runlist
log("not callable: %d %d %d values", select("#", timer.performWithDelay(10, 42)),
    select("#", timer.performWithDelay(10, {})), select("#", timer.performWithDelay(10, { timer = true })))
log("run list unchanged %s", tostring(#timer._runlist == before))

-- Paused at 33 ms with 67 ms left, resumed at 165 ms: due at 232, fires at 264.
local paused = timer.performWithDelay(100, function()
    log("paused one fired frame=%d time=%d", frame, system.getTimer())
end)
Runtime:addEventListener("enterFrame", function(event)
    if event.frame == 1 then
        log("pause left %d", timer.pause(paused))
    elseif event.frame == 5 then
        log("resume left %d", timer.resume(paused))
    end
end)

-- The module listens to frames only while timers run.
Runtime:addEventListener("lateUpdate", function(event)
    if event.frame == 9 or event.frame == 11 then
        log("listening at frame %d: %s runlist=%d", event.frame, tostring(Runtime:hasEventListener("enterFrame", timer)),
            #timer._runlist)
    end
end)
