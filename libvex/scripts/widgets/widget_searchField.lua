-- widget_searchField: widget.newSearchField. A rounded field with a
-- magnifying glass, a native text field and a cancel button that clears it.

local widget = require("widget")

local M = {
	_options = {},
	_widgetName = "widget.newSearchField",
}

function M.new(options, theme)
	options = options or {}
	widget._checkRequirements(options, theme, M._widgetName)
	theme = theme or {}
	local name = M._widgetName
	local opt = widget._commonOptions(options, "widget_searchField")
	opt.width = options.width or 150
	opt.height = options.height or 60
	opt.placeholder = options.placeholder or ""
	local textFieldXOffset, textFieldYOffset = options.textFieldXOffset or 0, options.textFieldYOffset or 0
	local textFieldWidth = options.textFieldWidth or theme.textFieldWidth or opt.width - 40
	local textFieldHeight = options.textFieldHeight or theme.textFieldHeight or 20
	local cancelX, cancelY = options.cancelButtonXOffset or 0, options.cancelButtonYOffset or 0
	local edgeWidth = widget._requireSize(options.edgeWidth or theme.edgeWidth, "edgeFrameWidth", name)
	local edgeHeight = widget._requireSize(options.edgeHeight or theme.edgeHeight, "edgeFrameHeight", name)
	local glassW = widget._requireSize(options.magnifyingGlassFrameWidth or theme.magnifyingGlassFrameWidth, "magnifyingGlassFrameWidth", name)
	local glassH = widget._requireSize(options.magnifyingGlassFrameHeight or theme.magnifyingGlassFrameHeight, "magnifyingGlassFrameHeight", name)
	local cancelW = widget._requireSize(options.cancelFrameWidth or theme.cancelFrameWidth, "cancelFrameWidth", name)
	local cancelH = widget._requireSize(options.cancelFrameHeight or theme.cancelFrameHeight, "cancelFrameHeight", name)
	local sheet = widget._sheetFor(options, theme)
	local function frame(key)
		return widget._frame(options, theme, key)
	end

	local field = widget._new({ left = opt.left, top = opt.top, id = opt.id, baseDir = opt.baseDir, widgetType = "searchField" })
	local W = opt.width
	local left = widget._newImageRect(field, sheet, frame("leftFrame"), edgeWidth, edgeHeight)
	left.x = -W * 0.5 + edgeWidth * 0.5
	local middle = widget._newImageRect(field, sheet, frame("middleFrame"), math.max(0.01, W - 2 * edgeWidth), edgeHeight)
	local right = widget._newImageRect(field, sheet, frame("rightFrame"), edgeWidth, edgeHeight)
	right.x = W * 0.5 - edgeWidth * 0.5
	local glass = widget._newImageRect(field, sheet, frame("magnifyingGlassFrame"), glassW, glassH)
	glass.x = left.x + 2
	local cancel = widget._newImageRect(field, sheet, frame("cancelFrame"), cancelW, cancelH)
	cancel.x, cancel.y = right.x - 2 + cancelX, cancelY
	cancel.isVisible = false
	field._cancel = cancel

	local textField = native.newTextField(0, 0, textFieldWidth, textFieldHeight)
	field:insert(textField)
	textField.x, textField.y = textFieldXOffset + (glassW - cancelW) * 0.5, textFieldYOffset
	textField.placeholder = opt.placeholder
	textField.hasBackground = false
	field.textField = textField
	local listener = options.listener

	textField:addEventListener("userInput", function(event)
		if event.phase == "editing" then
			cancel.isVisible = string.len(event.text or textField.text or "") > 0
		elseif event.phase == "submitted" then
			native.setKeyboardFocus(nil)
		end
		if listener then
			return listener(event)
		end
	end)

	local function clear()
		textField.text = ""
		cancel.isVisible = false
		return true
	end
	cancel:addEventListener("tap", clear)
	cancel:addEventListener("touch", function(event)
		if event.phase == "ended" then
			return clear()
		end
		return true
	end)

	function field:_finalize()
		if textField.removeSelf then
			textField:removeSelf()
		end
	end

	return widget._place(field, opt)
end

return M
