-- A listener that raises stops only its own timer: the repeat that fired
-- before it in the same frame goes on.
local frame = 0
Runtime:addEventListener("enterFrame", function(event)
    frame = event.frame
end)
Runtime:addEventListener("unhandledError", function(event)
    print("T: reported at frame " .. frame .. ": " .. event.errorMessage:match("main%.lua:%d+: .*$"))
    return true
end)

timer.performWithDelay(33, function(event)
    print("T: failing count=" .. event.count .. " frame=" .. frame)
    if event.count == 1 then
        error("listener failed")
    end
end, 0)
-- Due at the same time and newer: fires first, and is waiting to be put back
-- when the other one fails.
timer.performWithDelay(33, function(event)
    print("T: steady count=" .. event.count .. " frame=" .. frame)
end, 0)
