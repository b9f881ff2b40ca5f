-- transition: tweens of the numeric fields of display objects or plain tables,
-- advanced on every "enterFrame": delays, repeats, there-and-back loops,
-- pause, resume and cancel by tween, object, tag or all, phase listeners,
-- sequences and shorthand calls.

local Library = require("TavrinLibrary")
local easing = require("easing")

local type, pairs, ipairs, tonumber, tostring, error, assert, print, rawequal =
	type, pairs, ipairs, tonumber, tostring, error, assert, print, rawequal
local getTimer = system and system.getTimer
local _G = _G

-- The Runtime's listener helpers, looked up when used (the module also loads
-- where there is no Runtime).
local function verifyListener(listener, name)
	return _G.Runtime.verifyListener(listener, name)
end

local function callListener(listener, name, ...)
	return _G.Runtime.callListener(listener, name, ...)
end

local lib = Library:new({ name = "transition", publisherId = "org.playshell", version = 2.0 })

lib._transitionTable = {}
lib._enterFrameTweens = lib._transitionTable
lib._sequenceTable = {}
lib._prevSuspendTime = 0
lib._hasEventListener = false
lib.debugEnabled = false
lib.ignoreEmptyReference = false

-- Parameters that are never animated.
lib._reservedProperties = {
	time = true, delay = true, delta = true, iterations = true, tag = true, transition = true,
	onComplete = true, onPause = true, onResume = true, onCancel = true, onRepeat = true, onStart = true,
}
local reserved = lib._reservedProperties

-- Keys whose finish value must not be NaN.
lib._numberKeys = {
	x = true, y = true, xScale = true, yScale = true, rotation = true, width = true, height = true,
	alpha = true, xReference = true, yReference = true, maskX = true, maskY = true,
	maskScaleX = true, maskScaleY = true, maskRotation = true, delta = true,
}
local numberKeys = lib._numberKeys

local phases = { "onStart", "onComplete", "onPause", "onResume", "onCancel", "onRepeat" }

-- The tween being advanced: when its listener or easing raises, the pass
-- ends there and the next frame drops that tween.
local currentTween = nil
-- True from the start of a frame's pass to its end.
local passing = false

local function debugError(sentence, level)
	error("Transition 2.0: " .. sentence, level + 1)
end

local function call(tween, phase)
	local listener = tween["_" .. phase]
	if listener ~= nil then
		callListener(listener, phase, tween._target)
	end
end

function lib._initTween(tween, params)
	local target = tween._target
	local onStart = tween._onStart
	if onStart ~= nil then
		-- Runs once.
		tween._onStart = nil
		callListener(onStart, "onStart", target)
	end
	local keysStart, keysFinish = {}, {}
	local delta = params.delta
	for key, value in pairs(params) do
		if not reserved[key] then
			local current = target[key]
			if current ~= nil and current ~= false then
				local start, given = tonumber(current), tonumber(value)
				-- Only numbers are animated.
				if start ~= nil and given ~= nil then
					local finish = given
					if delta then
						finish = start + given
					end
					if numberKeys[key] and finish ~= finish then
						print("ERROR: Invalid number argument provided. Attempt to set property "
							.. tostring(key) .. " to NaN.")
						assert(false)
					end
					keysStart[key] = start
					keysFinish[key] = finish
				end
			end
		end
	end
	tween._keysStart = keysStart
	tween._keysFinish = keysFinish
end

function lib._addTween(tween)
	local list = lib._transitionTable
	if #list == 0 and #lib._enterFrameTweens > 0 then
		list = lib._enterFrameTweens
	end
	if #list == 0 and not lib._hasEventListener then
		lib._hasEventListener = true
		_G.Runtime:addEventListener("enterFrame", lib)
	end
	tween._instantiatedByTransLib = true
	list[#list + 1] = tween
end

-- The tween of transition.to and the calls made on it; level is the stack
-- level of the game's call.
local function newTween(target, params, callName, level)
	if type(target) ~= "table" then
		if lib.debugEnabled then
			debugError(" you have to pass a display object to a transition." .. callName .. " call.", level + 1)
		end
		return nil
	end
	if type(params) ~= "table" then
		if lib.debugEnabled then
			debugError(" you have to pass a params table to a transition." .. callName .. " call.", level + 1)
		end
		return nil
	end
	local tween = {
		_target = target,
		_timeStart = getTimer(),
		_duration = tonumber(params.time) or 500,
		iterations = tonumber(params.iterations) or 1,
		tag = params.tag or "",
		_transition = params.transition or easing.linear,
		_generatedByComposer = params.generatedBy == "composer",
		_keysStart = {},
		_keysFinish = {},
	}
	for _, phase in ipairs(phases) do
		tween["_" .. phase] = verifyListener(params[phase], phase)
	end
	local delay = params.delay
	if type(delay) == "number" and delay ~= 0 then
		tween._delay = delay
		local copy = {}
		for key, value in pairs(params) do
			copy[key] = value
		end
		tween._delayParams = copy
	else
		lib._initTween(tween, params)
	end
	lib._addTween(tween)
	return tween
end

function lib.to(target, params)
	return newTween(target, params, "to", 2)
end

-- From the given values (or offsets, with delta) back to the current ones.
local function fromParams(target, params)
	local reversed = {}
	for key, value in pairs(params) do
		local current = not reserved[key] and target[key]
		local start, given = tonumber(current), tonumber(value)
		if current ~= nil and current ~= false and start ~= nil and given ~= nil then
			if params.delta then
				target[key] = start + given
				reversed[key] = -given
			else
				target[key] = given
				reversed[key] = start
			end
		else
			reversed[key] = value
		end
	end
	return reversed
end

function lib.from(target, params)
	if type(target) == "table" and type(params) == "table" then
		params = fromParams(target, params)
	end
	return newTween(target, params, "from", 2)
end

function lib.loop(target, params)
	local tween = newTween(target, params, "loop", 2)
	if tween then
		tween._isLoop = true
	end
	return tween
end

-------------------------------------------------------------------------------
-- Frames

local function setKeys(target, keys)
	for key, value in pairs(keys) do
		target[key] = value
	end
end

-- Advances one tween; true when it leaves the list.
local function advance(tween, t)
	if tween._paused and tween._lastPausedTime == nil then
		tween._lastPausedTime = getTimer()
	end
	if tween._resume and not tween._transitionHasCompleted and tween._lastPausedTime ~= nil then
		tween._timeStart = tween._timeStart + getTimer() - tween._lastPausedTime
		tween._lastPausedTime = nil
		tween._paused = false
		tween._resume = false
	end
	if tween._cancelled then
		return true
	end
	if tween._paused then
		return false
	end
	if tween._delay ~= nil then
		if tween._timeStart + tween._delay > t then
			return false
		end
		tween._delay = nil
		tween._timeStart = t
		local params = tween._delayParams
		if params ~= nil then
			tween._delayParams = nil
			lib._initTween(tween, params)
		end
	end

	local target = tween._target
	local duration = tween._duration
	local elapsed = t - tween._timeStart
	if elapsed < 0 then
		elapsed = 0
	end
	if elapsed < duration then
		local at = elapsed
		if tween._isLoop then
			at = at * 2
			if at > duration then
				at = 2 * duration - at
			end
		end
		local ease, finish = tween._transition, tween._keysFinish
		for key, start in pairs(tween._keysStart) do
			target[key] = ease(at, duration, start, finish[key] - start)
		end
		return false
	end

	-- The cycle ended.
	if tween._isLoop or tween._transition == easing.continuousLoop then
		if tween.iterations == 1 then
			setKeys(target, tween._keysStart)
		end
	else
		setKeys(target, tween._keysFinish)
	end
	if tween.iterations == 1 then
		tween._transitionHasCompleted = true
		call(tween, "onComplete")
		return true
	end
	tween._transitionHasCompleted = false
	if tween.iterations > 0 then
		tween.iterations = tween.iterations - 1
	end
	tween._timeStart = tween._timeStart + duration
	call(tween, "onRepeat")
	return false
end

-- After a pass that a listener's error ended: the tween it was at stops,
-- finished ones leave, the rest go on with those added since.
local function recover()
	local kept = {}
	local interrupted = lib._enterFrameTweens
	for i = 1, #interrupted do
		local tween = interrupted[i]
		if not rawequal(tween, currentTween) and not tween._transitionHasCompleted then
			kept[#kept + 1] = tween
		end
	end
	local added = lib._transitionTable
	if not rawequal(added, interrupted) then
		for i = 1, #added do
			kept[#kept + 1] = added[i]
		end
	end
	lib._transitionTable = kept
	lib._enterFrameTweens = kept
	currentTween = nil
	passing = false
end

function lib.enterFrame(module, event)
	if passing then
		recover()
	end
	local t = event.time
	local list = lib._transitionTable
	lib._enterFrameTweens = list
	lib._transitionTable = {}
	passing = true
	local leaving = {}
	-- Tweens added during the pass are appended to list and advanced in it.
	local i = 1
	while i <= #list do
		local tween = list[i]
		currentTween = tween
		if advance(tween, t) then
			leaving[#leaving + 1] = i
		end
		i = i + 1
	end
	currentTween = nil
	for k = #leaving, 1, -1 do
		table.remove(list, leaving[k])
	end
	local added = lib._transitionTable
	for k = 1, #added do
		list[#list + 1] = added[k]
	end
	lib._transitionTable = list
	lib._enterFrameTweens = list
	passing = false
	if #list == 0 and lib._hasEventListener then
		lib._hasEventListener = false
		_G.Runtime:removeEventListener("enterFrame", lib)
	end
end

-------------------------------------------------------------------------------
-- Pause, resume and cancel

local function activeList()
	local list = lib._transitionTable
	if #list == 0 then
		list = lib._enterFrameTweens
	end
	return list
end

local function pauseTween(tween)
	tween._paused = true
	tween._resume = false
end

local function resumeTween(tween)
	tween._resume = true
	tween._paused = false
end

local function cancelTween(tween)
	tween._cancelled = true
end

local function reportPause(tween)
	if tween._paused and not tween._cancelled and not tween._pauseTriggered then
		tween._pauseTriggered = true
		tween._resumeTriggered = false
		call(tween, "onPause")
	end
end

local function reportResume(tween)
	if tween._resume and not tween._cancelled and not tween._resumeTriggered then
		tween._resumeTriggered = true
		tween._pauseTriggered = false
		call(tween, "onResume")
	end
end

local function reportCancel(tween)
	if tween._cancelled and not tween._cancelTriggered then
		tween._cancelTriggered = true
		call(tween, "onCancel")
	end
end

local function control(apply, report, reference, all)
	local mode
	if all then
		mode = "all"
	elseif type(reference) == "table" then
		if reference._instantiatedByTransLib then
			mode = "transition"
			apply(reference)
		else
			mode = "displayobject"
		end
	elseif type(reference) == "string" then
		mode = "tag"
	elseif reference == nil and not lib.ignoreEmptyReference then
		mode = "all"
	else
		return
	end
	local list = activeList()
	-- Listeners may add or end tweens: act on the list as it is now.
	local tweens = {}
	for i = 1, #list do
		tweens[i] = list[i]
	end
	for _, tween in ipairs(tweens) do
		if not tween._generatedByComposer then
			local matches = mode == "all"
				or (mode == "transition" and rawequal(tween, reference))
				or (mode == "displayobject" and rawequal(tween._target, reference))
				or (mode == "tag" and tween.tag == reference)
			if matches then
				apply(tween)
			end
		end
	end
	for _, tween in ipairs(tweens) do
		report(tween)
	end
end

function lib.pause(reference, all)
	control(pauseTween, reportPause, reference, all)
end

function lib.resume(reference, all)
	control(resumeTween, reportResume, reference, all)
end

function lib.cancel(reference, all)
	control(cancelTween, reportCancel, reference, all)
end

function lib.pauseAll()
	lib.pause(nil, true)
end

function lib.resumeAll()
	lib.resume(nil, true)
end

function lib.cancelAll()
	lib.cancel(nil, true)
end

-------------------------------------------------------------------------------
-- Suspension: the time suspended does not count.

local function onSystem(event)
	if event.type == "applicationSuspend" then
		lib._prevSuspendTime = getTimer()
	elseif event.type == "applicationResume" then
		local shift = getTimer() - lib._prevSuspendTime
		local seen = {}
		for _, list in ipairs({ lib._transitionTable, lib._enterFrameTweens }) do
			for _, tween in ipairs(list) do
				if not tween._transitionHasCompleted and not seen[tween] then
					seen[tween] = true
					tween._timeStart = tween._timeStart + shift
				end
			end
		end
	end
end
if _G.Runtime then
	_G.Runtime:addEventListener("system", onSystem)
end

-------------------------------------------------------------------------------
-- Sequences

function lib.newSequence(target, params)
	local sentence
	if target == nil then
		sentence = " you have to pass a target object to a transition.createSequence call."
	elseif type(params) ~= "table" then
		sentence = " you have to pass a params table to a transition.createSequence call."
	elseif params.name == nil then
		sentence = " you have to pass a name in the params table to a transition.createSequence call."
	elseif type(params.transitions) ~= "table" then
		sentence = " you have to pass a table of transitions in the params table to a transition.createSequence call."
	end
	if sentence then
		if lib.debugEnabled then
			debugError(sentence, 2)
		end
		return nil
	end
	local transitions = params.transitions
	lib._sequenceTable[params.name] = { transitions = transitions, object = target }
	-- Each starts after the ones before it have run, or with the one before it
	-- in mode "withPrevious".
	local delays, times = {}, {}
	for i, step in ipairs(transitions) do
		delays[i] = tonumber(step.delay) or 0
		times[i] = tonumber(step.time) or 500
	end
	local computed = {}
	local before = 0
	for i, step in ipairs(transitions) do
		local delay = delays[i] + before
		if step.mode == "withPrevious" and i > 1 then
			delay = delay - times[i - 1] - delays[i - 1]
		end
		computed[i] = delay
		before = before + delays[i]
		if step.mode ~= "withPrevious" then
			before = before + times[i]
		end
	end
	for i, step in ipairs(transitions) do
		step.delay = computed[i]
	end
end

function lib.runSequence(name)
	local sequence = name ~= nil and lib._sequenceTable[name]
	if not sequence then
		if lib.debugEnabled then
			if name == nil then
				debugError(" you have to pass a sequence name to a transition.runSequence call.", 2)
			end
			debugError(" the sequence name passed to the transition.runSequence call does not exist.", 2)
		end
		return
	end
	for _, step in ipairs(sequence.transitions) do
		step.mode = nil
		lib.to(sequence.object, step)
	end
end

-------------------------------------------------------------------------------
-- Shorthands: transition.to with time 500, delay 0 and linear easing by
-- default, the listeners and the tag passed through.

local function shorthand(name, fill)
	lib[name] = function(target, params)
		if target == nil then
			if lib.debugEnabled then
				debugError(" you have to pass a target object to a transition." .. name .. " call.", 2)
			end
			return nil
		end
		if type(params) ~= "table" then
			params = {}
		end
		local p = {
			time = params.time or 500,
			delay = params.delay or 0,
			transition = params.transition or easing.linear,
			tag = params.tag,
		}
		for _, phase in ipairs(phases) do
			p[phase] = params[phase]
		end
		fill(p, target, params)
		return newTween(target, p, name, 2)
	end
end

local function offset(target, params, key)
	return (tonumber(target[key]) or 0) + (tonumber(params[key]) or 0)
end

shorthand("moveTo", function(p, target, params)
	p.x, p.y, p.xScale, p.yScale, p.alpha = params.x, params.y, params.xScale, params.yScale, params.alpha
end)

shorthand("moveBy", function(p, target, params)
	p.x, p.y = offset(target, params, "x"), offset(target, params, "y")
	p.xScale, p.yScale, p.alpha = params.xScale, params.yScale, params.alpha
end)

shorthand("scaleTo", function(p, target, params)
	p.xScale, p.yScale, p.alpha, p.x, p.y = params.xScale, params.yScale, params.alpha, params.x, params.y
end)

shorthand("scaleBy", function(p, target, params)
	p.xScale, p.yScale = offset(target, params, "xScale"), offset(target, params, "yScale")
	p.alpha, p.x, p.y = params.alpha, params.x, params.y
end)

shorthand("fadeIn", function(p, target, params)
	p.alpha, p.x, p.y = 1, params.x, params.y
end)

shorthand("fadeOut", function(p, target, params)
	p.alpha, p.x, p.y = 0, params.x, params.y
end)

shorthand("blink", function(p, target, params)
	p.alpha = 0
	p.time = (params.time or 500) / 2
	p.transition = easing.continuousLoop
	p.iterations = -1
end)

-------------------------------------------------------------------------------
-- Dissolve: src fades out and hides, dst shows and fades in.

function lib._dissolvePrepareSrc(target)
	target.alpha = 1
end

function lib._setInvisible(target)
	target.isVisible = false
end

function lib._dissolvePrepareDst(target)
	target.alpha = 0
	target.isVisible = true
end

function lib.dissolve(src, dst, time, delay)
	time = time or 500
	lib.to(src, { alpha = 0, time = time, delay = delay,
		onStart = lib._dissolvePrepareSrc, onComplete = lib._setInvisible })
	lib.to(dst, { alpha = 1, time = time, delay = delay, onStart = lib._dissolvePrepareDst })
end

return lib
