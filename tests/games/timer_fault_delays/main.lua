-- Delays that are not finite numbers are refused; the timers already
-- scheduled keep firing.
local fired = 0
timer.performWithDelay(30, function()
    fired = fired + 1
end, 0)
local bad = { { "0/0", 0 / 0 }, { "1/0", 1 / 0 }, { "-1/0", -1 / 0 }, { '"nan"', "nan" }, { '"inf"', "inf" } }
for _, case in ipairs(bad) do
    local label, delay = case[1], case[2]
    local ok, message = pcall(timer.performWithDelay, delay, function()
        print("T: the timer of a bad delay fired")
    end)
    print("T: " .. label .. ": " .. tostring(ok) .. " " .. tostring(message))
end
local later = false
timer.performWithDelay(100, function()
    later = true
end)
Runtime:addEventListener("enterFrame", function(event)
    if event.frame == 10 then
        print("T: repeating timer fired " .. fired .. " times, the later one " .. tostring(later))
    end
end)
