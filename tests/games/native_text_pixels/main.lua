-- Text fields drawn over the scene for a screenshot (200x240, content 1:1):
-- background, text and caret; bullets; placeholder; a rotated group; hidden
-- and culled fields. The test reads the pixels back.
display.setDefault("background", 0, 0, 0)

local a = native.newTextField(100, 20, 180, 30)
a.text = "MMM"
native.setKeyboardFocus(a)

local s1 = native.newTextField(100, 60, 180, 30)
s1.text, s1.isSecure = "abc", true
local s2 = native.newTextField(100, 100, 180, 30)
s2.text, s2.isSecure = "xyz", true

local p = native.newTextField(100, 140, 180, 30)
p.placeholder = "Name"

local turned = display.newGroup()
turned.x, turned.y = 30, 195
local r = native.newTextField(0, 0, 80, 20)
turned:insert(r)
turned.rotation = 90

local hidden = native.newTextField(150, 180, 60, 16)
hidden.isVisible = false
local group = display.newGroup()
local inHidden = native.newTextField(150, 200, 60, 16)
group:insert(inHidden)
group.isVisible = false

-- Off screen, made invisible by the game meanwhile, then back: stays hidden.
local culled = native.newTextField(150, 222, 60, 16)
local back = native.newTextField(80, 222, 40, 16)
local frame = 0
Runtime:addEventListener("enterFrame", function()
	frame = frame + 1
	if frame == 2 then
		culled.x, back.x = -300, -300
	elseif frame == 4 then
		culled.isVisible = false
	elseif frame == 6 then
		culled.x, back.x = 150, 80
		print("T: culled isVisible " .. tostring(culled.isVisible) .. ", back isVisible " .. tostring(back.isVisible))
	end
end)
