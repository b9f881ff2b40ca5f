-- A plug-in's view (tavrintest.newView) as a display object: placed by its
-- left-top corner, painted by the plug-in in each frame it shows (its colour
-- over the top half, white below), moved, scaled and hidden with the object;
-- presses inside go to the plug-in; Lua keys reach the plug-in first, then
-- the view, then the display object. The surface is 200x200 content units.
local plugin = require("tavrintest")
local function log(fmt, ...) print("T: " .. string.format(fmt, ...)) end
local function show(v) return type(v) == "string" and ("%q"):format(v) or tostring(v) end

-- Refused: a size not above 0, a record of another size.
for _, c in ipairs({ { 100, 0, "100 x 0" }, { 0, 50, "0 x 50" }, { -5, 10, "-5 x 10" }, { 0 / 0, 10, "NaN x 10" },
	{ 10, 1e-50, "10 x 1e-50 (0 as a float)" } }) do
	local none, unchanged = plugin.newView(10, 20, c[1], c[2])
	log("newView %s: %s, stack unchanged %s", c[3], tostring(none), tostring(unchanged))
end
log("a record of 8 bytes: %s", tostring((plugin.newView(10, 20, 100, 50, true, 8))))

local v = plugin.newView(10, 20, 100, 50)
local b = v.contentBounds
log("bounds %g %g %g %g, x %g, y %g, _type %s", b.xMin, b.yMin, b.xMax, b.yMax, v.x, v.y, v._type)

-- Keys: a write (or nothing) then what reads back.
local cases = {
	{ "color", nil, "red" }, { "color", "green", "green" },
	{ "hasBackground", false, "the plug-in's" },
	{ "draws", nil, 0 },
	{ "alpha", 0.5, 0.5 }, { "isVisible", nil, true }, { "x", 70, 70 }, { "note", "kept", "kept" },
}
for _, c in ipairs(cases) do
	local key, value, want = c[1], c[2], c[3]
	if value ~= nil then v[key] = value end
	local got = v[key]
	log("%s = %s -> %s%s", key, show(value), show(got), got == want and "" or (" WANT " .. show(want)))
end
v.alpha, v.x = 1, 60
log("getNativeProperty of a key nobody knows: %d values", select("#", v:getNativeProperty("frame")))

-- Hidden: never painted. Without a painter: no view. Scaled by its group:
-- painted at its size on the screen.
local hidden = plugin.newView(10, 130, 40, 40)
hidden.isVisible = false
local blank = plugin.newView(150, 130, 40, 40, false)
local group = display.newGroup()
local scaled = plugin.newView(0, 0, 20, 10)
group:insert(scaled)
group.xScale, group.yScale = 2, 3
-- Turned by a quarter with its group: its top edge runs down the screen.
local turnedGroup = display.newGroup()
turnedGroup.x, turnedGroup.y, turnedGroup.rotation = 100, 150, 90
local turned = plugin.newView(0, 0, 40, 20)
turnedGroup:insert(turned)

Runtime:addEventListener("touch", function(e)
	log("the game hears a touch %s at %d,%d", e.phase, e.x, e.y)
end)

local frame = 0
local steps = {
	[2] = function()
		log("painted %s, at %s; scaled at %s", tostring(v.draws > 0), v.drawnSize, scaled.drawnSize)
	end,
	[3] = function() log("presses %s; turned view's presses %s", v.presses, turned.presses) end,
	[4] = function()
		v.x = v.x + 60
		scaled:removeSelf()
		scaled = nil
	end,
	[7] = function()
		log("hidden painted %d times, blank %s; views let go %d", hidden.draws, blank.drawnSize,
			plugin.viewsFinalized())
	end,
}
Runtime:addEventListener("enterFrame", function()
	frame = frame + 1
	if steps[frame] then steps[frame]() end
end)
