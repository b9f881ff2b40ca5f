-- Keys around text fields and boxes, from the events file: a key held when a
-- field takes the focus, tab in a field (reaches the game, which moves the
-- focus on) and in a box (typed), editing events of several keys in one
-- frame, and a consumed key's character. Content = surface pixels.
local frame = 0
local function log(fmt, ...) print(("T: %d " .. fmt):format(frame, ...)) end
local function show(s) return (("%q"):format(s):gsub("\t", "\\t")) end
Runtime:addEventListener("enterFrame", function()
	frame = frame + 1
	if frame == 11 then
		native.setKeyboardFocus(nil)
	end
end)

local field = native.newTextField(160, 40, 200, 30)
local box = native.newTextBox(160, 140, 200, 100)
box.isEditable = true
local names = { [field] = "field", [box] = "box" }
local function onInput(e)
	local who = names[e.target]
	if e.phase == "editing" then
		log("%s editing start=%d deleted=%d new=%s old=%s text=%s", who, e.startPosition, e.numDeleted,
			show(e.newCharacters), show(e.oldText), show(e.text))
	else
		log("%s %s", who, e.phase)
	end
end
field:addEventListener("userInput", onInput)
box:addEventListener("userInput", onInput)

Runtime:addEventListener("key", function(e)
	log("key %s %s code=%d shift=%s", e.phase, e.keyName, e.nativeKeyCode, tostring(e.isShiftDown))
	if e.keyName == "tab" and e.phase == "down" then
		-- A form moves the focus on with tab.
		native.setKeyboardFocus(box)
	end
	-- The game consumes "c": its character still arrives.
	return e.keyName == "c"
end)
Runtime:addEventListener("character", function(e) log("character %s", e.character) end)
