-- widget_pickerWheel: widget.newPickerWheel. Columns of labels side by side,
-- each a table view whose rows snap so that one row sits in the selection
-- band across the middle.

local widget = require("widget")

local M = {
	_options = {},
	_widgetName = "widget.newPickerWheel",
}

local max, min, floor = math.max, math.min, math.floor
local SNAP_TIME = 100

local function resizableNumber(options, key, default)
	local value = options[key]
	if value == nil then
		return default
	end
	if type(value) ~= "number" then
		print("WARNING: " .. M._widgetName .. " - for resizable construction, '" .. key .. "' parameter must be a number; using " .. default .. " instead")
		return default
	end
	if value < 0 then
		print("WARNING: " .. M._widgetName .. " - for resizable construction, '" .. key .. "' parameter must be a positive number; using " .. default .. " instead")
		return default
	end
	return value
end

function M.new(options, theme)
	options = options or {}
	widget._checkRequirements(options, theme, M._widgetName)
	theme = theme or {}
	local opt = widget._commonOptions(options, "widget_pickerWheel")
	local resizable = options.style == "resizable"
	opt.columns = options.columns or {}
	opt.font = options.font or theme.font or (resizable and native.systemFont or native.systemFontBold)
	opt.fontSize = options.fontSize or theme.fontSize or (resizable and 20 or 22)
	opt.fontColor = options.fontColor or (theme.fontColor and widget._themeColor(theme.fontColor)) or widget._color({ 0.6, 0.6, 0.6 })
	opt.fontColorSelected = options.fontColorSelected or (theme.fontColorSelected and widget._themeColor(theme.fontColorSelected)) or widget._color({ 0, 0, 0 })
	opt.columnColor = options.columnColor or (theme.columnColor and widget._themeColor(theme.columnColor)) or widget._color({ 1, 1, 1 })
	opt.onValueSelected = options.onValueSelected
	opt.middleSpanOffset = options.middleSpanOffset or theme.middleSpanOffset or 0
	local rowHeight, borderPadding
	if resizable then
		rowHeight = resizableNumber(options, "rowHeight", 40)
		borderPadding = resizableNumber(options, "borderPadding", 0)
		opt.width = options.width or theme.width or 320
		opt.height = options.height or rowHeight * 5
	else
		rowHeight = theme.rowHeight or 40
		borderPadding = 0
		-- As wide as its columns when each gives its width.
		local sum = 0
		for _, c in ipairs(opt.columns) do
			sum = (sum and type(c.width) == "number") and sum + c.width or nil
		end
		opt.width = (sum and sum > 0) and sum or theme.width or display.contentWidth
		opt.height = theme.height or 222
	end
	local sheet = widget._sheetFor(options, theme)
	local function frame(key)
		return widget._frame(options, theme, key)
	end

	local picker = widget._new({ left = opt.left, top = opt.top, id = opt.id, baseDir = opt.baseDir, widgetType = "pickerWheel" })
	local W, H = opt.width, opt.height
	local innerW, innerH = W - 2 * borderPadding, H - 2 * borderPadding
	local background = widget._newImageRect(picker, sheet, frame("backgroundFrame"), innerW, innerH)

	-- Column widths: as given, the rest shared by the others.
	local columns = opt.columns
	local given, open = 0, 0
	for _, c in ipairs(columns) do
		if c.width then
			given = given + c.width
		else
			open = open + 1
		end
	end
	local share = open > 0 and max(0, innerW - given) / open or 0
	local view = { _columns = {}, _values = {} }
	picker._view = view
	local band = innerH * 0.5 + opt.middleSpanOffset
	local pad = band - rowHeight * 0.5

	local function select(ci, index, notify)
		local column = view._columns[ci]
		column._index = index
		for r = 1, column:getNumRows() do
			local row = column:getRowAtIndex(r)
			if row and row._label then
				row._label:setFillColor(unpack(r == index and opt.fontColorSelected or opt.fontColor))
			end
		end
		if notify and opt.onValueSelected then
			opt.onValueSelected({ name = "pickerWheel", column = ci, row = index, target = picker })
		end
	end

	local function scrollColumn(ci, index, time, notify)
		local column = view._columns[ci]
		local count = column:getNumRows()
		if count == 0 then
			return
		end
		index = max(1, min(count, index))
		column:scrollToPosition({ y = pad - (index - 1) * rowHeight, time = time, onComplete = function()
			select(ci, index, notify)
		end })
	end

	local x = -innerW * 0.5
	for ci, c in ipairs(columns) do
		local width = c.width or share
		local labels = c.labels or {}
		local align = c.align or "center"
		local column
		column = widget.newTableView({
			left = 0, top = 0, width = width, height = innerH, topPadding = pad, bottomPadding = innerH - pad - rowHeight,
			rowHeight = rowHeight, noLines = true, hideScrollBar = true, hideBackground = true,
			backgroundColor = opt.columnColor, _isUsedInPickerWheel = true, rowTouchDelay = 0,
			friction = 0.92,
			onRowRender = function(event)
				local row = event.row
				local text = tostring(labels[row.index] or "")
				local label = widget._newText(row, text, 0, rowHeight * 0.5, opt.font, opt.fontSize)
				if align == "left" then
					label.anchorX = 0
					label.x = 10
				elseif align == "right" then
					label.anchorX = 1
					label.x = width - 10
				else
					label.x = width * 0.5
				end
				row._background.isVisible = false
				row._label = label
				label:setFillColor(unpack(row.index == column._index and opt.fontColorSelected or opt.fontColor))
			end,
			onRowTouch = function(event)
				-- A tap on a row brings it to the band.
				if event.phase == "tap" or event.phase == "release" then
					scrollColumn(ci, event.target.index, 300, true)
				end
			end,
			listener = function(event)
				if event.phase == "stopped" or (event.phase == "ended" and column:getVelocity() == 0) then
					local _, y = column:getContentPosition()
					scrollColumn(ci, floor((pad - y) / rowHeight + 0.5) + 1, SNAP_TIME, true)
				end
			end,
		})
		picker:insert(column)
		column.anchorX, column.anchorY = 0.5, 0.5
		column.x, column.y = x + width * 0.5, 0
		for _ = 1, #labels do
			column:insertRow({ rowHeight = rowHeight, rowColor = { default = { 0, 0, 0, 0 }, over = { 0, 0, 0, 0 } } })
		end
		column._labels = labels
		view._columns[ci] = column
		local start = max(1, min(#labels, c.startIndex or 1))
		column:scrollToPosition({ y = pad - (start - 1) * rowHeight, time = 0 })
		column._index = start
		column:_refresh()
		select(ci, start, false)
		x = x + width
		if ci < #columns then
			local separator = widget._newImageRect(picker, sheet, frame("seperatorFrame"),
				theme.seperatorFrameWidth or 2, innerH)
			separator.x = x
		end
	end

	-- The selection band and the frame around the wheel.
	local overlay = widget._newImageRect(picker, sheet, frame("overlayFrame"), innerW, innerH)
	if resizable then
		local fadeH = min(innerH * 0.25, 40)
		local top = widget._newImageRect(picker, sheet, frame("topFadeFrame"), innerW, fadeH)
		top.y = -innerH * 0.5 + fadeH * 0.5
		local bottom = widget._newImageRect(picker, sheet, frame("bottomFadeFrame"), innerW, fadeH)
		bottom.y = innerH * 0.5 - fadeH * 0.5
		local spanTop = widget._newImageRect(picker, sheet, frame("middleSpanTopFrame"), innerW, 2)
		spanTop.y = -innerH * 0.5 + pad
		local spanBottom = widget._newImageRect(picker, sheet, frame("middleSpanBottomFrame"), innerW, 2)
		spanBottom.y = -innerH * 0.5 + pad + rowHeight
		overlay.isVisible = false
		local b = theme.borderFrameWidth or 8
		local pieces = {
			{ "topLeftFrame", -W / 2 + b / 2, -H / 2 + b / 2, b, b }, { "topMiddleFrame", 0, -H / 2 + b / 2, W - 2 * b, b },
			{ "topRightFrame", W / 2 - b / 2, -H / 2 + b / 2, b, b }, { "middleLeftFrame", -W / 2 + b / 2, 0, b, H - 2 * b },
			{ "middleRightFrame", W / 2 - b / 2, 0, b, H - 2 * b }, { "bottomLeftFrame", -W / 2 + b / 2, H / 2 - b / 2, b, b },
			{ "bottomMiddleFrame", 0, H / 2 - b / 2, W - 2 * b, b }, { "bottomRightFrame", W / 2 - b / 2, H / 2 - b / 2, b, b },
		}
		for _, p in ipairs(pieces) do
			local f = frame(p[1])
			if f then
				local piece = widget._newImageRect(picker, sheet, f, max(0.01, p[4]), max(0.01, p[5]))
				piece.x, piece.y = p[2], p[3]
			end
		end
	else
		overlay.y = opt.middleSpanOffset
	end

	function picker:getValues()
		local values = {}
		for ci, column in ipairs(view._columns) do
			values[ci] = { value = column._labels[column._index], index = column._index }
		end
		return values
	end

	function picker:scrollToIndex(columnIndex, rowIndex, time)
		if not view._columns[columnIndex] then
			return
		end
		scrollColumn(columnIndex, rowIndex, time or 0, false)
	end

	function picker:selectValue(columnIndex, rowIndex, snapToIndex)
		if not view._columns[columnIndex] then
			return
		end
		scrollColumn(columnIndex, rowIndex, snapToIndex and 0 or 400, true)
	end

	return widget._place(picker, opt)
end

return M
