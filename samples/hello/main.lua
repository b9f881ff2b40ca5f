-- The smallest game: says hello, counts frames and reports the time.
print("Hello from playshell")

local frames = 0
local function onEnterFrame(event)
    frames = frames + 1
    if frames % 30 == 0 then
        print(string.format("frame %d at %d ms", event.frame, event.time))
    end
end
Runtime:addEventListener("enterFrame", onEnterFrame)

local function onSystem(event)
    if event.type == "applicationExit" then
        print(string.format("Goodbye after %d frames", frames))
    end
end
Runtime:addEventListener("system", onSystem)
