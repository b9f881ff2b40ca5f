-- Cancelling: no event afterwards, a second cancel harmless, a cancelled
-- download leaves no file; listeners that cancel or start requests from inside
-- their call; events that arrive while the runtime is suspended; nothing after
-- "applicationExit", whose unfinished download leaves no file either.
local base = os.getenv("PS_HTTP")
local lines = {}
local function add(line) lines[#lines + 1] = "T: " .. line end
local suspended = false
local function exists(name)
	local f = io.open(system.pathForFile(name, system.DocumentsDirectory), "rb")
	if f then f:close() end
	return f ~= nil
end

-- Cancelled at once: no event, both cancels answer true.
local id = network.request(base .. "/hello", function() add("cancelled request sent an event") end)
add("first cancel " .. tostring(network.cancel(id)) .. ", second cancel " .. tostring(network.cancel(id)))

-- A download cancelled by its own listener at its first progress event.
local downloadEvents = 0
local downloadId
downloadId = network.download(base .. "/chunked?n=20&delay=0.1", "GET", function(e)
	downloadEvents = downloadEvents + 1
	if e.phase == "progress" then
		network.cancel(e.requestId)
		network.cancel(downloadId)
	end
end, { progress = true }, "partial.bin")

-- A listener that cancels another request and starts a new one.
local victim = network.request(base .. "/stall", function() add("the cancelled victim sent an event") end)
network.request(base .. "/hello", function(e)
	add("first listener cancels: " .. tostring(network.cancel(victim)))
	network.request(base .. "/hello", function(e2)
		add("request started inside a listener: " .. e2.status .. " " .. e2.response)
	end)
end)

-- Started when the game is suspended (frame 10), ends before it resumes (frame 70).
local function startWhileSuspended()
	network.request(base .. "/chunked?n=3&delay=0.3", function(e)
		add("ended while suspended=" .. tostring(suspended) .. " status=" .. e.status)
	end)
end

-- Still loading when the game exits: no event, no file.
network.download(base .. "/stall", "GET", function() print("T: stall event after exit") end, "exit.bin")

Runtime:addEventListener("system", function(e)
	if e.type == "applicationSuspend" then
		suspended = true
		startWhileSuspended()
	elseif e.type == "applicationResume" then
		suspended = false
	elseif e.type == "applicationExit" then
		add("cancelled download events=" .. downloadEvents .. " file=" .. tostring(exists("partial.bin")))
		table.sort(lines)
		for _, line in ipairs(lines) do print(line) end
	end
end)
