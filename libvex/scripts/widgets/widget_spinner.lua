-- widget_spinner: widget.newSpinner. An image that turns by a step at a fixed
-- interval while started.

local widget = require("widget")

local M = {
	_options = {},
	_widgetName = "widget.newSpinner",
}

function M.new(options, theme)
	options = options or {}
	widget._checkRequirements(options, theme, M._widgetName)
	theme = theme or {}
	local name = M._widgetName
	local opt = widget._commonOptions(options, "widget_spinner")
	opt.width = widget._requireSize(options.width or theme.width, "width", name)
	opt.height = widget._requireSize(options.height or theme.height, "height", name)
	opt.time = options.time or theme.time or 1000
	opt.deltaAngle = options.deltaAngle or theme.deltaAngle or 1
	opt.incrementEvery = options.incrementEvery or theme.incrementEvery or 1
	opt.count = options.count or theme.count or 0
	local sheet = widget._sheetFor(options, theme)
	local startFrame = widget._frame(options, theme, "startFrame")

	local spinner = widget._new({ left = opt.left, top = opt.top, id = opt.id, baseDir = opt.baseDir, widgetType = "spinner" })
	local image
	if opt.count and opt.count > 1 then
		image = display.newSprite(spinner, sheet, { name = "spin", start = startFrame, count = opt.count, time = opt.time })
		image.width, image.height = opt.width, opt.height
	else
		image = widget._newImageRect(spinner, sheet, startFrame, opt.width, opt.height)
	end
	local view = { _image = image, _deltaAngle = opt.deltaAngle, _incrementEvery = opt.incrementEvery }
	spinner._view = view

	function spinner:start()
		if view._timer then
			if view._paused then
				timer.resume(view._timer)
			end
		else
			view._timer = widget._timer(self, view._incrementEvery, function()
				image.rotation = image.rotation + view._deltaAngle
			end, 0)
		end
		view._paused = false
		if image.play then
			image:play()
		end
	end

	function spinner:stop()
		if view._timer and not view._paused then
			timer.pause(view._timer)
			view._paused = true
		end
		if image.pause then
			image:pause()
		end
	end

	function spinner:_finalize()
		if view._timer then
			timer.cancel(view._timer)
			view._timer = nil
		end
	end

	return widget._place(spinner, opt)
end

return M
