-- Notifier dispatches queued from a worker thread reach Lua at the start of
-- the next frame; a notifier deleted with a task pending never calls.
local plugin = require("tavrintest")

local notifier = plugin.newNotifier(function(event)
	print("T: " .. event.name .. " " .. event.value)
end, true)
local doomed = plugin.newNotifier(function(event)
	print("T: doomed notifier called " .. event.value)
end, true)
local oneShot = plugin.newNotifier({
	notice = function(self, event) print("T: one-shot method " .. event.value) end,
}, false)

local frame = 0
Runtime:addEventListener("enterFrame", function()
	frame = frame + 1
	print("T: frame " .. frame)
	if frame == 2 then
		plugin.scheduleFromThread(notifier, 2, 10)
		plugin.scheduleFromThread(doomed, 1, 99)
		plugin.deleteNotifier(doomed)
		plugin.scheduleFromThread(oneShot, 2, 20)
		print("T: queued")
	end
end)
