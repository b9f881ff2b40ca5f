-- A still scene (nothing on it moves) whose text views change after the first
-- frames: typed text from the events file, a box's text and a field's
-- visibility set by the game. Each change must reach the next frame drawn.
display.setDefault("background", 0, 0, 0)

local typed = native.newTextField(100, 20, 180, 30)
typed.placeholder = "Name"
native.setKeyboardFocus(typed)
typed:addEventListener("userInput", function(event)
	if event.phase == "editing" then
		print("T: editing " .. event.text)
	end
end)

local box = native.newTextBox(100, 70, 180, 40)
box.placeholder = "Notes"

local hidden = native.newTextField(100, 120, 180, 30)

local frame = 0
Runtime:addEventListener("enterFrame", function()
	frame = frame + 1
	if frame == 4 then
		box.text = "WWW"
		hidden.isVisible = false
	end
end)
