-- widget_segmentedControl: widget.newSegmentedControl. A row of labelled
-- segments of which one is selected; a touch selects the segment under it.

local widget = require("widget")

local M = {
	_options = {},
	_widgetName = "widget.newSegmentedControl",
}

function M.new(options, theme)
	options = options or {}
	widget._checkRequirements(options, theme, M._widgetName)
	theme = theme or {}
	local name = M._widgetName
	local opt = widget._commonOptions(options, "widget_segmentedControl")
	opt.segments = options.segments or { "One", "Two" }
	opt.segmentWidth = options.segmentWidth or 50
	opt.defaultSegment = options.defaultSegment or 1
	opt.labelSize = options.labelSize or theme.labelSize or (widget.isSeven() and 13 or 12)
	opt.labelFont = options.labelFont or theme.labelFont or native.systemFont
	local themeColor = theme.labelColor and { default = widget._themeColor(theme.labelColor.default),
		over = widget._themeColor(theme.labelColor.over) }
	opt.labelColor = options.labelColor or themeColor or { default = widget._color({ 0, 0, 0 }), over = widget._color({ 1, 1, 1 }) }
	opt.labelColor.over = opt.labelColor.over or opt.labelColor.default
	opt.emboss = options.emboss
	if opt.emboss == nil then
		opt.emboss = theme.emboss or false
	end
	opt.labelXOffset = options.labelXOffset or theme.labelXOffset or 0
	opt.labelYOffset = options.labelYOffset or theme.labelYOffset or 0
	local frameWidth = options.segmentFrameWidth or options.width or theme.width
	local frameHeight = options.segmentFrameHeight or options.height or theme.height
	widget._requireSize(frameWidth, "width or segmentFrameWidth", name)
	widget._requireSize(frameHeight, "height or segmentFrameHeight", name)
	local dividerWidth = options.dividerFrameWidth or theme.dividerFrameWidth or 1
	local dividerHeight = options.dividerFrameHeight or theme.dividerFrameHeight or frameHeight
	local sheet = widget._sheetFor(options, theme)
	local function frame(key)
		return widget._frame(options, theme, key)
	end

	local control = widget._new({ left = opt.left, top = opt.top, id = opt.id, baseDir = opt.baseDir,
		widgetType = "segmentedControl" })
	local count = #opt.segments
	local total = count * opt.segmentWidth
	local view = { _segments = {}, _labels = {}, _onPress = options.onPress, _labelColor = opt.labelColor }
	control._view = view

	-- Each segment: an end cap (first and last) and a stretched middle, in
	-- its normal and selected look.
	local function image(key, w, x)
		local object = widget._newImageRect(control, sheet, frame(key), w, frameHeight)
		object.x = x
		return object
	end
	for i = 1, count do
		local left = -total * 0.5 + (i - 1) * opt.segmentWidth
		local right = left + opt.segmentWidth
		local seg = { normal = {}, selected = {} }
		for _, look in ipairs({ "normal", "selected" }) do
			local suffix = look == "selected" and "SelectedFrame" or "Frame"
			local parts = seg[look]
			local ml, mr = left, right
			if i == 1 then
				parts[#parts + 1] = image("leftSegment" .. suffix, frameWidth, left + frameWidth * 0.5)
				ml = left + frameWidth
			end
			if i == count then
				parts[#parts + 1] = image("rightSegment" .. suffix, frameWidth, right - frameWidth * 0.5)
				mr = right - frameWidth
			end
			if mr > ml then
				parts[#parts + 1] = image("middleSegment" .. suffix, mr - ml, (ml + mr) * 0.5)
			end
		end
		view._segments[i] = seg
	end
	for i = 1, count - 1 do
		local divider = widget._newImageRect(control, sheet, frame("dividerFrame"), dividerWidth, dividerHeight)
		divider.x = -total * 0.5 + i * opt.segmentWidth
	end
	for i = 1, count do
		local x = -total * 0.5 + (i - 0.5) * opt.segmentWidth + opt.labelXOffset
		local label
		if opt.emboss then
			label = widget._newEmbossedText(control, opt.segments[i], x, opt.labelYOffset, opt.labelFont, opt.labelSize)
		else
			label = widget._newText(control, opt.segments[i], x, opt.labelYOffset, opt.labelFont, opt.labelSize)
		end
		view._labels[i] = label
	end

	local function select(index)
		view._active = index
		control.segmentNumber = index
		control.segmentLabel = opt.segments[index]
		for i, seg in ipairs(view._segments) do
			for _, o in ipairs(seg.normal) do
				o.isVisible = i ~= index
			end
			for _, o in ipairs(seg.selected) do
				o.isVisible = i == index
			end
			view._labels[i]:setFillColor(unpack(i == index and view._labelColor.over or view._labelColor.default))
		end
	end
	select(math.max(1, math.min(count, opt.defaultSegment)))

	function control:touch(event)
		if event.phase == "began" then
			local lx = self:contentToLocal(event.x, event.y)
			local index = math.floor((lx + total * 0.5) / opt.segmentWidth) + 1
			index = math.max(1, math.min(count, index))
			select(index)
			if view._onPress then
				event.target = self
				view._onPress(event)
			end
		end
		return true
	end
	control:addEventListener("touch", control)

	function control:setActiveSegment(index)
		index = tonumber(index)
		if index and index >= 1 and index <= count then
			select(math.floor(index))
		end
	end

	function control:getActiveSegment()
		return view._active
	end

	return widget._place(control, opt)
end

return M
