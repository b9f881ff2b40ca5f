-- widget_stepper: widget.newStepper. A minus and a plus half that step a value
-- between its limits; holding one repeats, faster after a number of steps.

local widget = require("widget")

local M = {
	_options = {},
	_widgetName = "widget.newStepper",
}

function M.new(options, theme)
	options = options or {}
	widget._checkRequirements(options, theme, M._widgetName)
	theme = theme or {}
	local name = M._widgetName
	local opt = widget._commonOptions(options, "widget_stepper")
	opt.width = widget._requireSize(options.width or theme.width, "width", name)
	opt.height = widget._requireSize(options.height or theme.height, "height", name)
	opt.initialValue = options.initialValue or 0
	opt.minimumValue = options.minimumValue or 0
	opt.maximumValue = options.maximumValue
	opt.timerIncrementSpeed = options.timerIncrementSpeed or 1000
	opt.changeSpeedAtIncrement = options.changeSpeedAtIncrement or 5
	local sheet = widget._sheetFor(options, theme)
	local function frame(key)
		return widget._frame(options, theme, key)
	end

	local stepper = widget._new({ left = opt.left, top = opt.top, id = opt.id, baseDir = opt.baseDir, widgetType = "stepper" })
	local sprite = display.newSprite(stepper, sheet, {
		{ name = "default", start = frame("defaultFrame"), count = 1 },
		{ name = "noMinus", start = frame("noMinusFrame"), count = 1 },
		{ name = "noPlus", start = frame("noPlusFrame"), count = 1 },
		{ name = "minusActive", start = frame("minusActiveFrame"), count = 1 },
		{ name = "plusActive", start = frame("plusActiveFrame"), count = 1 },
	})
	sprite.width, sprite.height = opt.width, opt.height
	local view = {
		_sprite = sprite, _value = opt.initialValue, _min = opt.minimumValue, _max = opt.maximumValue,
		_onPress = options.onPress, _onHold = options.onHold, _speed = opt.timerIncrementSpeed,
		_changeAt = opt.changeSpeedAtIncrement,
	}
	stepper._view = view
	stepper.value = view._value
	stepper.minimumValue, stepper.maximumValue = view._min, view._max

	local function restingLook()
		if view._max and view._value >= view._max then
			widget._setSequence(sprite, "noPlus")
		elseif view._value <= view._min then
			widget._setSequence(sprite, "noMinus")
		else
			widget._setSequence(sprite, "default")
		end
	end
	restingLook()

	local function dispatch(event, phase)
		event.phase = phase
		event.value = view._value
		event.target = stepper
		if view._onPress then
			view._onPress(event)
		end
	end

	-- One step on the side held: the value changes, or the limit is reported.
	local function step(event)
		if view._side == "plus" then
			if view._max and view._value >= view._max then
				dispatch(event, "maxLimit")
				return
			end
			view._value = view._value + 1
			stepper.value = view._value
			widget._setSequence(sprite, "plusActive")
			dispatch(event, "increment")
		else
			if view._value <= view._min then
				dispatch(event, "minLimit")
				return
			end
			view._value = view._value - 1
			stepper.value = view._value
			widget._setSequence(sprite, "minusActive")
			dispatch(event, "decrement")
		end
	end

	local function stopRepeat()
		if view._timer then
			timer.cancel(view._timer)
			view._timer = nil
		end
	end

	-- Holding repeats the step; after changeSpeedAtIncrement steps the
	-- interval halves, down to a tenth of the first one.
	local function scheduleRepeat(event, delay)
		view._timer = widget._timer(stepper, delay, function()
			view._timer = nil
			view._steps = view._steps + 1
			step({ name = "touch", x = event.x, y = event.y, id = event.id })
			if view._onHold then
				view._onHold({ name = "touch", phase = "hold", target = stepper, value = view._value })
			end
			local nextDelay = delay
			if view._steps % view._changeAt == 0 then
				nextDelay = math.max(view._speed / 10, delay / 2)
			end
			scheduleRepeat(event, nextDelay)
		end)
	end

	function stepper:touch(event)
		local phase = event.phase
		if phase == "began" then
			local lx = self:contentToLocal(event.x, event.y)
			view._side = lx >= 0 and "plus" or "minus"
			view._isFocus = true
			view._steps = 0
			display.getCurrentStage():setFocus(self, event.id)
			step(event)
			scheduleRepeat(event, view._speed)
		elseif view._isFocus and (phase == "ended" or phase == "cancelled") then
			stopRepeat()
			view._isFocus = false
			display.getCurrentStage():setFocus(self, nil)
			restingLook()
		end
		return true
	end
	stepper:addEventListener("touch", stepper)

	function stepper:getValue()
		return view._value
	end

	function stepper:setValue(value)
		view._value = tonumber(value) or view._value
		self.value = view._value
		restingLook()
	end

	function stepper:_loseFocus()
		stopRepeat()
		view._isFocus = false
		restingLook()
	end

	function stepper:_finalize()
		stopRepeat()
	end

	return widget._place(stepper, opt)
end

return M
