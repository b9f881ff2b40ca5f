-- widget_slider: widget.newSlider. A horizontal or vertical track with a fill
-- and a handle that the user drags; the value runs from 0 to 100.

local widget = require("widget")

local M = {
	_options = {},
	_widgetName = "widget.newSlider",
}

local max, min, floor = math.max, math.min, math.floor

-- Places the handle and the fill for the view's value.
local function layout(view)
	local f = view._value / 100
	local length, fw = view._length, view._frameWidth
	local start = -length * 0.5
	if view._vertical then
		-- Value 0 at the bottom.
		local y = -start - f * length
		view._handle.y = y
		local fillTop = min(-start - fw, y)
		view._fill.y = (fillTop + (-start - fw)) * 0.5
		view._fill.height = max(0.01, (-start - fw) - fillTop)
		view._fill.isVisible = view._fill.height > 0.5
	else
		local x = start + f * length
		view._handle.x = x
		local fillRight = max(start + fw, x)
		view._fill.x = (start + fw + fillRight) * 0.5
		view._fill.width = max(0.01, fillRight - (start + fw))
		view._fill.isVisible = view._fill.width > 0.5
	end
end

local function valueAt(view, slider, event)
	local lx, ly = slider:contentToLocal(event.x, event.y)
	local f
	if view._vertical then
		f = (view._length * 0.5 - ly) / view._length
	else
		f = (lx + view._length * 0.5) / view._length
	end
	return floor(max(0, min(1, f)) * 100 + 0.5)
end

function M.new(options, theme)
	options = options or {}
	widget._checkRequirements(options, theme, M._widgetName)
	theme = theme or {}
	local name = M._widgetName
	local opt = widget._commonOptions(options, "widget_slider")
	opt.orientation = options.orientation or "horizontal"
	if opt.orientation ~= "horizontal" and opt.orientation ~= "vertical" then
		error("ERROR: " .. name .. ": Unexpected orientation " .. name .. " supports either 'horizontal' or 'vertical' for the orientation", 3)
	end
	opt.width = options.width or theme.width or 200
	opt.height = options.height or theme.height or 200
	opt.value = options.value or 50
	local frameWidth = options.frameWidth or theme.frameWidth or 10
	local frameHeight = options.frameHeight or theme.frameHeight or 10
	local handleWidth = options.handleWidth or theme.handleWidth or frameHeight
	local handleHeight = options.handleHeight or theme.handleHeight or frameHeight
	local sheet = widget._sheetFor(options, theme)
	local vertical = opt.orientation == "vertical"

	local slider = widget._new({ left = opt.left, top = opt.top, id = opt.id, baseDir = opt.baseDir, widgetType = "slider" })
	local view = {
		_vertical = vertical, _value = max(0, min(100, opt.value)), _length = vertical and opt.height or opt.width,
		_frameWidth = frameWidth, _listener = options.listener,
	}
	slider._view = view
	local L = view._length
	-- A fixed hit area, so that the bounds do not follow the handle.
	local thickness = max(frameHeight, handleHeight, handleWidth)
	local area = vertical and widget._newRect(slider, 0, 0, thickness, L + handleHeight)
		or widget._newRect(slider, 0, 0, L + handleWidth, thickness)
	area.isVisible = false
	area.isHitTestable = true
	local function piece(key, themeKey, w, h, x, y)
		local image = widget._newImageRect(slider, sheet, widget._frame(options, theme, key, themeKey), w, h)
		image.x, image.y = x, y
		return image
	end
	if vertical then
		-- Frames laid out along y; frameWidth is the track's length step.
		piece("topFrame", nil, frameHeight, frameWidth, 0, -L * 0.5 + frameWidth * 0.5)
		piece("middleVerticalFrame", nil, frameHeight, max(0.01, L - 2 * frameWidth), 0, 0)
		piece("bottomFrame", nil, frameHeight, frameWidth, 0, L * 0.5 - frameWidth * 0.5)
		view._fill = piece("fillVerticalFrame", nil, frameHeight, 1, 0, 0)
	else
		piece("leftFrame", nil, frameWidth, frameHeight, -L * 0.5 + frameWidth * 0.5, 0)
		piece("middleFrame", nil, max(0.01, L - 2 * frameWidth), frameHeight, 0, 0)
		piece("rightFrame", nil, frameWidth, frameHeight, L * 0.5 - frameWidth * 0.5, 0)
		view._fill = piece("fillFrame", nil, 1, frameHeight, 0, 0)
	end
	view._handle = piece("handleFrame", nil, handleWidth, handleHeight, 0, 0)
	layout(view)

	function slider:touch(event)
		event.target = self
		local phase = event.phase
		if phase == "began" then
			display.getCurrentStage():setFocus(self, event.id)
			view._isFocus = true
		elseif not view._isFocus then
			return true
		end
		if phase == "began" or phase == "moved" then
			view._value = valueAt(view, self, event)
			layout(view)
		elseif phase == "ended" or phase == "cancelled" then
			display.getCurrentStage():setFocus(self, nil)
			view._isFocus = false
		end
		self.value = view._value
		if view._listener then
			event.value = view._value
			view._listener(event)
		end
		return true
	end
	slider:addEventListener("touch", slider)

	function slider:setValue(value)
		view._value = max(0, min(100, tonumber(value) or 0))
		self.value = view._value
		layout(view)
	end

	function slider:_loseFocus()
		view._isFocus = false
	end

	slider.value = view._value
	return widget._place(slider, opt)
end

return M
