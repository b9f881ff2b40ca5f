-- widget_scrollview: widget.newScrollView. A clipped area whose content the
-- user drags and flings (widget_momentumScrolling), with a fixed group above
-- it, paddings, axis locks, a scroll bar and the mouse wheel.

local widget = require("widget")
local Momentum = require("widget_momentumScrolling")

local M = {
	_options = {},
	_widgetName = "widget.newScrollView",
}

local max, min = math.max, math.min

local function scaleWarning()
	print("WARNING: " .. M._widgetName .. " does not support scaling")
end

-- A timer that does nothing once its scroll view is gone; the view's list
-- holds only the timers still to come.
local function later(scrollView, delay, f)
	local handle
	handle = timer.performWithDelay(delay, function()
		local list = scrollView._timers
		for i = #list, 1, -1 do
			if list[i] == handle then
				table.remove(list, i)
				break
			end
		end
		if scrollView._widgetFinalized or not scrollView._view or not scrollView.parent then
			return
		end
		f()
	end)
	scrollView._timers[#scrollView._timers + 1] = handle
	return handle
end

local function rebuildScrollBar(scrollView)
	local view = scrollView._view
	if view._scrollBar then
		display.remove(view._scrollBar)
		view._scrollBar = nil
	end
	if view._hideScrollBar or scrollView._isLocked or view._isVerticalScrollingDisabled then
		return
	end
	if (view._scrollHeight or 0) > view._height then
		view._scrollBar = Momentum.createScrollBar(view, view._scrollBarOptions)
	end
end

function M.new(options)
	options = options or {}
	local v1 = widget._isGraphicsV1()
	local opt = {}
	opt.left, opt.top = options.left or 0, options.top or 0
	opt.x, opt.y = options.x, options.y
	if opt.x and opt.y then
		opt.left, opt.top = 0, 0
	end
	opt.width = options.width or display.contentWidth
	opt.height = options.height or display.contentHeight
	opt.id = options.id or "widget_scrollView"
	opt.baseDir = options.baseDir or system.ResourceDirectory
	opt.hideBackground = options.hideBackground or false
	opt.backgroundColor = options.backgroundColor or widget._color({ 1, 1, 1, 1 })
	opt.topPadding, opt.bottomPadding = options.topPadding or 0, options.bottomPadding or 0
	opt.leftPadding, opt.rightPadding = options.leftPadding or 0, options.rightPadding or 0
	opt.horizontalScrollDisabled = options.horizontalScrollDisabled or false
	opt.verticalScrollDisabled = options.verticalScrollDisabled or false
	opt.friction = options.friction or 0.972
	opt.maxVelocity = options.maxVelocity or 1.5
	opt.scrollWidth = max(options.scrollWidth or opt.width, opt.width)
	opt.scrollHeight = max(options.scrollHeight or opt.height, opt.height)
	opt.hideScrollBar = options.hideScrollBar or false
	opt.isLocked = options.isLocked or false
	if opt.horizontalScrollDisabled and opt.verticalScrollDisabled then
		opt.isLocked = true
	end
	opt.scrollStopThreshold = options.scrollStopThreshold or 250
	opt.isBounceEnabled = options.isBounceEnabled ~= false
	opt.autoHideScrollBar = options.autoHideScrollBar ~= false
	opt.listener = options.listener
	opt.scrollBarOptions = options.scrollBarOptions or {}

	local scrollView = widget._newContainer({ width = opt.width, height = opt.height, left = opt.left, top = opt.top,
		id = opt.id, baseDir = opt.baseDir, widgetType = "scrollView" })
	scrollView._timers = {}
	scrollView._isLocked = opt.isLocked
	-- In 1.0 mode the scrolled group's origin is the top-left corner of the
	-- visible area (the container clips around its centre).
	local holder = scrollView
	if v1 then
		holder = display.newGroup()
		scrollView:insert(holder)
		holder.x, holder.y = -opt.width * 0.5, -opt.height * 0.5
	end
	scrollView._holder = holder
	-- Behind the scrolled group, a hit area the size of the view that does
	-- not move: a touch anywhere on the view scrolls it, wherever the content
	-- and its background have been scrolled to.
	local backstop = widget._newRect(holder, v1 and opt.width * 0.5 or 0, v1 and opt.height * 0.5 or 0, opt.width, opt.height)
	backstop.isVisible = false
	backstop.isHitTestable = true
	scrollView._backstop = backstop
	local view = display.newGroup()
	holder:insert(view)
	local fixed = display.newGroup()
	holder:insert(fixed)
	local ox, oy = v1 and 0 or -opt.width * 0.5, v1 and 0 or -opt.height * 0.5
	view.x, view.y = ox + opt.leftPadding, oy + opt.topPadding
	view._offsetX, view._offsetY = ox, oy
	if not v1 then
		fixed.x, fixed.y = ox, oy
	end

	local background = widget._newRect(view, opt.width * 0.5, opt.height * 0.5, opt.width, opt.height)
	background:setFillColor(unpack(opt.backgroundColor))
	if opt.hideBackground then
		background.isVisible = false
		background.isHitTestable = true
	end
	local collector = view
	if not v1 then
		collector = display.newGroup()
		view:insert(collector)
	end
	view._collectorGroup = collector
	scrollView._collectorGroup = collector

	view._width, view._height = opt.width, opt.height
	view._scrollWidth, view._scrollHeight = opt.scrollWidth, opt.scrollHeight
	view._topPadding, view._bottomPadding = opt.topPadding, opt.bottomPadding
	view._leftPadding, view._rightPadding = opt.leftPadding, opt.rightPadding
	view._friction, view._maxVelocity = opt.friction, opt.maxVelocity
	view._isLocked = opt.isLocked
	view._isHorizontalScrollingDisabled = opt.horizontalScrollDisabled
	view._isVerticalScrollingDisabled = opt.verticalScrollDisabled
	view.isBounceEnabled = opt.isBounceEnabled
	view.autoHideScrollBar = opt.autoHideScrollBar
	view.scrollStopThreshold = opt.scrollStopThreshold
	view._hideScrollBar = opt.hideScrollBar
	view._scrollBarOptions = opt.scrollBarOptions
	view._listener = opt.listener
	view._widgetType = "scrollView"
	view._isPlatformAndroid = system.getInfo("platformName") == "Android"
	view._timeHeld = 0
	view._velocity = 0
	view._delta = 0
	view._background = background
	view._fixedGroup = fixed
	scrollView._view = view
	scrollView._fixedGroup = fixed
	scrollView._momentumScrolling = Momentum:new()
	local momentum = scrollView._momentumScrolling

	function view:touch(event)
		if event.phase == "began" then
			self._timeHeld = event.time
		end
		if not scrollView._isLocked then
			momentum:_touch(self, event)
		end
		if self._listener then
			local copy = {}
			for k, v in pairs(event) do
				copy[k] = v
			end
			copy.target = scrollView
			copy.direction = Momentum._direction
			self._listener(copy)
		end
		return true
	end
	view:addEventListener("touch", view)
	local function forwardTouch(event)
		return view:touch(event)
	end
	background:addEventListener("touch", forwardTouch)
	backstop:addEventListener("touch", forwardTouch)

	function view:enterFrame(event)
		if not self.parent then
			Runtime:removeEventListener("enterFrame", self)
			return
		end
		momentum:_runtime(self, event)
		if scrollView.xScale ~= 1 or scrollView.yScale ~= 1 then
			scrollView.xScale, scrollView.yScale = 1, 1
			scaleWarning()
		end
	end
	Runtime:addEventListener("enterFrame", view)

	-- Methods ------------------------------------------------------------------

	local function stopMomentum()
		view._velocity = 0
		view._updateRuntime = false
	end

	function scrollView:getContentPosition()
		return view.x - ox, view.y - oy
	end

	function scrollView:scrollToPosition(params)
		params = params or {}
		stopMomentum()
		local target = {
			x = params.x and (params.x + ox) or view.x,
			y = params.y and (params.y + oy) or view.y,
			time = params.time or 400,
			transition = easing.inOutQuad,
			onComplete = params.onComplete,
		}
		if view._tween then
			transition.cancel(view._tween)
			view._tween = nil
		end
		if target.time == 0 then
			view.x, view.y = target.x, target.y
			if view._scrollBar then
				view._scrollBar:move()
			end
			if params.onComplete then
				params.onComplete()
			end
			return
		end
		view._tween = transition.to(view, target)
	end

	function scrollView:scrollTo(position, params)
		params = params or {}
		transition.cancel("_widgetScrollTransition")
		local target = { time = params.time or 400, transition = easing.inOutQuad, tag = "_widgetScrollTransition" }
		position = position or "top"
		if position == "bottom" then
			target.y = oy + min(opt.topPadding, -view._scrollHeight + view._height - view._bottomPadding)
		elseif position == "left" then
			target.x = ox + view._leftPadding
		elseif position == "right" then
			target.x = ox + min(view._leftPadding, -view._scrollWidth + view._width - view._rightPadding)
		else
			target.y = oy + view._topPadding
		end
		target.onComplete = function()
			stopMomentum()
			if params.onComplete then
				params.onComplete()
			end
		end
		transition.to(view, target)
	end

	function scrollView:takeFocus(event)
		local target = event.target
		display.getCurrentStage():setFocus(nil, event.id)
		if target then
			if target.parent and target.parent._widgetType == "scrollView" then
				target = target.parent
			end
			if type(target._loseFocus) == "function" then
				target:_loseFocus()
			end
		end
		local copy = {}
		for k, v in pairs(event) do
			copy[k] = v
		end
		copy.phase = "began"
		copy.target = view
		view:touch(copy)
	end

	function scrollView:setScrollWidth(w)
		later(self, 2, function()
			view._scrollWidth = max(w, view._width)
		end)
	end

	function scrollView:setScrollHeight(h)
		later(self, 2, function()
			view._scrollHeight = max(h, view._height)
			rebuildScrollBar(self)
		end)
	end

	function scrollView:updateScrollAreaSize()
		later(self, 1, function()
			local w, h = collector.contentWidth, collector.contentHeight
			if not v1 and collector.numChildren > 0 then
				local first = collector[1]
				local left = first.x - (first.anchorX or 0.5) * first.contentWidth
				local top = first.y - (first.anchorY or 0.5) * first.contentHeight
				if left > 0 then
					w = w + left
				end
				if top > 0 then
					h = h + top
				end
			end
			view._scrollWidth = max(w or 0, view._width)
			view._scrollHeight = max(h or 0, view._height)
			if not view._hideScrollBar then
				if view._scrollBar then
					display.remove(view._scrollBar)
					view._scrollBar = nil
				end
				if not self._isLocked and view._scrollHeight > view._height and not view._isVerticalScrollingDisabled then
					later(self, 2, function() rebuildScrollBar(self) end)
				end
			end
			local x, y = self:getContentPosition()
			self:scrollToPosition({ x = x, y = y, time = 0 })
		end)
	end

	function scrollView:setSize(w, h)
		self.width, self.height = w, h
		opt.width, opt.height = w, h
		background.width, background.height = w, h
		background.x, background.y = w * 0.5, h * 0.5
		backstop.width, backstop.height = w, h
		backstop.x, backstop.y = v1 and w * 0.5 or 0, v1 and h * 0.5 or 0
		local x, y = self:getContentPosition()
		ox, oy = v1 and 0 or -w * 0.5, v1 and 0 or -h * 0.5
		view._offsetX, view._offsetY = ox, oy
		if v1 then
			holder.x, holder.y = -w * 0.5, -h * 0.5
		end
		if not v1 then
			fixed.x, fixed.y = ox, oy
		end
		view._width, view._height = w, h
		view._scrollWidth, view._scrollHeight = max(view._scrollWidth, w), max(view._scrollHeight, h)
		view.x, view.y = x + ox, y + oy
		rebuildScrollBar(self)
	end

	function scrollView:setIsLocked(locked, axis)
		if type(locked) ~= "boolean" then
			return
		end
		if axis ~= nil and type(axis) ~= "string" then
			return
		end
		if axis == "horizontal" then
			view._isHorizontalScrollingDisabled = locked
		elseif axis == "vertical" then
			view._isVerticalScrollingDisabled = locked
		else
			view._isHorizontalScrollingDisabled = locked
			view._isVerticalScrollingDisabled = locked
		end
		self._isLocked = view._isHorizontalScrollingDisabled and view._isVerticalScrollingDisabled
		view._isLocked = self._isLocked
		if not self._isLocked then
			later(self, 2, function() rebuildScrollBar(self) end)
		end
	end

	function scrollView:_rebuildScrollBar()
		rebuildScrollBar(self)
	end

	function scrollView:getView()
		return view
	end

	function scrollView:getVelocity()
		return view._velocity
	end

	function scrollView:scale()
		scaleWarning()
	end

	-- Content goes into the collector; removing an object updates the area.
	local containerInsert, containerRemove = scrollView.insert, scrollView.remove
	function scrollView:insert(a, b)
		local object = b or a
		if type(a) == "number" then
			collector:insert(a, b)
		else
			collector:insert(a)
		end
		if type(object) == "table" and not object._scrollViewWrapped then
			object._scrollViewWrapped = true
			local removeSelf = object.removeSelf
			object.removeSelf = function(o, ...)
				local r = removeSelf(o, ...)
				if not scrollView._widgetFinalized and scrollView._view then
					scrollView:updateScrollAreaSize()
				end
				return r
			end
		end
		self:updateScrollAreaSize()
	end
	scrollView._containerInsert = containerInsert

	-- Objects of the view's own (its scroll bar) leave without touching the
	-- content's size: rebuilding the bar removes the old one.
	function scrollView:remove(item)
		if type(item) == "table" and item.parent ~= collector then
			if item.parent == self then
				containerRemove(self, item)
			end
			return
		end
		collector:remove(item)
		self:updateScrollAreaSize()
	end

	if widget.mouseEventsEnabled then
		function view:mouse(event)
			if event.type ~= "scroll" then
				return
			end
			local sx, sy = event.scrollX or 0, event.scrollY or 0
			if sx == 0 and sy == 0 then
				return
			end
			if sy == 0 and not view._isUsedInPickerWheel and view.autoHideScrollBar and view._scrollBar then
				view._scrollBar:hide()
			end
			local x, y = scrollView:getContentPosition()
			local nx, ny = x - sx, y - sy
			ny = max(min(ny, view._topPadding), -view._scrollHeight + view._bottomPadding + view._height)
			ny = min(ny, view._topPadding)
			nx = max(min(nx, view._leftPadding), -view._scrollWidth + view._rightPadding + view._width)
			nx = min(nx, view._leftPadding)
			if view._isVerticalScrollingDisabled then
				ny = y
			end
			if view._isHorizontalScrollingDisabled then
				nx = x
			end
			view.x, view.y = nx + ox, ny + oy
			if view._scrollBar then
				view._scrollBar:show()
				view._scrollBar:move()
				if view.autoHideScrollBar then
					view._scrollBar:hide()
				end
			end
			return true
		end
		view:addEventListener("mouse", view)
		local function forwardMouse(event)
			return view:mouse(event)
		end
		background:addEventListener("mouse", forwardMouse)
		backstop:addEventListener("mouse", forwardMouse)
	end

	function scrollView:_finalize()
		Runtime:removeEventListener("enterFrame", view)
		for _, handle in ipairs(self._timers) do
			timer.cancel(handle)
		end
		self._timers = {}
		if view._tween then
			transition.cancel(view._tween)
			view._tween = nil
		end
		if view._scrollBar then
			display.remove(view._scrollBar)
			view._scrollBar = nil
		end
	end

	-- maskFile: a mask over the whole view, centred on it, at the file's size.
	if options.maskFile then
		local mask = graphics.newMask(options.maskFile, opt.baseDir)
		if mask then
			scrollView:setMask(mask)
			scrollView._mask = mask
		end
	end

	local x, y = widget._calculatePosition(scrollView, opt)
	scrollView.x, scrollView.y = x, y
	rebuildScrollBar(scrollView)
	return scrollView
end

return M
