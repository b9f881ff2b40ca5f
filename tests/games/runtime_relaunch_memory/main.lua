-- Two hundred relaunches of a game that makes a bit of everything (shapes,
-- an image, a sheet and a sprite, text, an effect): each launch writes the
-- process's resident size to a file, and the last one compares launch 20
-- with launch 200. A relaunch releases what the run before held, so the size
-- stays flat.
local function residentKB()
	local f = io.open("/proc/self/status")
	local text = f:read("*a")
	f:close()
	return tonumber(text:match("VmRSS:%s*(%d+)"))
end

display.newRect(60, 60, 50, 50):setFillColor(1, 0, 0)
display.newCircle(160, 60, 30)
display.newImageRect("frames.png", 96, 24).x = 100
local sheet = graphics.newImageSheet("frames.png", { width = 24, height = 24, numFrames = 4 })
local sprite = display.newSprite(sheet, { name = "run", start = 1, count = 4, time = 100 })
sprite.x, sprite.y = 200, 200
sprite:play()
display.newText("Relaunch " .. tostring(math.random(1000)), 160, 300, native.systemFont, 20)
display.newRect(160, 400, 80, 40).fill.effect = "filter.grayscale"

local path = system.pathForFile("sizes.txt", system.DocumentsDirectory)
local frames = 0
Runtime:addEventListener("enterFrame", function()
	frames = frames + 1
	if frames ~= 2 then
		return
	end
	local file = io.open(path, "a")
	file:write(residentKB(), "\n")
	file:close()
	local sizes = {}
	for line in io.lines(path) do
		sizes[#sizes + 1] = tonumber(line)
	end
	if #sizes == 201 then
		local growth = sizes[201] - sizes[21]
		print("T: launches " .. #sizes .. ", flat within 10 MB " .. tostring(growth < 10240))
		if growth >= 10240 then
			print("grew by " .. growth .. " KB")
		end
	end
end)
