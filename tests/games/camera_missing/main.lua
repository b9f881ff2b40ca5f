-- Cameras that cannot be opened (a missing file, then a missing device):
-- the camera fill stays empty.
display.setDefault("background", 0, 0, 1)
local fill = display.newRect(display.contentCenterX, display.contentCenterY, display.contentWidth,
    display.contentHeight)
fill.fill = { type = "camera" }
local frame = 0
Runtime:addEventListener("enterFrame", function()
    frame = frame + 1
    if frame == 2 then
        display.setDefault("cameraSource", "front")
    elseif frame == 4 then
        display.colorSample(display.contentCenterX, display.contentCenterY, function(event)
            print(string.format("T: %d %d %d", event.r * 255 + 0.5, event.g * 255 + 0.5, event.b * 255 + 0.5))
        end)
    end
end)
