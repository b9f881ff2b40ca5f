-- A first game: a square that follows the finger, a label, a sound.
local box = display.newRect(display.contentCenterX, display.contentCenterY, 60, 60)
box:setFillColor(1, 0.5, 0)
local label = display.newText("Touch anywhere", display.contentCenterX, 40, native.systemFont, 24)
local beep = audio.loadSound("beep.wav")

Runtime:addEventListener("touch", function(event)
    box.x, box.y = event.x, event.y
    label.text = string.format("%d, %d", event.x, event.y)
    if event.phase == "began" then audio.play(beep) end
end)
print("First game ready")
