-- widget_button: widget.newButton. A button drawn from nine-slice sheet
-- frames, two sheet frames, two image files, a vector shape or text only,
-- with a label, a pressed ("over") look and press/release/event callbacks.

local widget = require("widget")

local M = {
	_options = {},
	_widgetName = "widget.newButton",
}

local NINE = {
	"topLeft", "topMiddle", "topRight", "middleLeft", "middle", "middleRight", "bottomLeft", "bottomMiddle", "bottomRight",
}

local function fail(text)
	error("ERROR: " .. M._widgetName .. ": " .. text, 3)
end

-- The label -------------------------------------------------------------------

local function alignLabel(view)
	local label = view._label
	if not label then
		return
	end
	local align = view._labelAlign
	local w = view._width or 0
	local cx, cy = view._centerX or 0, view._centerY or 0
	if align == "left" then
		label.x = cx - w * 0.5 + label.contentWidth * 0.5 + 10 + view._labelXOffset
	elseif align == "right" then
		label.x = cx + w * 0.5 - label.contentWidth * 0.5 - 10 + view._labelXOffset
	else
		label.x = cx + view._labelXOffset
	end
	label.y = cy + view._labelYOffset
end

local function setColour(object, colour)
	if object and colour then
		if object.setTextColor and not object.setFillColor then
			object:setTextColor(unpack(colour))
		else
			object:setFillColor(unpack(colour))
		end
	end
end

local function makeLabel(group, view, opt)
	local label
	if opt.emboss then
		label = widget._newEmbossedText(group, opt.label, 0, 0, opt.font, opt.fontSize)
	else
		label = widget._newText(group, opt.label, 0, 0, opt.font, opt.fontSize)
	end
	label._isLabel = true
	view._label = label
	view._labelColor = opt.labelColor
	setColour(label, opt.labelColor.default)
	alignLabel(view)
end

-- States ---------------------------------------------------------------------

local function setState(view, state)
	view._pressedState = state
	local over = state == "over"
	if view._kind == "files" then
		view._default.isVisible = not over
		view._over.isVisible = over
	elseif view._kind == "shape" then
		setColour(view._shape, over and view._fillColor.over or view._fillColor.default)
		if view._hasStroke then
			local c = over and view._strokeColor.over or view._strokeColor.default
			view._shape:setStrokeColor(unpack(c))
		end
	elseif view._kind == "frames" then
		widget._setSequence(view._sprite, state)
	elseif view._kind == "nine" then
		for _, name in ipairs(NINE) do
			widget._setSequence(view._slices[name], state)
		end
	end
	if view._label and view._labelColor then
		setColour(view._label, over and view._labelColor.over or view._labelColor.default)
	end
end

local function fade(view, alpha)
	if view._hasAlphaFade and not view._labelColor then
		transition.to(view._label or view, { time = 50, alpha = alpha })
	end
end

-- Touch ----------------------------------------------------------------------

local function touch(button, event)
	local view = button._view
	event.target = button
	if not view._isEnabled then
		return true
	end
	local phase = event.phase
	if phase == "began" then
		setState(view, "over")
		fade(view, 0.5)
		if view._onPress and not view._onEvent then
			view._onPress(event)
		end
		if button.parent then
			view._isFocus = true
			display.getCurrentStage():setFocus(button, event.id)
		end
	elseif view._isFocus then
		local inside = widget._isWithinBounds(button, event)
		if phase == "moved" then
			if not inside then
				if view._pressedState ~= "default" then
					setState(view, "default")
					fade(view, 1)
				end
			elseif view._pressedState ~= "over" then
				setState(view, "over")
				fade(view, 0.5)
			end
		elseif phase == "ended" or phase == "cancelled" then
			if inside and view._onRelease and not view._onEvent then
				view._onRelease(event)
			end
			setState(view, "default")
			fade(view, 1)
			view._isFocus = false
			display.getCurrentStage():setFocus(button, nil)
		end
	elseif phase ~= "began" then
		return true
	end
	if view._onEvent and not view._onPress and not view._onRelease then
		if phase == "ended" and not widget._isWithinBounds(button, event) then
			event.phase = "cancelled"
		end
		view._onEvent(event)
	end
	return true
end

-- Views ------------------------------------------------------------------------

local function sheetOf(opt)
	if opt.sheet then
		return opt.sheet
	end
	return widget._themeSheet({ sheet = opt.themeSheetFile, data = opt.themeData })
end

local function buildNine(button, view, opt)
	local sheet = sheetOf(opt)
	view._kind = "nine"
	view._slices = {}
	local frames = opt
	local w, h = opt.width, opt.height
	-- Corner sizes from the sheet's frames when known.
	local cw, ch = 8, 8
	local data = opt.themeData and require(opt.themeData):getSheet()
	if data and data.frames and data.frames[opt.topLeftFrame] then
		cw, ch = data.frames[opt.topLeftFrame].width, data.frames[opt.topLeftFrame].height
	end
	cw, ch = math.min(cw, w / 2), math.min(ch, h / 2)
	local mw, mh = math.max(0, w - 2 * cw), math.max(0, h - 2 * ch)
	local xs = { -w / 2 + cw / 2, 0, w / 2 - cw / 2 }
	local ys = { -h / 2 + ch / 2, 0, h / 2 - ch / 2 }
	local ws = { cw, mw, cw }
	local hs = { ch, mh, ch }
	for i, name in ipairs(NINE) do
		local col, row = (i - 1) % 3 + 1, math.floor((i - 1) / 3) + 1
		local sprite = display.newSprite(button, sheet, {
			{ name = "default", start = frames[name .. "Frame"], count = 1 },
			{ name = "over", start = frames[name .. "OverFrame"], count = 1 },
		})
		sprite.x, sprite.y = xs[col], ys[row]
		sprite.width, sprite.height = ws[col], hs[row]
		view._slices[name] = sprite
		view["view" .. name:sub(1, 1):upper() .. name:sub(2)] = sprite
	end
	view._width, view._height = w, h
end

local function buildFrames(button, view, opt)
	view._kind = "frames"
	local sprite = display.newSprite(button, sheetOf(opt), {
		{ name = "default", start = opt.defaultFrame, count = 1 },
		{ name = "over", start = opt.overFrame, count = 1 },
	})
	if opt.width and opt.height then
		sprite.width, sprite.height = opt.width, opt.height
	end
	view._sprite = sprite
	view._imageSheet = sprite
	view._width, view._height = sprite.contentWidth, sprite.contentHeight
end

local function buildFiles(button, view, opt)
	view._kind = "files"
	local function image(file)
		if opt.width and opt.height then
			return widget._newImageRect(button, file, opt.baseDir, opt.width, opt.height)
		end
		return widget._newImage(button, file, opt.baseDir)
	end
	view._default = image(opt.defaultFile)
	view._over = image(opt.overFile)
	if not view._default or not view._over then
		fail("image file " .. tostring(view._default and opt.overFile or opt.defaultFile) .. " could not be loaded")
	end
	view._over.isVisible = false
	view._width, view._height = view._default.contentWidth, view._default.contentHeight
end

local function buildShape(button, view, opt)
	view._kind = "shape"
	local kind = string.lower(opt.shape)
	local shape
	if kind == "roundedrect" or kind == "roundedrectangle" then
		shape = widget._newRoundedRect(button, 0, 0, opt.width or 150, opt.height or 50, opt.cornerRadius or 4)
	elseif kind == "circle" then
		shape = display.newCircle(button, 0, 0, opt.radius or 50)
	elseif kind == "polygon" then
		shape = display.newPolygon(button, 0, 0, opt.vertices or { -20, -25, 20, 0, -20, 25 })
	else
		shape = widget._newRect(button, 0, 0, opt.width or 150, opt.height or 50)
	end
	view._shape = shape
	view._fillColor = opt.fillColor
	setColour(shape, opt.fillColor.default)
	if opt.strokeColor and (opt.strokeWidth or 0) > 0 then
		view._hasStroke = true
		view._strokeColor = opt.strokeColor
		shape.strokeWidth = opt.strokeWidth
		shape:setStrokeColor(unpack(opt.strokeColor.default))
	end
	view._width, view._height = shape.contentWidth, shape.contentHeight
end

-- Construction -----------------------------------------------------------------

local function colours(value, fallback)
	value = value or fallback
	if not value then
		return nil
	end
	return { default = value.default, over = value.over or value.default }
end

function M.new(options, theme)
	widget._checkRequirements(options, theme, M._widgetName)
	options = options or {}
	theme = theme or {}
	local opt = {}
	opt.left, opt.top = options.left or 0, options.top or 0
	opt.x, opt.y = options.x, options.y
	if opt.x and opt.y then
		opt.left, opt.top = 0, 0
	end
	local files = options.defaultFile or options.overFile
	if files or options.shape or options.textOnly then
		opt.width, opt.height = options.width, options.height
	else
		opt.width, opt.height = options.width or theme.width, options.height or theme.height
	end
	opt.id = options.id or "widget_button"
	opt.baseDir = options.baseDir or system.ResourceDirectory
	opt.label = options.label or ""
	local labelColor = colours(options.labelColor, theme.labelColor and {
		default = widget._themeColor(theme.labelColor.default), over = widget._themeColor(theme.labelColor.over) })
	opt.labelColor = labelColor or { default = widget._color({ 0, 0, 0 }), over = widget._color({ 0, 0, 0 }) }
	opt.font = options.font or theme.font or native.systemFont
	opt.fontSize = options.fontSize or theme.fontSize or 14
	opt.labelAlign = options.labelAlign or "center"
	opt.labelXOffset, opt.labelYOffset = options.labelXOffset or 0, options.labelYOffset or 0
	opt.emboss = theme.emboss or false
	if type(options.emboss) == "boolean" then
		opt.emboss = options.emboss
	end
	opt.isEnabled = options.isEnabled ~= false
	opt.onPress, opt.onRelease, opt.onEvent = options.onPress, options.onRelease, options.onEvent
	opt.alphaFade = theme.alphaFade or false
	opt.shape, opt.cornerRadius, opt.radius, opt.vertices = options.shape, options.cornerRadius, options.radius, options.vertices
	opt.fillColor = colours(options.fillColor) or { default = widget._color({ 1, 1, 1 }), over = widget._color({ 0.8, 0.8, 0.8 }) }
	opt.strokeColor = colours(options.strokeColor)
	opt.strokeWidth = options.strokeWidth
	opt.textOnly = options.textOnly
	opt.sheet = options.sheet
	opt.themeSheetFile, opt.themeData = theme.sheet, theme.data
	opt.defaultFile, opt.overFile = options.defaultFile, options.overFile
	local function frame(key)
		if options[key] ~= nil then
			return options[key]
		end
		if not files and not options.sheet and theme[key] then
			return widget._getFrameIndex(theme, theme[key])
		end
	end
	local nine = not options.shape and not options.textOnly and not options.defaultFrame
	for _, name in ipairs(NINE) do
		opt[name .. "Frame"] = frame(name .. "Frame")
		opt[name .. "OverFrame"] = frame(name .. "OverFrame")
		nine = nine and opt[name .. "Frame"] ~= nil and opt[name .. "OverFrame"] ~= nil
	end
	opt.defaultFrame, opt.overFrame = options.defaultFrame, options.overFrame

	if nine then
		if not opt.width then
			fail("width expected, got nil")
		elseif not opt.height then
			fail("height expected, got nil")
		elseif not opt.sheet and not opt.themeSheetFile then
			fail("9 piece frame or default/over frame definition expected, got nil")
		end
	end
	local twoFrame = not nine and opt.defaultFrame ~= nil and not opt.shape
	if twoFrame and not opt.sheet then
		fail("sheet definition expected, got nil")
	end
	if not nine then
		if opt.overFrame and not opt.defaultFrame then
			fail("defaultFrame definition expected, got nil")
		end
		opt.overFrame = opt.overFrame or opt.defaultFrame
		if opt.overFile and not opt.defaultFile then
			fail("defaultFile definition expected, got nil")
		end
		opt.overFile = opt.overFile or opt.defaultFile
	end
	local isShape = opt.shape and not nine and not twoFrame and not opt.textOnly

	local button = widget._new({ left = opt.left, top = opt.top, id = opt.id, baseDir = opt.baseDir, widgetType = "button" })
	local view = {
		_isEnabled = opt.isEnabled, _pressedState = "default", _fontSize = opt.fontSize, _labelAlign = opt.labelAlign,
		_labelXOffset = opt.labelXOffset, _labelYOffset = opt.labelYOffset, _hasAlphaFade = opt.alphaFade,
		_onPress = opt.onPress, _onRelease = opt.onRelease, _onEvent = opt.onEvent, _isFocus = false,
	}
	button._view = view
	if nine then
		buildNine(button, view, opt)
	elseif twoFrame then
		buildFrames(button, view, opt)
	elseif opt.defaultFile and not isShape then
		buildFiles(button, view, opt)
	elseif isShape then
		buildShape(button, view, opt)
	else
		view._kind = "text"
	end
	makeLabel(button, view, opt)
	if view._kind == "text" then
		view._width, view._height = view._label.contentWidth, view._label.contentHeight
		view._labelColor = opt.labelColor
	end
	view._setState = function(_, state) setState(view, state) end
	view._getState = function() return view._pressedState end

	button:addEventListener("touch", function(event) return touch(button, event) end)

	function button:setLabel(text)
		if view._label.setText then
			view._label:setText(text)
		else
			view._label.text = text
		end
		alignLabel(view)
	end

	function button:getLabel()
		return view._label.text
	end

	function button:setEnabled(flag)
		view._isEnabled = flag and true or false
	end

	function button:setFillColor(...)
		if view._kind == "files" then
			view._default:setFillColor(...)
			view._over:setFillColor(...)
		elseif view._kind == "shape" then
			view._shape:setFillColor(...)
		end
	end

	function button:setStrokeColor(...)
		if view._kind == "shape" then
			view._shape:setStrokeColor(...)
		end
	end

	function button:_loseFocus()
		setState(view, "default")
		fade(view, 1)
		view._isFocus = false
	end

	function button:_finalize()
	end

	if widget._isGraphicsV1() then
		button:setReferencePoint(display.CenterReferencePoint)
	end
	local x, y = widget._calculatePosition(button, opt)
	button.x, button.y = x, y
	return button
end

return M
