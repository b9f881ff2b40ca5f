-- The plug-in interface from a thread that does not own the Lua state: twenty
-- times a worker makes and dispatches a thousand events while the game runs
-- Lua; every call is refused with a logged error, no listener runs on the
-- worker and the game goes on. The same listener then hears an event sent
-- from the game's thread.
local plugapi = require("plugapi")

local heard = {}
local function listener(event)
	heard[event.name] = (heard[event.name] or 0) + 1
end
Runtime:addEventListener("fromThread", listener)

local rounds, frames = 0, 0
local churn = {}
Runtime:addEventListener("enterFrame", function()
	frames = frames + 1
	local step = frames % 4
	if step == 1 then
		plugapi.dispatchFromThread(listener, 1000)
	elseif step ~= 0 then
		-- Lua keeps working on this thread while the worker calls in.
		for i = 1, 20000 do
			churn[i % 500 + 1] = { i, tostring(i) }
		end
		collectgarbage("step", 100)
	else
		plugapi.joinThread()
		rounds = rounds + 1
		if rounds == 20 then
			print("T: rounds " .. rounds .. ", heard fromThread " .. tostring(heard.fromThread) .. ", fromMain "
				.. tostring(heard.fromMain))
		end
	end
end)
