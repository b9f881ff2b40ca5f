-- widget_switch: widget.newSwitch. An on/off switch whose background slides
-- under a mask, or a two-frame radio button or check box.

local widget = require("widget")

local M = {
	_options = {},
	_widgetName = "widget.newSwitch",
}

local SLIDE_TIME = 150

-- The background offsets of the sliding switch (on: handle right).
local function positions(view)
	local travel = view._backgroundWidth - view._overlayWidth
	return travel * 0.5, -travel * 0.5
end

-- Under the handle (seen through a translucent one, and past a round one's
-- edge) the paint of the side the switch is on.
local function showHandleBack(view, isOn)
	if view._handleBack and view._handleBackOn ~= isOn then
		view._handleBackOn = isOn
		widget._setSequence(view._handleBack, isOn and "on" or "off")
	end
end

local function showOnOff(view, isOn, animated, onComplete)
	local onX, offX = positions(view)
	local x = isOn and onX or offX
	if view._slide then
		transition.cancel(view._slide)
		view._slide = nil
	end
	showHandleBack(view, isOn)
	if animated then
		view._slide = transition.to(view._sliding, { x = x, time = SLIDE_TIME, transition = easing.outQuad,
			onComplete = function()
				view._slide = nil
				if onComplete then
					onComplete()
				end
			end })
	else
		view._sliding.x = x
		if onComplete then
			onComplete()
		end
	end
end

local function applyState(switch, isOn, animated, onComplete)
	local view = switch._view
	switch.isOn = isOn
	view._isOn = isOn
	if view._style == "onOff" then
		showOnOff(view, isOn, animated, onComplete)
	else
		widget._setSequence(view._sprite, isOn and "on" or "off")
		if onComplete then
			onComplete()
		end
	end
	if isOn and view._style == "radio" and switch.parent then
		local parent = switch.parent
		for i = 1, parent.numChildren do
			local other = parent[i]
			if other ~= switch and other._widgetType == "switch" and other._view and other._view._style == "radio" and other.isOn then
				applyState(other, false, false)
			end
		end
	end
end

local function touch(switch, event)
	local view = switch._view
	event.target = switch
	local phase = event.phase
	local call = function(f)
		if f then
			f(event)
		end
	end
	if phase == "began" then
		display.getCurrentStage():setFocus(switch, event.id)
		view._isFocus = true
		view._startX = event.x
		view._dragged = false
		if view._style == "onOff" and view._handle then
			widget._setSequence(view._handle, "over")
			view._startSlide = view._sliding.x
		end
		if view._onPress and not view._onEvent then
			call(view._onPress)
		end
	elseif view._isFocus then
		if phase == "moved" and view._style == "onOff" then
			local dx = event.x - view._startX
			if math.abs(dx) > 5 then
				view._dragged = true
			end
			if view._dragged then
				local onX, offX = positions(view)
				local dir = view._offDirection == "left" and -1 or 1
				view._sliding.x = math.max(offX, math.min(onX, view._startSlide + dx * dir))
				showHandleBack(view, view._sliding.x > (onX + offX) * 0.5)
			end
		elseif phase == "ended" or phase == "cancelled" then
			display.getCurrentStage():setFocus(switch, nil)
			view._isFocus = false
			if view._handle then
				widget._setSequence(view._handle, "default")
			end
			local inside = widget._isWithinBounds(switch, event)
			if phase == "ended" and (inside or view._dragged) then
				local newState
				if view._style == "onOff" and view._dragged then
					local onX, offX = positions(view)
					newState = view._sliding.x > (onX + offX) * 0.5
				elseif view._style == "radio" then
					newState = true
				else
					newState = not switch.isOn
				end
				applyState(switch, newState, view._style == "onOff")
				if view._onRelease and not view._onEvent then
					call(view._onRelease)
				end
			elseif view._style == "onOff" then
				showOnOff(view, switch.isOn, true)
			end
		end
	else
		return true
	end
	if view._onEvent and not view._onPress and not view._onRelease then
		call(view._onEvent)
	end
	return true
end

function M.new(options, theme)
	options = options or {}
	widget._checkRequirements(options, theme, M._widgetName)
	theme = theme or {}
	local name = M._widgetName
	local opt = widget._commonOptions(options, "widget_switch")
	opt.style = options.style or "onOff"
	opt.width = options.width or theme.width or 20
	opt.height = options.height or theme.height or 20
	opt.initialSwitchState = options.initialSwitchState or false
	opt.offDirection = options.offDirection or theme.offDirection or "right"
	local sheet = widget._sheetFor(options, theme)

	local switch = widget._new({ left = opt.left, top = opt.top, id = opt.id, baseDir = opt.baseDir, widgetType = "switch" })
	local view = {
		_style = opt.style, _offDirection = opt.offDirection, _isFocus = false,
		_onPress = options.onPress, _onRelease = options.onRelease, _onEvent = options.onEvent,
	}
	switch._view = view

	if opt.style == "onOff" then
		view._backgroundWidth = widget._requireSize(options.onOffBackgroundWidth or theme.backgroundWidth, "onOffBackgroundWidth", name)
		view._backgroundHeight = widget._requireSize(options.onOffBackgroundHeight or theme.backgroundHeight, "onOffBackgroundHeight", name)
		view._overlayWidth = widget._requireSize(options.onOffOverlayWidth or theme.overlayWidth, "onOffOverlayWidth", name)
		view._overlayHeight = widget._requireSize(options.onOffOverlayHeight or theme.overlayHeight, "onOffOverlayHeight", name)
		local bgFrame = widget._frame(options, theme, "onOffBackgroundFrame", "backgroundFrame")
		local overlayFrame = widget._frame(options, theme, "onOffOverlayFrame", "overlayFrame")
		local handleFrame = widget._frame(options, theme, "onOffHandleDefaultFrame", "handleDefaultFrame")
		local handleOverFrame = widget._frame(options, theme, "onOffHandleOverFrame", "handleOverFrame") or handleFrame
		-- The sliding background is clipped to the overlay's size (so the
		-- switch measures that) and rounded by the mask.
		local frameBox = widget._newClip(view._overlayWidth, view._overlayHeight)
		switch:insert(frameBox)
		local clip = display.newGroup()
		frameBox:insert(clip)
		local sliding = display.newGroup()
		clip:insert(sliding)
		if opt.offDirection == "left" then
			clip.xScale = -1
		end
		local bg = widget._newImageRect(sliding, sheet, bgFrame, view._backgroundWidth, view._backgroundHeight)
		local h = view._overlayHeight
		local handleX = view._backgroundWidth * 0.5 - view._overlayWidth + h * 0.5
		-- The theme's paint under the handle for each state (a game's own
		-- sheet draws its background as it likes).
		local backOn = not options.sheet and widget._getFrameIndex(theme, theme.handleBackOnFrame)
		local backOff = not options.sheet and widget._getFrameIndex(theme, theme.handleBackOffFrame)
		if backOn and backOff then
			local back = display.newSprite(sliding, sheet, {
				{ name = "on", start = backOn, count = 1 },
				{ name = "off", start = backOff, count = 1 },
			})
			back.width, back.height = h, h
			back.x = handleX
			view._handleBack = back
		end
		local handle = display.newSprite(sliding, sheet, {
			{ name = "default", start = handleFrame, count = 1 },
			{ name = "over", start = handleOverFrame, count = 1 },
		})
		handle.width, handle.height = h, h
		handle.x = handleX
		bg.x = 0
		local maskFile = options.onOffMask or theme.mask
		if maskFile then
			local mask = graphics.newMask(maskFile, opt.baseDir)
			if mask then
				clip:setMask(mask)
				clip.maskScaleX = view._overlayWidth / 52
				clip.maskScaleY = view._overlayHeight / 32
			end
		end
		local overlay = widget._newImageRect(switch, sheet, overlayFrame, view._overlayWidth, view._overlayHeight)
		view._sliding, view._handle, view._background, view._overlay, view._clip = sliding, handle, bg, overlay, clip
	else
		local frameOff = widget._frame(options, theme, "frameOff")
		local frameOn = widget._frame(options, theme, "frameOn")
		local sprite = display.newSprite(switch, sheet, {
			{ name = "off", start = frameOff, count = 1 },
			{ name = "on", start = frameOn, count = 1 },
		})
		sprite.width, sprite.height = opt.width, opt.height
		view._sprite = sprite
	end
	switch.isOn = opt.initialSwitchState
	applyState(switch, switch.isOn, false)

	switch:addEventListener("touch", function(event) return touch(switch, event) end)

	function switch:setState(params)
		params = params or {}
		if type(params.isOn) ~= "boolean" then
			error("setState - isOn (true/false) expected", 2)
		end
		applyState(self, params.isOn, params.isAnimated, params.onComplete)
	end

	function switch:_loseFocus()
		view._isFocus = false
		if view._handle then
			widget._setSequence(view._handle, "default")
		end
	end

	function switch:_finalize()
		if view._slide then
			transition.cancel(view._slide)
			view._slide = nil
		end
	end

	return widget._place(switch, opt)
end

return M
