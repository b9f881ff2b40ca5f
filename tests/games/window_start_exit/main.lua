-- What a game sees from its start to its end: the same order in a window as
-- headless, and its end still runs in order (exit event, then the state's
-- close: finalizers run and a file left open is flushed and closed).
local function mapped(name)
    local maps = io.open("/proc/self/maps")
    local text = maps and maps:read("*a") or ""
    if maps then
        maps:close()
    end
    return text:find(name, 1, true) ~= nil
end
-- A game that never loads a URL does not load the network library.
print("T: main, libcurl loaded " .. tostring(mapped("libcurl")))

local rect = display.newRect(32, 32, 64, 64)
rect:setFillColor(1, 0, 0)

finalized = newproxy(true)
getmetatable(finalized).__gc = function()
    print("T: finalizer")
end

Runtime:addEventListener("system", function(event)
    print("T: system " .. event.type)
    if event.type == "applicationExit" then
        exitFile = io.open(system.pathForFile("exit.txt", system.DocumentsDirectory), "w")
        exitFile:write("written at exit")
    end
end)
Runtime:addEventListener("enterFrame", function(event)
    print("T: enterFrame " .. event.frame)
end)
