-- Between frames, a repeat that fired in the last frame is paused, resumed
-- and cancelled once each, however it was put back.
local fired = 0
local t = timer.performWithDelay(33, function(event)
    fired = fired + 1
    print("T: fired count=" .. event.count .. " time=" .. event.time)
end, 0)

-- Runs before the timers of each frame, right after the last frame's repeats
-- were put back.
Runtime:addEventListener("enterFrame", function(event)
    if event.frame == 2 then
        timer.pauseAll()
        print("T: paused entries " .. #timer._pausedTimers)
        timer.resumeAll()
        print("T: paused entries after resumeAll " .. #timer._pausedTimers)
    elseif event.frame == 4 then
        timer.cancelAll()
        print("T: cancelled: running " .. #timer._runlist .. ", paused " .. #timer._pausedTimers)
    elseif event.frame == 8 then
        print("T: fired " .. fired .. " times, listening " .. tostring(Runtime:hasEventListener("enterFrame", timer)))
    end
end)
