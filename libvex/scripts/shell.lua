-- Runs before the game's main chunk. The runtime passes a table with
-- `onShellComplete` (queues the main chunk) and, when there is one, `overlay`.
local params = ...

local done = false
local function complete()
	if done then
		return
	end
	done = true
	local onShellComplete = type(params) == "table" and params.onShellComplete
	if onShellComplete then
		onShellComplete()
	end
end

complete()
