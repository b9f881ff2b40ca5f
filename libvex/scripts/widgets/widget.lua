-- widget: the user-interface widgets (buttons, sliders, switches, steppers,
-- spinners, progress views, segmented controls, search fields, tab bars,
-- picker wheels, table and scroll views). This module holds the widget base
-- object, the themes and the helpers the widget modules share; each widget
-- kind lives in its own module ("widget_button" and so on).

local type, pairs, ipairs, error, print, require, math_floor = type, pairs, ipairs, error, print, require, math.floor
local display, system = display, system

local widget = {
	version = "2.0",
	themeName = "default",
	mouseEventsEnabled = false,
}

local function isGraphicsV1()
	return display.getDefault("graphicsCompatibility") == 1
end
widget._isGraphicsV1 = isGraphicsV1

-- Removing a widget: its _finalize first, once only, whichever way it goes
-- (its own removeSelf, a group's walk, or the "finalize" event of a parent's
-- removal), then the group itself.
local function finalizeOnce(object)
	if object._widgetFinalized then
		return
	end
	object._widgetFinalized = true
	if type(object._finalize) == "function" then
		object:_finalize()
	end
	widget._cancelTimers(object)
end
widget._finalizeOnce = finalizeOnce

local function widgetRemoveSelf(self)
	finalizeOnce(self)
	return self:_removeSelf()
end

-- Groups made from now on remove the widgets inside them first, last child
-- first, walking sub-groups the same way.
local function removeWidgets(group)
	if group.numChildren == nil then
		return
	end
	for i = group.numChildren, 1, -1 do
		local child = group[i]
		if child then
			if child._isWidget then
				child:removeSelf()
			elseif child.numChildren ~= nil then
				removeWidgets(child)
			end
		end
	end
end

-- (Outside the engine, in a plain Lua state, there is no display to patch.)
local newGroup = display and display.newGroup
if newGroup then
	function display.newGroup(...)
		local group = newGroup(...)
		function group:removeSelf()
			removeWidgets(self)
			if self.parent then
				self.parent:remove(self)
			end
		end
		return group
	end
end

local function base(object, options)
	options = options or {}
	object.id = options.id or "widget*"
	object.baseDir = options.baseDir or system.ResourceDirectory
	object._isWidget = true
	object._widgetType = options.widgetType
	object._removeSelf = object.removeSelf
	object.removeSelf = widgetRemoveSelf
	object._loseFocus = function() end
	if not isGraphicsV1() then
		object.anchorChildren = true
	end
	object:addEventListener("finalize", function()
		finalizeOnce(object)
	end)
	return object
end

function widget._new(options)
	return base(newGroup(), options)
end

function widget._newContainer(options)
	options = options or {}
	local w = options.width or display.contentWidth
	local h = options.height or display.contentHeight
	local container = isGraphicsV1() and display._newContainer(w, h) or display.newContainer(w, h)
	return base(container, options)
end

-- Themes ---------------------------------------------------------------------

function widget.setTheme(name)
	widget.theme = require(name)
	widget.themeName = name
end

function widget.setMouseEventsEnabled(flag)
	widget.mouseEventsEnabled = flag
end

function widget.isSeven()
	return widget.themeName == "widget_theme_ios7"
end

function widget.isHolo()
	return widget.themeName == "widget_theme_android_holo_dark" or widget.themeName == "widget_theme_android_holo_light"
end

function widget._getFrameIndex(theme, frame)
	if theme and theme.data then
		local data = require(theme.data)
		if type(data.getFrameIndex) == "function" then
			return data:getFrameIndex(frame)
		end
	end
end

-- The image sheet of a theme entry (one per sheet file, shared by widgets).
local themeSheets = setmetatable({}, { __mode = "v" })
function widget._themeSheet(theme)
	local key = tostring(theme.sheet) .. "|" .. tostring(theme.data)
	local sheet = themeSheets[key]
	if not sheet then
		sheet = graphics.newImageSheet(theme.sheet, require(theme.data):getSheet())
		themeSheets[key] = sheet
	end
	return sheet
end

function widget._isWithinBounds(object, event)
	local bounds = object.contentBounds
	local x, y = event.x, event.y
	if type(x) == "number" and type(y) == "number" and bounds then
		if x < bounds.xMin or x > bounds.xMax or y < bounds.yMin or y > bounds.yMax then
			return false
		end
	end
	return true
end

function widget._convertColorToV1(colour)
	for i = 1, #colour do
		colour[i] = colour[i] * 255
	end
end

-- A theme colour (0 to 1) in the display's colour range.
function widget._themeColor(colour)
	if type(colour) ~= "table" then
		return colour
	end
	local out = {}
	local scale = display.getDefault("isByteColorRange") and 255 or 1
	for i = 1, #colour do
		out[i] = colour[i] * scale
	end
	return out
end

function widget._calculatePosition(object, options)
	if options.x and options.y then
		return options.x, options.y, options.x, options.y
	end
	local left, top = options.left or 0, options.top or 0
	if isGraphicsV1() then
		local x = left + object.contentWidth * 0.5
		local y = top + object.contentHeight * 0.5
		return x, y, x, y
	end
	local x = left + (widget._oldAnchorX or 0.5) * object.contentWidth
	local y = top + (widget._oldAnchorY or 0.5) * object.contentHeight
	return math_floor(x), math_floor(y), x, y
end

function widget._fileExists(name, directory)
	return system.pathForFile(name, directory or system.ResourceDirectory, true)
end

function widget._loseFocus()
end

function widget._checkRequirements(options, theme, name)
	if options and (options.defaultFile or options.overFile) then
		return
	end
	if not options and not theme then
		error("WARNING: Either you haven't set a theme using widget.setTheme or the widget theme you are using does not support " .. name, 3)
	end
	options, theme = options or {}, theme or {}
	if not options.data and not theme.data then
		if widget.theme then
			error("ERROR: " .. name .. ": theme data file expected, got nil", 3)
		else
			error("ERROR: " .. name .. ": Attempt to create a widget with no custom imageSheet data set and no theme set, if you want to use a theme, you must call widget.setTheme( theme )", 3)
		end
	end
	if not options.sheet and not theme.sheet then
		if widget.theme then
			error("ERROR: " .. name .. ": Theme sheet expected, got nil", 3)
		else
			error("ERROR: " .. name .. ": Attempt to create a widget with no custom imageSheet set and no theme set, if you want to use a theme, you must call widget.setTheme( theme )", 3)
		end
	end
end

-- Helpers of the widget modules ------------------------------------------------

-- Display objects for the widgets' own layout, centred on (x, y) (0, 0 when
-- the constructor takes no position) in either graphics mode: in 1.0 mode the
-- display constructors take the top-left corner instead.
local function centred(object, x, y)
	if object and isGraphicsV1() then
		object.x, object.y = x or 0, y or 0
	end
	return object
end

function widget._newRect(parent, x, y, w, h)
	return centred(display.newRect(parent, x, y, w, h), x, y)
end

function widget._newRoundedRect(parent, x, y, w, h, radius)
	return centred(display.newRoundedRect(parent, x, y, w, h, radius), x, y)
end

function widget._newText(parent, text, x, y, font, size)
	return centred(display.newText(parent, text, x, y, font, size), x, y)
end

function widget._newEmbossedText(parent, text, x, y, font, size)
	return centred(display.newEmbossedText(parent, text, x, y, font, size), x, y)
end

-- (parent, sheet, frame, w, h) or (parent, file, baseDir, w, h).
function widget._newImageRect(parent, a, b, w, h)
	return centred(display.newImageRect(parent, a, b, w, h))
end

function widget._newImage(parent, file, baseDir)
	return centred(display.newImage(parent, file, baseDir))
end

-- A clipping container centred on its origin (quietly in 1.0 mode).
function widget._newClip(w, h)
	return isGraphicsV1() and display._newContainer(w, h) or display.newContainer(w, h)
end

-- A colour of the widgets' own (0 to 1) in the display's colour range; colours
-- from the game's options are already in it.
widget._color = function(colour)
	return widget._themeColor(colour)
end

-- A sprite's sequence changed, keeping the size the widget gave it (a new
-- sequence brings its frame's own size).
function widget._setSequence(sprite, name)
	local w, h = sprite.width, sprite.height
	sprite:setSequence(name)
	sprite.width, sprite.height = w, h
end

-- The placement options every widget reads.
function widget._commonOptions(options, defaultId)
	local opt = {}
	opt.left, opt.top = options.left or 0, options.top or 0
	opt.x, opt.y = options.x, options.y
	if opt.x or opt.y then
		opt.left, opt.top = 0, 0
	end
	opt.id = options.id or defaultId
	opt.baseDir = options.baseDir or system.ResourceDirectory
	return opt
end

-- A size the options or the theme must give.
function widget._requireSize(value, key, name)
	if value == nil then
		error("ERROR: " .. name .. ": " .. key .. " expected, got nil", 3)
	end
	return value
end

-- A frame option, else the theme's frame of the same role.
function widget._frame(options, theme, key, themeKey)
	if options[key] ~= nil then
		return options[key]
	end
	local name = theme and theme[themeKey or key]
	if name ~= nil then
		return widget._getFrameIndex(theme, name)
	end
end

-- The game's image sheet, else the theme's.
function widget._sheetFor(options, theme)
	if options.sheet then
		return options.sheet
	end
	if theme and theme.sheet and theme.data then
		return widget._themeSheet(theme)
	end
end

-- Places a new widget as the options say.
function widget._place(object, opt)
	if isGraphicsV1() then
		object:setReferencePoint(display.CenterReferencePoint)
	end
	local x, y = widget._calculatePosition(object, opt)
	object.x, object.y = x, y
	return object
end

-- A timer owned by a widget: cancelled when the widget goes.
function widget._timer(object, delay, listener, iterations)
	object._widgetTimers = object._widgetTimers or {}
	local handle = timer.performWithDelay(delay, function(event)
		if object._widgetFinalized then
			return
		end
		listener(event)
	end, iterations)
	object._widgetTimers[#object._widgetTimers + 1] = handle
	return handle
end

function widget._cancelTimers(object)
	for _, handle in ipairs(object._widgetTimers or {}) do
		timer.cancel(handle)
	end
	object._widgetTimers = {}
end

-- The theme's entry for a widget kind, or its sub-table named by options.style.
local function themeFor(kind, options)
	local theme = widget.theme and widget.theme[kind]
	if theme and options and type(options.style) == "string" and type(theme[options.style]) == "table" then
		return theme[options.style]
	end
	return theme
end
widget._themeFor = themeFor

-- Every constructor builds with the anchor defaults at 0.5 and gives the new
-- widget the anchors in force when it was called.
local function constructor(module, kind)
	return function(options)
		local m = require(module)
		local theme = kind and themeFor(kind, options) or nil
		if isGraphicsV1() then
			return m.new(options, theme)
		end
		-- Constructors may nest (a picker wheel makes table views): the
		-- outer call's anchors come back when an inner one returns.
		local outerX, outerY = widget._oldAnchorX, widget._oldAnchorY
		local anchorX, anchorY = display.getDefault("anchorX"), display.getDefault("anchorY")
		widget._oldAnchorX, widget._oldAnchorY = anchorX, anchorY
		display.setDefault("anchorX", 0.5)
		display.setDefault("anchorY", 0.5)
		local ok, object = pcall(m.new, options, theme)
		display.setDefault("anchorX", anchorX)
		display.setDefault("anchorY", anchorY)
		widget._oldAnchorX, widget._oldAnchorY = outerX, outerY
		if not ok then
			-- The checks' messages point at the game's call.
			if type(object) == "string" and (object:find("^ERROR: ") or object:find("^WARNING: ")) then
				error(object, 2)
			end
			error(object, 0)
		end
		if object then
			object.anchorX, object.anchorY = anchorX, anchorY
		end
		return object
	end
end

widget.newButton = constructor("widget_button", "button")
widget.newSlider = constructor("widget_slider", "slider")
widget.newSwitch = constructor("widget_switch", "switch")
widget.newStepper = constructor("widget_stepper", "stepper")
widget.newSpinner = constructor("widget_spinner", "spinner")
widget.newProgressView = constructor("widget_progressView", "progressView")
widget.newSegmentedControl = constructor("widget_segmentedControl", "segmentedControl")
widget.newSearchField = constructor("widget_searchField", "searchField")
widget.newTabBar = constructor("widget_tabbar", "tabBar")
widget.newPickerWheel = constructor("widget_pickerWheel", "pickerWheel")
widget.newTableView = constructor("widget_tableview", "tableView")
widget.newScrollView = constructor("widget_scrollview", nil)

if system and system.getInfo("platformName") == "Android" then
	widget.setTheme("widget_theme_android_holo_light")
else
	widget.setTheme("widget_theme_ios7")
end

return widget
