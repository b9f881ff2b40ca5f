-- widget_momentumScrolling: the touch scrolling of the scroll view, the table
-- view and the picker wheel. The content follows the finger, locks to one
-- axis after a small movement, stretches at half speed beyond its limits,
-- coasts after a release with friction, springs back to its limits and drives
-- a themed scroll bar.

local widget = require("widget")

local M = require("TavrinPrototype"):newClass("widget_momentumScrolling")
M.scrollStopThreshold = 250
M._direction = nil
M._didSetLimits = false

local abs, floor, min, max = math.abs, math.floor, math.min, math.max
local LOCK_DISTANCE = 12
local SNAP_TIME = 400

local function halfSize(size)
	return widget._isGraphicsV1() and 0 or size * 0.5
end

local function setLimits(self, view)
	local k = halfSize(view._height or 0)
	self.bottomLimit = (view._topPadding or 0) - k
	if view._scrollHeight then
		self.upperLimit = -view._scrollHeight + view._height - (view._bottomPadding or 0) - k
	end
	local kx = halfSize(view._width or 0)
	self.rightLimit = (view._leftPadding or 0) - kx
	if view._scrollWidth then
		self.leftLimit = -view._scrollWidth + view._width - (view._rightPadding or 0) - kx
	end
	self._didSetLimits = true
end

local function notify(view, event)
	if type(view._listener) == "function" then
		view._listener(event)
	end
end

local function cancelTween(view)
	if view._tween then
		transition.cancel(view._tween)
		view._tween = nil
	end
end

local function tweenTo(self, view, key, value)
	cancelTween(view)
	local params = {
		time = view.isBounceEnabled == false and 0 or SNAP_TIME,
		transition = easing.outQuad,
		onComplete = function()
			view._tween = nil
			if not view._isFocus then
				notify(view, { phase = "stopped", target = view })
			end
		end,
	}
	params[key] = value
	view._tween = transition.to(view, params)
end

local function scrollBarTo(view, position)
	if view._scrollBar and view._scrollBar.setPositionTo then
		view._scrollBar:setPositionTo(position)
	end
end

local function scrollBarMove(view)
	if view._scrollBar and view._scrollBar.move then
		view._scrollBar:move()
	end
end

-- Vertical snap check: "top", "bottom" or "none", tweening back when animate.
function M:_checkVertical(view, animate)
	setLimits(self, view)
	if view._isVerticalScrollingDisabled then
		return "none"
	end
	local result = "none"
	local contentShorter = (view._scrollHeight or 0) < (view._height or 0)
	if view.y > self.bottomLimit or (contentShorter and not view._isUsedInPickerWheel) then
		result = "bottom"
	elseif self.upperLimit and view.y < self.upperLimit then
		result = "top"
	end
	if animate and result ~= "none" then
		scrollBarTo(view, result == "bottom" and "top" or "bottom")
		tweenTo(self, view, "y", result == "bottom" and self.bottomLimit or self.upperLimit)
	end
	return result
end

function M:_checkHorizontal(view, animate)
	setLimits(self, view)
	if view._isHorizontalScrollingDisabled then
		return "none"
	end
	local result = "none"
	if self.leftLimit and view.x < self.leftLimit then
		result = "left"
	elseif view.x > self.rightLimit then
		result = "right"
	end
	if animate and result ~= "none" then
		tweenTo(self, view, "x", result == "left" and self.leftLimit or self.rightLimit)
	end
	return result
end

local function beyondVertical(self, view)
	return view.y > self.bottomLimit or (self.upperLimit and view.y < self.upperLimit)
end

local function beyondHorizontal(self, view)
	return view.x > self.rightLimit or (self.leftLimit and view.x < self.leftLimit)
end

function M:_touch(view, event)
	local phase = event.phase
	if not view._isUsedInPickerWheel and phase == "began" and view.parent
		and not widget._isWithinBounds(view.parent, event) then
		display.getCurrentStage():setFocus(nil, event.id)
		view._isFocus = false
		if view._moveDirection == "horizontal" then
			self:_checkHorizontal(view, true)
		else
			self:_checkVertical(view, true)
		end
		return true
	end

	if phase == "began" then
		view._startXPos, view._startYPos = event.x, event.y
		view._prevXPos, view._prevYPos = event.x, event.y
		-- Velocities are measured from where the content is now.
		view._prevX, view._prevY = view.x, view.y
		view._delta, view._velocity, view._prevTime = 0, 0, 0
		view._moveDirection = nil
		view._trackVelocity = true
		view._updateRuntime = false
		setLimits(self, view)
		cancelTween(view)
		display.getCurrentStage():setFocus(event.target, event.id)
		view._isFocus = true
	elseif view._isFocus then
		if phase == "moved" then
			if not view._moveDirection then
				local dx, dy = abs(event.x - view._startXPos), abs(event.y - view._startYPos)
				if dx > LOCK_DISTANCE or dy > LOCK_DISTANCE then
					if view._scrollBar and (view._scrollHeight or 0) > (view._height or 0) and view._scrollBar.show then
						view._scrollBar:show()
					end
					if dx > dy and not view._isHorizontalScrollingDisabled then
						view._moveDirection = "horizontal"
						self:_checkVertical(view, true)
					elseif dy >= dx and not view._isVerticalScrollingDisabled then
						view._moveDirection = "vertical"
						self:_checkHorizontal(view, true)
					end
				end
			end
			if view._moveDirection == "horizontal" then
				view._delta = event.x - view._prevXPos
				view._prevXPos = event.x
				if beyondHorizontal(self, view) then
					view.x = view.x + view._delta * 0.5
				else
					view.x = view.x + view._delta
				end
				if view._widgetType == "scrollView" and view._listener then
					if view._delta < 0 then
						M._direction = "left"
					elseif view._delta > 0 then
						M._direction = "right"
					end
				end
				self:_checkHorizontal(view, view.isBounceEnabled == false)
			elseif view._moveDirection == "vertical" then
				view._delta = event.y - view._prevYPos
				view._prevYPos = event.y
				if beyondVertical(self, view) then
					view.y = view.y + view._delta * 0.5
				else
					view.y = view.y + view._delta
				end
				if view._widgetType == "scrollView" and view._listener then
					if view._delta < 0 then
						M._direction = "up"
					elseif view._delta > 0 then
						M._direction = "down"
					end
				end
				local animate = view.isBounceEnabled == false and not view._isUsedInPickerWheel
				local snap = view._isUsedInPickerWheel and "none" or self:_checkVertical(view, animate)
				if snap == "none" then
					scrollBarMove(view)
				end
			end
		elseif phase == "ended" or phase == "cancelled" then
			view._lastTime = event.time
			view._trackVelocity = false
			view._updateRuntime = true
			M._direction = nil
			local threshold = view.scrollStopThreshold or M.scrollStopThreshold
			if event.time - (view._timeHeld or 0) > threshold then
				view._velocity = 0
			end
			if (view._delta < 0 and view._velocity > 0) or (view._delta > 0 and view._velocity < 0) then
				view._velocity = -view._velocity
			end
			display.getCurrentStage():setFocus(nil, event.id)
			view._isFocus = false
			if view._moveDirection == "horizontal" then
				self:_checkHorizontal(view, true)
			else
				self:_checkVertical(view, true)
			end
		end
	end
end

local function clamp(view, v)
	local limit = view._maxVelocity or 2
	return max(-limit, min(limit, v))
end

function M:_runtime(view, event)
	if view._updateRuntime then
		local dt = event.time - (view._lastTime or event.time)
		view._lastTime = event.time
		if abs(view._velocity) < 0.01 then
			if view._velocity ~= 0 then
				notify(view, { phase = "stopped", target = view })
			end
			view._velocity = 0
			view._updateRuntime = false
			if view.autoHideScrollBar and view._scrollBar and view._scrollBar.hide then
				view._scrollBar:hide()
			end
			return
		end
		view._velocity = clamp(view, view._velocity * (view._friction or 0.972))
		if view._moveDirection == "horizontal" then
			view._hasHitLeftLimit, view._hasHitRightLimit = false, false
			view.x = view.x + view._velocity * dt
			local snap = self:_checkHorizontal(view, true)
			if snap == "left" or snap == "right" then
				view._updateRuntime = false
				if snap == "left" then
					view._hasHitLeftLimit = true
				else
					view._hasHitRightLimit = true
				end
				notify(view, { direction = snap, limitReached = true, target = view })
			end
		else
			view._hasHitTopLimit, view._hasHitBottomLimit = false, false
			view.y = view.y + view._velocity * dt
			scrollBarMove(view)
			local snap = self:_checkVertical(view, view._moveDirection == "vertical")
			if snap == "top" then
				if view.autoHideScrollBar and view._scrollBar and view._scrollBar.hide then
					view._scrollBar:hide()
				end
				view._hasHitTopLimit = true
				view._updateRuntime = false
				notify(view, { direction = "up", limitReached = true, phase = event.phase, target = view })
			elseif snap == "bottom" then
				if view.autoHideScrollBar and view._scrollBar and view._scrollBar.hide then
					view._scrollBar:hide()
				end
				view._hasHitBottomLimit = true
				view._updateRuntime = false
				notify(view, { direction = "down", limitReached = true, target = view })
			end
		end
	end

	if view._trackVelocity then
		local dt = event.time - view._prevTime
		view._prevTime = event.time
		if dt > 0 then
			if view._moveDirection == "horizontal" then
				local v = (view.x - view._prevX) / dt
				if v ~= 0 then
					view._velocity = clamp(view, v)
				end
				view._prevX = view.x
			elseif view._moveDirection == "vertical" then
				local v = (view.y - view._prevY) / dt
				if v ~= 0 then
					view._velocity = clamp(view, v)
				end
				view._prevY = view.y
			end
		end
	end
end

-- The scroll bar: three frames of the theme's "scrollBar" entry stacked to a
-- height in proportion to the visible part of the content, at the right edge.
function M.createScrollBar(view, options)
	options = options or {}
	local theme = widget.theme and widget.theme.scrollBar or {}
	local sheet = options.sheet
	local frameWidth = options.frameWidth or theme.frameWidth or 5
	local frameHeight = options.frameHeight or theme.frameHeight or 5
	local top, middle, bottom = options.topFrame, options.middleFrame, options.bottomFrame
	if not sheet then
		if not theme.sheet then
			return nil
		end
		sheet = widget._themeSheet(theme)
		top = widget._getFrameIndex(theme, theme.topFrame)
		middle = widget._getFrameIndex(theme, theme.middleFrame)
		bottom = widget._getFrameIndex(theme, theme.bottomFrame)
	end
	local owner = view.parent
	local bar = display.newGroup()
	;(owner._containerInsert or owner.insert)(owner, bar)
	local visible = view._height or 0
	local content = max(view._scrollHeight or visible, 1)
	local height = max(frameHeight * 2 + 1, floor(visible * visible / content))
	local t = widget._newImageRect(bar, sheet, top, frameWidth, frameHeight)
	local m = widget._newImageRect(bar, sheet, middle, frameWidth, max(1, height - 2 * frameHeight))
	local b = widget._newImageRect(bar, sheet, bottom, frameWidth, frameHeight)
	t.y = frameHeight * 0.5
	m.y = frameHeight + m.height * 0.5
	b.y = height - frameHeight * 0.5
	local offsetX = widget._isGraphicsV1() and 0 or -(view._width or 0) * 0.5
	local offsetY = widget._isGraphicsV1() and 0 or -visible * 0.5
	bar.x = offsetX + (view._width or 0) - frameWidth
	bar.alpha = 0
	bar._height = height

	function bar:move()
		local range = content - visible
		if range <= 0 then
			return
		end
		local scrolled = (view._topPadding or 0) - view.y + offsetY
		local fraction = max(0, min(1, scrolled / range))
		self.y = offsetY + fraction * (visible - height)
	end

	function bar:setPositionTo(position)
		if position == "top" then
			self.y = offsetY
		else
			self.y = offsetY + visible - height
		end
	end

	function bar:show()
		if self._fade then
			transition.cancel(self._fade)
			self._fade = nil
		end
		self.alpha = 1
	end

	function bar:hide()
		self._fade = transition.to(self, { time = 400, alpha = 0, transition = easing.outQuad })
	end

	bar:move()
	return bar
end

return M
