-- plugin.pasteboard in a window: the clipboard shared with other programs.
-- run.sh answers each "T: ... copied" line with xclip, and the game waits for
-- the text that xclip puts there next.
local pb = require("plugin.pasteboard")

local last
local function listener(event)
	last = event
end

local function pasteNow()
	last = nil
	pb.paste(listener)
	return last or {}
end

local first = pasteNow()
print("T: pasted " .. tostring(first.type) .. " string=" .. tostring(first.string))
pb.copy("string", "from the game")
print("T: string copied")

-- Each step waits for a string from xclip, then copies something for it.
local steps = {
	{
		expect = "reply from xclip",
		run = function()
			pb.copy("url", "http://example.com/a b")
			print("T: type " .. tostring(pb.getType()))
			print("T: url copied")
		end,
	},
	{
		expect = "after the url",
		run = function()
			pb.copy("image", "colours.png")
			print("T: type " .. tostring(pb.getType()))
			print("T: image copied")
		end,
	},
	{
		expect = "after the image",
		run = function()
			print("T: type " .. tostring(pb.getType()))
			print("T: done")
			os.exit(0)
		end,
	},
}

local step = 1
Runtime:addEventListener("enterFrame", function()
	local current = steps[step]
	if current then
		local event = pasteNow()
		if event.string == current.expect then
			print("T: pasted " .. event.string)
			step = step + 1
			current.run()
		end
	end
end)
