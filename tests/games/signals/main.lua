-- Stopped by a signal from the test: SIGNAL_MODE says where the game is when
-- the signal comes ("main": a loop in the main chunk; "frame": a loop in an
-- enterFrame listener; "sleep": a native call that does not return; "idle":
-- between frames; "normal": nothing, the run ends after --frames; "strict":
-- as "frame", with exitOnError set in config.lua).
local mode = os.getenv("SIGNAL_MODE")

Runtime:addEventListener("system", function(event)
	if event.type == "applicationExit" then
		print("T: applicationExit")
	end
end)

local function spin() -- the loop is all on line 16, the line interrupted
	local n = 0
	while true do n = n + 1 end
end

if mode == "main" then
	print("T: ready")
	spin()
elseif mode == "frame" or mode == "strict" then
	local frames = 0
	display.newRect(160, 240, 100, 100):setFillColor(1, 0, 0)
	Runtime:addEventListener("enterFrame", function()
		frames = frames + 1
		if frames == 3 then
			print("T: ready")
			spin()
		end
	end)
elseif mode == "sleep" then
	local plugin = require("tavrintest")
	print("T: ready")
	plugin.sleep(60)
else
	print("T: ready")
end
