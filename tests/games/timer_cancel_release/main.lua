-- Cancelled timers let go of their listeners at once: closures of timers
-- cancelled by handle (the handle kept or not), by tag and by cancelAll are
-- collected in the same frame, long before the timers would have come due;
-- the timers that were not cancelled still fire.
local alive = setmetatable({}, { __mode = "k" })

-- A listener holding a large table, recorded weakly.
local function listener(name)
    local payload = { name = name, data = string.rep("x", 1000) }
    local f = function() print("T: fired " .. payload.name) end
    alive[f] = true
    return f
end

local function count()
    collectgarbage("collect")
    collectgarbage("collect")
    local n = 0
    for _ in pairs(alive) do
        n = n + 1
    end
    return n
end

local kept = {}
for i = 1, 300 do
    timer.cancel(timer.performWithDelay(3000, listener("handle")))
    kept[i] = timer.performWithDelay(100000, listener("kept handle"), 0)
    timer.cancel(kept[i])
    timer.performWithDelay(3000, listener("tagged"), "wave")
end
timer.cancel("wave")
local paused = timer.performWithDelay(5000, listener("paused"))
timer.pause(paused)
timer.cancel(paused)
timer.performWithDelay(30, listener("survivor"))
print("T: listeners alive after cancelling " .. count())

Runtime:addEventListener("enterFrame", function(event)
    if event.frame == 5 then
        print("T: after the survivor fired " .. count())
        for _ = 1, 200 do
            timer.performWithDelay(4000, listener("all"))
            timer.pause(timer.performWithDelay(4000, listener("all paused")))
        end
        timer.performWithDelay(50, listener("repeating"), 0)
    elseif event.frame == 9 then
        timer.cancelAll()
        print("T: after cancelAll " .. count())
    elseif event.frame == 12 then
        print("T: one-shot timer after cancelAll " .. tostring(timer.performWithDelay(10, listener("late")) ~= nil))
    end
end)
