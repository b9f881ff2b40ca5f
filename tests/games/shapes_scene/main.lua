-- A scene of known pixels for playshell --screenshot: a red square, a green
-- circle with a blue ring, a white line and a yellow bar clipped by a
-- container, over a dark blue background. The circle moves on the second
-- frame, so the screenshot shows the last frame drawn.
display.setDefault("background", 0, 0, 0.5)

local square = display.newRect(12, 12, 16, 16)
square:setFillColor(1, 0, 0)

local circle = display.newCircle(20, 44, 8)
circle:setFillColor(0, 1, 0)
circle.strokeWidth = 4
circle:setStrokeColor(0, 0, 1)

local line = display.newLine(4, 60, 60, 60)
line.strokeWidth = 2

local box = display.newContainer(16, 16)
box.x, box.y = 48, 16
local bar = display.newRect(box, 0, 0, 40, 6)
bar:setFillColor(1, 1, 0)

local frames = 0
Runtime:addEventListener("enterFrame", function()
    frames = frames + 1
    if frames == 2 then
        circle.x = 44
    end
end)
