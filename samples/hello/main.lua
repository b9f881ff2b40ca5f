-- The smallest game: says hello, counts frames and reports the time.
print("Hello from playshell")
display.newText("Hello from playshell", display.contentCenterX, display.contentCenterY - 20,
    native.systemFontBold, 24)
local counter = display.newText("frame 0", display.contentCenterX, display.contentCenterY + 20,
    native.systemFont, 16)
counter:setFillColor(0.7, 0.8, 1)

local frames = 0
local function onEnterFrame(event)
    frames = frames + 1
    counter.text = string.format("frame %d, %.1f s", event.frame, event.time / 1000)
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
