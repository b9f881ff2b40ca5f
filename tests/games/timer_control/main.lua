-- What cancel, pause and resume return and print, by timer and by tag.
local function log(...)
    print("T: " .. string.format(...))
end
local function show(label, ...)
    local values = { ... }
    for i = 1, select("#", ...) do
        values[i] = tostring(values[i])
    end
    log("%s -> [%s]", label, table.concat(values, " "))
end
local fired = {}
local function note(event)
    local name = event.source.name
    fired[name] = (fired[name] or 0) + 1
    log("fired %s count=%d time=%d", name, event.count, event.time)
end
local function new(name, delay, iterations, tag)
    local t = timer.performWithDelay(delay, note, iterations, tag)
    t.name = name
    return t
end

local one = new("one", 100)
local counted = new("counted", 50, 3)
local endless = new("endless", 40, 0)
local tagged = new("tagged", 200, "group")
local tagged2 = new("tagged2", 20, 2, "group")

Runtime:addEventListener("enterFrame", function(event)
    -- Frames at 0, 33, 66, 99 ... ms; this runs before the timers of the frame.
    local f = event.frame
    if f == 1 then
        show("pause endless", timer.pause(endless))              -- due 40: 7 left
        show("pause endless again", timer.pause(endless))
        show("pause group", timer.pause("group"))
        log("paused %d", #timer._pausedTimers)
    elseif f == 3 then
        show("cancel one", timer.cancel(one))                    -- 1 ms left, one firing
        show("pause one", timer.pause(one))
        show("resume one", timer.resume(one))
        show("cancel counted", timer.cancel(counted))            -- fired at 66, due 100: 1 left, 2 firings
        show("resume endless", timer.resume(endless))            -- due 99 + 7 = 106
        show("resume endless again", timer.resume(endless))
    elseif f == 5 then
        show("cancel endless", timer.cancel(endless))            -- fired at 132, next due 146: overdue
        show("cancel tagged2 paused", timer.cancel(tagged2))      -- paused at 33, due 20
        show("resume group", timer.resume("group"))              -- tagged: due 165 + 167
        show("cancel unknown tag", timer.cancel("nothing"))
        show("pause unknown tag", timer.pause("nothing"))
        show("resume unknown tag", timer.resume("nothing"))
    elseif f == 6 then
        for _, name in ipairs({ "cancel", "pause", "resume" }) do
            for _, bad in ipairs({ 5, true }) do
                local ok, message = pcall(function()
                    timer[name](bad)
                end)
                log("%s(%s): %s", name, tostring(bad), message)
            end
        end
        local ok, message = pcall(timer.performWithDelay, "soon", note)
        log("performWithDelay: %s", message)
        -- pauseAll, resumeAll and cancelAll
        new("x", 100, 0)
        new("y", 200)
        new("z", 300, 5)
        timer.pauseAll()
        log("pauseAll: paused %d running %d", #timer._pausedTimers, #timer._runlist)
        timer.resumeAll()
        log("resumeAll: paused %d running %d", #timer._pausedTimers, #timer._runlist)
        timer.pauseAll()
        timer.cancelAll()
        log("cancelAll: paused %d", #timer._pausedTimers)
        show("resume cancelled", timer.resume(tagged))
    elseif f == 20 then
        log("listening %s", tostring(Runtime:hasEventListener("enterFrame", timer)))
    end
end)
