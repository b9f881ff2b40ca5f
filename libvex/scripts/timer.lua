-- timer: calls Lua listeners after a delay, once or repeatedly, on frame
-- boundaries. Timers are due on the game clock (system.getTimer) and fire
-- from the "enterFrame" event; the module listens to frames only while
-- timers run.

local tinsert, tremove = table.insert, table.remove
local getTimer = system and system.getTimer
local type, tonumber, error, print, rawequal = type, tonumber, error, print, rawequal
local _G = _G

local timer = {
	_runlist = {},          -- sorted by due time, descending: the last is due first
	_pausedTimers = {},     -- in pause order
	allowIterationsWithinFrame = false,
	_nextTime = nil,
}

-- Repeating timers that fired in this frame and wait to be put back into the
-- run list at its end: records and their new due times.
local pending = {}
local pendingTimes = {}
-- Whether the module is an "enterFrame" listener.
local listening = false

local function pendingIndex(record)
	for i = 1, #pending do
		if rawequal(pending[i], record) then
			return i
		end
	end
	return nil
end

local function listIndex(list, record)
	for i = 1, #list do
		if rawequal(list[i], record) then
			return i
		end
	end
	return nil
end

function timer._updateNextTime()
	local runlist = timer._runlist
	local n = #runlist
	if n > 0 then
		timer._nextTime = runlist[n]._time
	else
		timer._nextTime = nil
	end
	-- Deferred repeats still count as running.
	local running = n > 0 or #pending > 0
	if running and not listening then
		listening = true
		_G.Runtime:addEventListener("enterFrame", timer)
	elseif not running and listening then
		listening = false
		_G.Runtime:removeEventListener("enterFrame", timer)
	end
end

-- Puts record into the run list with due time t, after every record due
-- later or at the same time.
function timer._insert(module, record, t)
	local runlist = timer._runlist
	local n = #runlist
	local at = n + 1
	for i = 1, n do
		if runlist[i]._time < t then
			at = i
			break
		end
	end
	record._time = t
	tinsert(runlist, at, record)
	record._removed = nil
	timer._updateNextTime()
end

function timer._remove(record)
	local i = listIndex(timer._runlist, record)
	if i then
		tremove(timer._runlist, i)
		record._removed = true
	else
		i = pendingIndex(record)
		if i then
			tremove(pending, i)
			tremove(pendingTimes, i)
			record._removed = true
		end
	end
	timer._updateNextTime()
end

local function dropPaused(record)
	local i = listIndex(timer._pausedTimers, record)
	if i then
		tremove(timer._pausedTimers, i)
	end
end

local function isCallable(listener)
	local kind = type(listener)
	return kind == "function" or (kind == "table" and type(listener.timer) == "function")
end

function timer.performWithDelay(delay, listener, iterationsOrTag, tag)
	if not isCallable(listener) then
		return
	end
	local iterations
	if type(iterationsOrTag) == "number" then
		iterations = iterationsOrTag
	elseif type(iterationsOrTag) == "string" then
		tag = iterationsOrTag
	end
	if type(tag) ~= "string" then
		tag = ""
	end
	if tonumber(delay) == nil then
		error("timer.performWithDelay(): delay must be a number (got " .. type(delay) .. ")", 2)
	end
	delay = tonumber(delay)
	if delay ~= delay or delay == math.huge or delay == -math.huge then
		error("timer.performWithDelay(): delay must be a finite number (got "
			.. (delay ~= delay and "nan" or tostring(delay)) .. ")", 2)
	end
	local due = getTimer() + delay
	local record = { _listener = listener, _time = due }
	if iterations then
		iterations = iterations - 1
		if iterations ~= 0 then
			record._iterations = iterations
			record._delay = delay
		end
	end
	record._count = 1
	record._tag = tag
	record._inFrameIterations = timer.allowIterationsWithinFrame
	timer:_insert(record, due)
	return record
end

local function checkReference(name, reference)
	local kind = type(reference)
	if kind ~= "table" and kind ~= "string" then
		error("timer." .. name .. "(): invalid timerId or tag (table or string expected, got " .. kind .. ")", 3)
	end
	return kind == "string"
end

-- Every record with the tag: running, deferred, then paused ones.
local function withTag(tag, includePaused)
	local found = {}
	local runlist = timer._runlist
	for i = #runlist, 1, -1 do
		if runlist[i]._tag == tag then
			found[#found + 1] = runlist[i]
		end
	end
	for i = 1, #pending do
		if pending[i]._tag == tag then
			found[#found + 1] = pending[i]
		end
	end
	if includePaused then
		local paused = timer._pausedTimers
		for i = #paused, 1, -1 do
			local record = paused[i]
			if record._tag == tag and listIndex(found, record) == nil then
				found[#found + 1] = record
			end
		end
	end
	return found
end

-- A cancelled timer leaves the schedule at once and lets go of its listener
-- (and of everything the listener holds), even while the game keeps the handle.
local function cancelRecord(record)
	record._cancelled = true
	record._expired = true
	-- A paused timer is never resumed again.
	dropPaused(record)
	timer._remove(record)
	record._listener = nil
end

function timer.cancel(reference)
	if checkReference("cancel", reference) then
		local records = withTag(reference, true)
		for i = 1, #records do
			cancelRecord(records[i])
		end
		return
	end
	local record = reference
	local left
	if record._pauseTime then
		left = record._time - record._pauseTime
	else
		left = record._time - getTimer()
	end
	local firings = (record._iterations or 0) + 1
	cancelRecord(record)
	return left, firings
end

local function pauseRecord(record)
	local paused = timer._pausedTimers
	paused[#paused + 1] = record
	record._pauseTime = getTimer()
	timer._remove(record)
end

function timer.pause(reference, internal)
	if checkReference("pause", reference) then
		local records = withTag(reference, false)
		for i = 1, #records do
			local record = records[i]
			if not record._expired and not record._pauseTime then
				pauseRecord(record)
			end
		end
		return
	end
	local record = reference
	if not internal then
		if record._expired then
			print("WARNING: timer.pause( timerId ) cannot pause a timerId that is already expired.")
			return 0
		elseif record._pauseTime then
			print("WARNING: timer.pause( timerId ) ignored because timerId is already paused.")
			return 0
		end
	end
	local left = record._time - getTimer()
	pauseRecord(record)
	return left
end

local function resumeRecord(record)
	local now = getTimer()
	local remaining = record._time - record._pauseTime
	record._time = now + remaining
	record._pauseTime = nil
	dropPaused(record)
	if record._removed then
		timer:_insert(record, record._time)
	end
	return remaining
end

function timer.resume(reference, internal)
	if checkReference("resume", reference) then
		local paused = timer._pausedTimers
		for i = #paused, 1, -1 do
			local record = paused[i]
			if record and record._tag == reference and not record._expired and record._pauseTime then
				resumeRecord(record)
			end
		end
		return
	end
	local record = reference
	if not internal then
		if record._expired then
			print("WARNING: timer.resume( timerId ) cannot resume a timerId that is already expired.")
			return 0
		elseif not record._pauseTime then
			print("WARNING: timer.resume( timerId ) ignored because timerId was not paused.")
			return 0
		end
	elseif not record._pauseTime then
		return 0
	end
	return resumeRecord(record)
end

-- The records of a list as it is now: pausing and cancelling change the lists.
local function snapshot(list)
	local copy = {}
	for i = 1, #list do
		copy[i] = list[i]
	end
	return copy
end

function timer.pauseAll()
	local records = snapshot(timer._runlist)
	for i = #records, 1, -1 do
		timer.pause(records[i], true)
	end
	records = snapshot(pending)
	for i = 1, #records do
		timer.pause(records[i], true)
	end
end

function timer.resumeAll()
	local records = snapshot(timer._pausedTimers)
	for i = #records, 1, -1 do
		timer.resume(records[i], true)
	end
end

-- Every timer marked as cancel marks it, the lists emptied in one go.
function timer.cancelAll()
	for _, list in ipairs({ timer._runlist, timer._pausedTimers, pending, pendingTimes }) do
		for i = #list, 1, -1 do
			local record = list[i]
			if list ~= pendingTimes then
				record._cancelled = true
				record._expired = true
				record._removed = true
				record._listener = nil
			end
			list[i] = nil
		end
	end
	timer._updateNextTime()
end

-- Puts the deferred repeats back into the run list.
local function reinsertPending()
	while #pending > 0 do
		local record = tremove(pending, 1)
		local t = tremove(pendingTimes, 1)
		timer:_insert(record, t)
	end
end

-- After a firing: the next due time of a repeating record, or its end.
local function advance(record)
	local iterations = record._iterations
	if iterations == nil or iterations == 0 then
		record._iterations = nil
		record._delay = nil
		record._expired = true
		if record._pauseTime then
			-- Paused by its own listener on its last firing: nothing to resume.
			record._pauseTime = nil
			dropPaused(record)
		end
		return nil
	end
	if iterations > 0 then
		record._iterations = iterations - 1
	end
	return record._time + record._delay
end

function timer.enterFrame(module, event)
	-- Repeats that a failing listener kept from being put back last frame.
	reinsertPending()
	local runlist = timer._runlist
	if #runlist == 0 then
		return
	end
	local t = event.time
	local timerEvent = { name = "timer", time = t }
	while timer._nextTime ~= nil and timer._nextTime <= t do
		local record = runlist[#runlist]
		timer._remove(record)
		if not (record._expired or record._cancelled or record._pauseTime) then
			timerEvent.source = record
			timerEvent.count = record._count
			record._count = record._count + 1
			local listener = record._listener
			if type(listener) == "function" then
				listener(timerEvent)
			else
				listener.timer(listener, timerEvent)
			end
			if record._cancelled or record._expired then
				-- Cancelled by its listener: done.
			elseif record._pauseTime then
				-- Paused by its listener: the resume puts it back.
				local nextTime = advance(record)
				if nextTime then
					record._time = nextTime
				end
			else
				if not record._removed then
					-- Paused and resumed by its listener: scheduled below.
					timer._remove(record)
				end
				local nextTime = advance(record)
				if nextTime then
					if record._inFrameIterations then
						timer:_insert(record, nextTime)
					else
						pending[#pending + 1] = record
						pendingTimes[#pendingTimes + 1] = nextTime
					end
				end
			end
		end
	end
	reinsertPending()
end

return timer
