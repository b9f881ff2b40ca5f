-- A timer paused or cancelled by its own listener is not scheduled again;
-- resuming puts it back with the time it had left.
local frame = 0
Runtime:addEventListener("enterFrame", function(event)
    frame = event.frame
end)
local function log(...)
    print("T: " .. string.format(...))
end

-- Fires at 66 (due 50) and pauses itself; next due 100, so 34 ms were left.
-- Resumed at 99: due 133, it fires at 165, not at 132.
local selfPausing
selfPausing = timer.performWithDelay(50, function(event)
    log("self-pausing count=%d frame=%d time=%d", event.count, frame, event.time)
    if event.count == 1 then
        timer.pause(event.source)
    end
end, 3)

-- Cancels itself on its second firing: nothing stays scheduled.
timer.performWithDelay(40, function(event)
    log("self-cancelling count=%d frame=%d", event.count, frame)
    if event.count == 2 then
        timer.cancel(event.source)
    end
end, 0)

-- A one-shot timer that pauses itself has fired for good.
local oneShot
oneShot = timer.performWithDelay(20, function(event)
    timer.pause(event.source)
    log("one-shot fired frame=%d", frame)
end)

-- Pausing and resuming itself changes nothing: next firing one delay later.
timer.performWithDelay(66, function(event)
    log("pause-resume count=%d frame=%d", event.count, frame)
    timer.pause(event.source)
    timer.resume(event.source)
end, 2)

Runtime:addEventListener("enterFrame", function(event)
    if event.frame == 3 then
        log("resume left %d", timer.resume(selfPausing))
        log("resume one-shot %d", timer.resume(oneShot))
    elseif event.frame == 12 then
        log("at the end: running %d paused %d", #timer._runlist, #timer._pausedTimers)
    end
end)
