-- widget_tabbar: widget.newTabBar. A bar of tab buttons (an icon from two
-- image files and a label each) of which one is selected.

local widget = require("widget")

local M = {
	_options = {},
	_widgetName = "widget.newTabBar",
}

function M.new(options, theme)
	options = options or {}
	widget._checkRequirements(options, theme, M._widgetName)
	theme = theme or {}
	local name = M._widgetName
	local opt = widget._commonOptions(options, "widget_tabBar")
	opt.width = options.width or theme.width or display.contentWidth
	opt.height = options.height or theme.height or 52
	opt.buttons = options.buttons or {}
	local font = theme.defaultLabelFont or native.systemFont
	local size = theme.defaultLabelSize or 10
	local themeColor = theme.defaultLabelColor and { default = widget._themeColor(theme.defaultLabelColor.default),
		over = widget._themeColor(theme.defaultLabelColor.over) }
	local files = options.backgroundFile or options.tabSelectedLeftFile or options.tabSelectedRightFile
		or options.tabSelectedMiddleFile
	local sheet = not files and widget._sheetFor(options, theme)
	local bgWidth = options.backgroundFrameWidth or theme.backgroundFrameWidth
	local bgHeight = options.backgroundFrameHeight or theme.backgroundFrameHeight
	local selWidth = options.tabSelectedFrameWidth or theme.tabSelectedFrameWidth
	local selHeight = options.tabSelectedFrameHeight or theme.tabSelectedFrameHeight or opt.height
	if files then
		for _, key in ipairs({ "backgroundFile", "tabSelectedLeftFile", "tabSelectedRightFile", "tabSelectedMiddleFile" }) do
			widget._requireSize(options[key], key, name)
		end
	else
		widget._requireSize(bgWidth, "backgroundFrameWidth", name)
		widget._requireSize(bgHeight, "backgroundFrameHeight", name)
		widget._requireSize(selWidth, "tabSelectedFrameWidth", name)
	end

	local bar = widget._new({ left = opt.left, top = opt.top, id = opt.id, baseDir = opt.baseDir, widgetType = "tabBar" })
	local W, H = opt.width, opt.height
	local function image(fileKey, frameKey, w, h)
		if files then
			return widget._newImageRect(bar, options[fileKey], opt.baseDir, w, h)
		end
		return widget._newImageRect(bar, sheet, widget._frame(options, theme, frameKey), w, h)
	end
	local background = image("backgroundFile", "backgroundFrame", W, H)
	selWidth = selWidth or 10
	local count = #opt.buttons
	local spacing = count > 0 and W / count or W
	local highlight = display.newGroup()
	bar:insert(highlight)
	local hl = image("tabSelectedLeftFile", "tabSelectedLeftFrame", selWidth, selHeight)
	local hm = image("tabSelectedMiddleFile", "tabSelectedMiddleFrame", math.max(0.01, spacing - 2 * selWidth), selHeight)
	local hr = image("tabSelectedRightFile", "tabSelectedRightFrame", selWidth, selHeight)
	highlight:insert(hl)
	highlight:insert(hm)
	highlight:insert(hr)
	hl.x = -spacing * 0.5 + selWidth * 0.5
	hr.x = spacing * 0.5 - selWidth * 0.5
	highlight.isVisible = false

	local view = { _buttons = {}, _highlight = highlight }
	bar._view = view
	for i, b in ipairs(opt.buttons) do
		local button = display.newGroup()
		bar:insert(button)
		button.x = -W * 0.5 + (i - 0.5) * spacing
		button.id = b.id or i
		button._index = i
		button._onPress = b.onPress
		local hit = widget._newRect(button, 0, 0, spacing, H)
		hit.isVisible = false
		hit.isHitTestable = true
		local iconHeight = 0
		if b.defaultFile then
			local w, h = b.width or 32, b.height or 32
			button._default = widget._newImageRect(button, b.defaultFile, b.baseDir or opt.baseDir, w, h)
			button._over = widget._newImageRect(button, b.overFile or b.defaultFile, b.baseDir or opt.baseDir, w, h)
			iconHeight = h
		end
		local colour = b.labelColor or themeColor or { default = widget._color({ 0, 0, 0 }), over = widget._color({ 0, 0, 0 }) }
		colour.over = colour.over or colour.default
		button._labelColor = colour
		if b.label then
			button._label = widget._newText(button, b.label, 0, 0, b.font or font, b.size or size)
		end
		-- The icon above the label, the pair centred in the bar.
		local labelHeight = button._label and button._label.contentHeight or 0
		local top = -(iconHeight + labelHeight) * 0.5
		if button._default then
			button._default.y = top + iconHeight * 0.5 + (b.labelYOffset and 0 or 0)
			button._over.y = button._default.y
		end
		if button._label then
			button._label.x = b.labelXOffset or 0
			button._label.y = top + iconHeight + labelHeight * 0.5 + (b.labelYOffset or 0)
		end
		view._buttons[i] = button
	end

	local function show(index)
		for i, button in ipairs(view._buttons) do
			local on = i == index
			button.selected = on
			if button._default then
				button._default.isVisible = not on
				button._over.isVisible = on
			end
			if button._label then
				button._label:setFillColor(unpack(on and button._labelColor.over or button._labelColor.default))
			end
		end
		local button = view._buttons[index]
		highlight.isVisible = button ~= nil
		if button then
			highlight.x = button.x
		end
		view._selected = index
	end

	local function press(button)
		show(button._index)
		if button._onPress then
			button._onPress({ name = "tabBarPress", phase = "press", target = button })
		end
	end

	for _, button in ipairs(view._buttons) do
		button:addEventListener("touch", function(event)
			if event.phase == "began" then
				press(button)
			end
			return true
		end)
	end

	local initial
	for i, b in ipairs(opt.buttons) do
		if b.selected then
			initial = i
		end
	end
	show(initial)

	function bar:setSelected(buttonIndex, invokeListener)
		local n = #view._buttons
		if type(buttonIndex) ~= "number" or buttonIndex < 1 or buttonIndex > n or buttonIndex % 1 ~= 0 then
			print("WARNING: " .. name .. " - 'buttonIndex' parameter for 'object:setSelected()' must be a positive integer between 1 and " .. n)
			return
		end
		if invokeListener then
			press(view._buttons[buttonIndex])
		else
			show(buttonIndex)
		end
	end

	function bar:getSelected()
		return view._selected
	end

	return widget._place(bar, opt)
end

return M
