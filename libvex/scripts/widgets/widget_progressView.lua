-- widget_progressView: widget.newProgressView. A rounded track whose inner
-- fill shows a progress from 0 to 1, moved at once or by a transition.

local widget = require("widget")

local M = {
	_options = {},
	_widgetName = "widget.newProgressView",
}

local max, min = math.max, math.min

function M.new(options, theme)
	options = options or {}
	widget._checkRequirements(options, theme, M._widgetName)
	theme = theme or {}
	local name = M._widgetName
	local opt = widget._commonOptions(options, "widget_progressView")
	opt.width = widget._requireSize(options.width, "width", name)
	opt.height = 6
	opt.isAnimated = options.isAnimated or false
	local fillXOffset = options.fillXOffset or theme.fillXOffset or 0
	local fillYOffset = options.fillYOffset or theme.fillYOffset or 0
	local padding = options.padding or theme.fillOuterWidth or 0
	local fillWidth = widget._requireSize(options.fillWidth or theme.fillWidth, "fillWidth", name)
	local fillHeight = widget._requireSize(options.fillHeight or theme.fillHeight, "fillHeight", name)
	local outerWidth = widget._requireSize(options.fillOuterWidth or theme.fillOuterWidth, "outerWidth", name)
	local outerHeight = widget._requireSize(options.fillOuterHeight or theme.fillOuterHeight, "outerHeight", name)
	local sheet = widget._sheetFor(options, theme)

	local progressView = widget._new({ left = opt.left, top = opt.top, id = opt.id, baseDir = opt.baseDir,
		widgetType = "progressView" })
	local view = { _progress = 0, _isAnimated = opt.isAnimated }
	progressView._view = view
	local function frame(key)
		return widget._frame(options, theme, key)
	end
	local outerLeft = widget._newImageRect(progressView, sheet, frame("fillOuterLeftFrame"), outerWidth, outerHeight)
	local outerMiddle = widget._newImageRect(progressView, sheet, frame("fillOuterMiddleFrame"), outerWidth, outerHeight)
	local outerRight = widget._newImageRect(progressView, sheet, frame("fillOuterRightFrame"), outerWidth, outerHeight)
	local fill = display.newGroup()
	progressView:insert(fill)
	local innerLeft = widget._newImageRect(fill, sheet, frame("fillInnerLeftFrame"), fillWidth, fillHeight)
	local innerMiddle = widget._newImageRect(fill, sheet, frame("fillInnerMiddleFrame"), fillWidth, fillHeight)
	local innerRight = widget._newImageRect(fill, sheet, frame("fillInnerRightFrame"), fillWidth, fillHeight)
	view._fill, view._fillMiddle = fill, innerMiddle

	-- The fill's left end stays put; its middle stretches to the progress.
	local function setFill(width)
		view._fillWidth = width
		local w = max(0, width - 2 * fillWidth)
		local left = -view._width * 0.5 + fillXOffset
		innerLeft.x = left + fillWidth * 0.5
		innerMiddle.width = max(0.01, w)
		innerMiddle.x = left + fillWidth + w * 0.5
		innerRight.x = left + fillWidth + w + fillWidth * 0.5
		fill.isVisible = width > 0
	end

	local function layout(width, height)
		view._width = width
		local middle = max(0.01, width - 2 * outerWidth)
		outerLeft.x = -width * 0.5 + outerWidth * 0.5
		outerMiddle.width = middle
		outerMiddle.x = 0
		outerRight.x = width * 0.5 - outerWidth * 0.5
		local y = -outerHeight * 0.5 + fillYOffset + fillHeight * 0.5
		innerLeft.y, innerMiddle.y, innerRight.y = y, y, y
		view._span = max(0, width - 2 * fillXOffset)
		setFill(view._span * view._progress)
	end
	layout(opt.width, opt.height)
	view._padding = padding

	function progressView:setProgress(progress)
		progress = max(0, min(1, tonumber(progress) or 0))
		view._progress = progress
		if view._tween then
			transition.cancel(view._tween)
			transition.cancel(view._tweenRight)
			view._tween = nil
		end
		local target = view._span * progress
		if view._isAnimated and target > 0 then
			-- The middle and the right end tween to where setFill puts them.
			local w = max(0, target - 2 * fillWidth)
			local left = -view._width * 0.5 + fillXOffset
			fill.isVisible = true
			view._fillWidth = target
			view._tween = transition.to(innerMiddle, { width = max(0.01, w), x = left + fillWidth + w * 0.5, time = 300 })
			view._tweenRight = transition.to(innerRight, { x = left + fillWidth + w + fillWidth * 0.5, time = 300 })
		else
			setFill(target)
		end
	end

	function progressView:getProgress()
		return view._progress
	end

	function progressView:resizeView(width, height)
		layout(width or view._width, height)
	end

	function progressView:_finalize()
		if view._tween then
			transition.cancel(view._tween)
			transition.cancel(view._tweenRight)
		end
	end

	return widget._place(progressView, opt)
end

return M
