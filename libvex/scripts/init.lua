-- Start-up glue, run once per Lua state before any game code: the event
-- dispatcher classes behind the global Runtime and every display object, and
-- the helpers this chunk adds to (or replaces in) the engine's libraries.
-- Libraries that are not open are left alone.

local _G = _G
local type, pairs, ipairs, next, select, tostring = type, pairs, ipairs, next, select, tostring
local rawget, rawequal, setmetatable, pcall, error = rawget, rawequal, setmetatable, pcall, error
local loadstring, setfenv = loadstring, setfenv
local tremove, tconcat, tsort = table.remove, table.concat, table.sort
local floor = math.floor
local display, system, native = display, system, native

-- Functions this chunk replaces, kept as they were.
local previous = {
	print = print,
	require = require,
	collectgarbage = collectgarbage,
}

-- print: the engine's console sink.
if type(tavrinbaselib) == "table" and type(tavrinbaselib.print) == "function" then
	print = tavrinbaselib.print
end
local print = print

local function getInfo(key)
	if system and type(system.getInfo) == "function" then
		local ok, value = pcall(system.getInfo, key)
		if ok then
			return value
		end
	end
	return nil
end

local function isSimulator()
	return getInfo("environment") == "simulator"
end

-------------------------------------------------------------------------------
-- Classes

local Object = {}

function Object.new(self, o)
	o = o or {}
	setmetatable(o, self)
	self.__index = self
	return o
end

function Object.newClass(self, o)
	o = Object.new(self, o)
	o._super = self
	return o
end

function cloneArray(array)
	local copy = {}
	for i = 1, #array do
		copy[i] = array[i]
	end
	return copy
end
local cloneArray = cloneArray

-------------------------------------------------------------------------------
-- Event profiles (display library; absent without a display)

local initProfiling = display and display._initProfiling
local allocateProfile = display and display._allocateProfile
local beginProfile = display and display._beginProfile
local addProfileEntry = display and display._addProfileEntry
local endProfile = display and display._endProfile

if initProfiling then
	initProfiling()
end

local profileIds = {}

local function startProfile(name)
	if not beginProfile then
		return nil
	end
	local id = profileIds[name]
	if id == nil and allocateProfile and type(name) == "string" then
		id = allocateProfile(name .. " (event)") or false
		profileIds[name] = id
	end
	if id then
		return beginProfile(id)
	end
	return nil
end

-------------------------------------------------------------------------------
-- EventDispatcher

local EventDispatcher = Object:newClass()

EventDispatcher._indexForType = {
	table = "_tableListeners",
	["function"] = "_functionListeners",
}

-- A missing listener defaults to the dispatcher itself when it has a field
-- named like the event.
local function defaultListener(self, name, listener)
	if listener == nil and self[name] ~= nil then
		return self
	end
	return listener
end

local function listenersOf(self, index, name)
	local lists = rawget(self, index)
	return lists and lists[name]
end

function EventDispatcher:getOrCreateTable(name, listenerType)
	local index = self._indexForType[listenerType]
	if not index then
		error("addEventListener: listener cannot be nil: " .. tostring(index))
	end
	local lists = rawget(self, index)
	if not lists then
		lists = {}
		self[index] = lists
	end
	local t = lists[name]
	if not t then
		t = {}
		lists[name] = t
	end
	return t
end

-- A name that cannot be a table key: an argument error at the caller's call
-- (level 2 of the method that checks).
local function checkEventName(name)
	if name == nil or name ~= name then
		error("addEventListener: event name expected (a string), got " .. (name == nil and "nil" or "nan"), 3)
	end
end

function EventDispatcher:addEventListener(name, listener)
	checkEventName(name)
	listener = defaultListener(self, name, listener)
	local t = self:getOrCreateTable(name, type(listener))
	t[#t + 1] = listener
	return true
end

function EventDispatcher:removeEventListener(name, listener)
	listener = defaultListener(self, name, listener)
	local index = self._indexForType[type(listener)]
	if not index then
		return nil
	end
	local lists = rawget(self, index)
	local t = lists and lists[name]
	if not t then
		return nil
	end
	for i = 1, #t do
		if rawequal(t[i], listener) then
			tremove(t, i)
			if #t == 0 then
				lists[name] = nil
			end
			self:didRemoveListener(name)
			return true
		end
	end
	return nil
end

function EventDispatcher:didRemoveListener(name)
end

function EventDispatcher:hasEventListener(name, listener)
	listener = defaultListener(self, name, listener)
	local index = self._indexForType[type(listener)]
	local t = index and listenersOf(self, index, name)
	if t then
		for i = 1, #t do
			if rawequal(t[i], listener) then
				return true
			end
		end
	end
	return false
end

function EventDispatcher:respondsToEvent(name)
	return listenersOf(self, "_functionListeners", name)
		or listenersOf(self, "_tableListeners", name)
		or false
end

-- Listeners added during a dispatch are not called in it; listeners removed
-- during it are skipped.
function EventDispatcher:dispatchEvent(event)
	local handled = false
	local name = event.name
	local profile

	local functions = listenersOf(self, "_functionListeners", name)
	if functions then
		profile = startProfile(name)
		local copy = cloneArray(functions)
		for i = 1, #copy do
			local listener = copy[i]
			if profile then
				addProfileEntry(profile, listener)
			end
			if self:hasEventListener(name, listener) then
				local result = listener(event)
				if result then
					handled = result
				end
			end
		end
	end

	local tables = listenersOf(self, "_tableListeners", name)
	if tables then
		if not functions then
			profile = startProfile(name)
		end
		local copy = cloneArray(tables)
		for i = 1, #copy do
			local listener = copy[i]
			if profile then
				addProfileEntry(profile, listener)
			end
			if self:hasEventListener(name, listener) then
				local method = listener[name]
				if type(method) == "function" then
					local result = method(listener, event)
					if result then
						handled = result
					end
				end
			end
		end
	end

	if endProfile then
		endProfile(profile)
	end
	return handled
end

if system then
	function system.newEventDispatcher()
		return EventDispatcher:new()
	end
end

-------------------------------------------------------------------------------
-- Physics listener counts, shared by every dispatcher

local physicsCounts = {
	collision = 0,
	preCollision = 0,
	postCollision = 0,
	particleCollision = 0,
}

local function beginListener(name)
	if system and type(system.beginListener) == "function" then
		system.beginListener(name)
	end
end

local function endListener(name)
	if system and type(system.endListener) == "function" then
		system.endListener(name)
	end
end

local PhysicsDispatcher = EventDispatcher:newClass()

function PhysicsDispatcher:addEventListener(name, listener)
	local result = EventDispatcher.addEventListener(self, name, listener)
	local count = physicsCounts[name]
	if result and count then
		physicsCounts[name] = count + 1
		if count == 0 then
			beginListener(name)
		end
	end
	return result
end

function PhysicsDispatcher:removeEventListener(name, listener)
	local result = EventDispatcher.removeEventListener(self, name, listener)
	local count = physicsCounts[name]
	if result and count then
		count = count - 1
		physicsCounts[name] = count
		if count <= 0 then
			physicsCounts[name] = 0
			endListener(name)
		end
	end
	return result
end

-------------------------------------------------------------------------------
-- Runtime

Runtime = PhysicsDispatcher:newClass()
local Runtime = Runtime

local eventSources = {
	orientation = true,
	accelerometer = true,
	gyroscope = true,
	location = true,
	heading = true,
}

local keylessPlatforms = { ios = true, tvos = true, winphone = true }

function Runtime:addEventListener(name, listener)
	checkEventName(name)
	local first = not self:respondsToEvent(name)
	local result = PhysicsDispatcher.addEventListener(self, name, listener)
	if name == "key" and not isSimulator() then
		local platform = getInfo("platform")
		if keylessPlatforms[platform] then
			print("WARNING: Runtime:addEventListener: real " .. tostring(getInfo("platformName") or platform)
				.. " devices don't generate 'key' events")
		end
	end
	if result and first and eventSources[name] then
		beginListener(name)
	end
	return result
end

function Runtime:removeEventListener(name, listener)
	return PhysicsDispatcher.removeEventListener(self, name, listener)
end

function Runtime:didRemoveListener(name)
	if eventSources[name] and not self:respondsToEvent(name) then
		endListener(name)
	end
end

function Runtime.hasEventSource(...)
	local name = ...
	if rawequal(name, Runtime) then
		name = select(2, ...)
	end
	if system and type(system.hasEventSource) == "function" then
		return system.hasEventSource(name)
	end
	return false
end

function Runtime.setCheckGlobals()
end

function Runtime.verifyListener(listener, name)
	local t = type(listener)
	if t == "function" or (t == "table" and type(listener[name]) == "function") then
		return listener
	end
	return nil
end

function Runtime.callListener(listener, name, ...)
	local t = type(listener)
	if t == "function" then
		return listener(...)
	elseif t == "table" then
		local method = listener[name]
		if type(method) == "function" then
			return method(listener, ...)
		end
	end
end

Runtime.Object = { new = Object.new }
Runtime._G = _G
Runtime._proxy = {
	__index = system and system.__proxyindex,
	__newindex = system and system.__proxynewindex,
}

-- Frame bookkeeping: the frame number and time of the last "enterFrame".
local lastFrame, lastFrameTime

Runtime:addEventListener("enterFrame", function(event)
	lastFrame = event.frame
	lastFrameTime = event.time
end)

function Runtime.getFrameID()
	if lastFrame == nil then
		error("Runtime.getFrameID(): no frame has started yet", 2)
	end
	return lastFrame + 1
end

function Runtime.getFrameStartTime()
	if lastFrameTime == nil then
		error("Runtime.getFrameStartTime(): no frame has started yet", 2)
	end
	return lastFrameTime
end

-- Script errors are logged but not shown.
local function swallowError()
	return true
end

function Runtime.hideErrorAlerts()
	if not Runtime:hasEventListener("unhandledError", swallowError) then
		Runtime:addEventListener("unhandledError", swallowError)
	end
end

-------------------------------------------------------------------------------
-- DisplayObject: the class behind every display-object proxy table

local DisplayObject = PhysicsDispatcher:new()

local function setHasListener(object, name, flag)
	local f = object._setHasListener
	if type(f) == "function" then
		f(object, name, flag)
	end
end

function DisplayObject:addEventListener(name, listener)
	checkEventName(name)
	local first = not self:respondsToEvent(name)
	local result = PhysicsDispatcher.addEventListener(self, name, listener)
	if result and first then
		setHasListener(self, name, true)
	end
	return result
end

function DisplayObject:removeEventListener(name, listener)
	local result = PhysicsDispatcher.removeEventListener(self, name, listener)
	if result and not self:respondsToEvent(name) then
		setHasListener(self, name, false)
	end
	return result
end

if system and type(system.__proxyregister) == "function" then
	system.__proxyregister("DisplayObject", DisplayObject)
end

-------------------------------------------------------------------------------
-- Standard library additions

function table.indexOf(t, value)
	if type(t) ~= "table" then
		return nil
	end
	for i = 1, #t do
		if t[i] == value then
			return i
		end
	end
	return nil
end

function table.copy(...)
	local result = {}
	local n = 0
	for a = 1, select("#", ...) do
		local t = select(a, ...)
		if type(t) == "table" then
			local i = 1
			local v = t[1]
			while v ~= nil do
				n = n + 1
				result[n] = v
				i = i + 1
				v = t[i]
			end
		end
	end
	return result
end

function math.round(x)
	return floor(x + 0.5)
end

function string.starts(s, prefix)
	return s:sub(1, #prefix) == prefix
end

function string.ends(s, suffix)
	return suffix == "" or s:sub(-#suffix) == suffix
end

-------------------------------------------------------------------------------
-- collectgarbage: "collectlua" collects Lua only; "collect" (the default) and
-- "collectorphans" also release the display objects removed from the scene.

local collectOrphans = display and display._collectOrphans
if display then
	display._collectOrphans = nil
end

function collectgarbage(option, arg)
	if option == "collectlua" then
		return previous.collectgarbage("collect")
	end
	if option == "collectorphans" then
		-- The standard collector does not know this option.
		if collectOrphans then
			collectOrphans()
		end
		return 0
	end
	if option == nil or option == "collect" then
		local result = previous.collectgarbage("collect")
		if collectOrphans then
			collectOrphans()
		end
		return result
	end
	return previous.collectgarbage(option, arg)
end

-------------------------------------------------------------------------------
-- require: '/' is refused; "a.b" falls back to the module "a_b".

local pluginNames -- simulator only: plugins listed in build.settings

local function loadPluginNames()
	if pluginNames then
		return pluginNames
	end
	pluginNames = {}
	if not (system and system.pathForFile) then
		return pluginNames
	end
	local path = system.pathForFile("build.settings", system.ResourceDirectory)
	local file = path and io.open(path, "r")
	if not file then
		return pluginNames
	end
	local text = file:read("*a")
	file:close()
	local chunk = text and loadstring(text)
	if chunk then
		local env = setmetatable({}, { __index = _G })
		setfenv(chunk, env)
		if pcall(chunk) and type(env.settings) == "table" and type(env.settings.plugins) == "table" then
			for name in pairs(env.settings.plugins) do
				if type(name) == "string" then
					pluginNames[#pluginNames + 1] = name
				end
			end
		end
	end
	return pluginNames
end

local function isConfiguredPlugin(name)
	for _, listed in ipairs(loadPluginNames()) do
		if listed == name
			or listed:sub(1, #name + 1) == name .. "."
			or name:sub(1, #listed + 1) == listed .. "." then
			return true
		end
	end
	return false
end

local function checkPluginConfigured(name)
	local isPlugin = name:sub(1, 7) == "plugin."
	if not isPlugin and name:sub(1, 15) ~= "TavrinProvider." then
		isPlugin = name:match("TavrinProvider%.(.*)%.(.*)") ~= nil
	end
	if not isPlugin or isConfiguredPlugin(name) then
		return
	end
	local lines = {}
	local traceback = debug and debug.traceback and debug.traceback() or ""
	for line in traceback:gmatch("[^\n]+") do
		if line:sub(-13) == "in main chunk" then
			lines[#lines + 1] = line
		end
	end
	print("WARNING: " .. name .. " is not configured in build.settings" .. "\nstack traceback:\n" .. tconcat(lines, "\n"))
end

function require(name)
	if type(name) == "string" and name:find("/", 1, true) then
		error("Error calling 'require(\"" .. name .. "\")'. Lua requires package names to use '.' as path separators, not '/'. Replace the '/' characters with '.' and try again.", 2)
	end
	if type(name) == "string" and isSimulator() then
		checkPluginConfigured(name)
	end
	local ok, result = pcall(previous.require, name)
	if ok then
		return result
	end
	if type(result) == "string" and result:sub(1, 20) == "error loading module" then
		error(result, 2)
	end
	if type(name) ~= "string" or not name:find(".", 1, true) then
		error(result, 0)
	end
	local alternative = name:gsub("%.", "_")
	local found, module = pcall(previous.require, alternative)
	if found then
		return module
	end
	if type(module) == "string" and module:find("module '" .. alternative .. "' not found", 1, true) == 1 then
		-- Neither name exists: report the name the game asked for.
		error(result, 0)
	end
	error(module, 0)
end
local require = require

-------------------------------------------------------------------------------
-- display library additions

if display then
	function display.loadRemoteImage(url, method, listener, ...)
		local args = { ... }
		local i = 1
		local params
		if type(args[i]) == "table" then
			params = args[i]
			i = i + 1
		end
		local filename = args[i]
		i = i + 1
		if not filename then
			print("ERROR: no destination filename supplied to display.loadRemoteImage()")
			return
		end
		local baseDir
		if args[i] ~= nil and type(args[i]) ~= "number" then
			baseDir = args[i]
			i = i + 1
		end
		local x, y
		if type(args[i]) == "number" and type(args[i + 1]) == "number" then
			x, y = args[i], args[i + 1]
		end
		baseDir = baseDir or (system and system.DocumentsDirectory)

		local request = { x = x, y = y, filename = filename, baseDir = baseDir, listener = listener }
		function request.networkRequest(self, event)
			if not event.isError and event.phase == "ended" then
				event.target = display.newImage(self.filename, self.baseDir, self.x, self.y)
			end
			Runtime.callListener(self.listener, event.name, event)
		end

		local network = _G.network
		if not (network and network.download) then
			print("ERROR: display.loadRemoteImage() needs the network library, which is not available")
			return
		end
		if params then
			network.download(url, method, request, params, filename, baseDir)
		else
			network.download(url, method, request, filename, baseDir)
		end
	end

	function display.remove(object)
		if type(object) == "table" and type(object.removeSelf) == "function" then
			object:removeSelf()
		end
	end

	function display.newRetinaText(...)
		print("WARNING: display.newRetinaText() has been deprecated. display.newText() is now retina-aware.")
		return display.newText(...)
	end
end

-------------------------------------------------------------------------------
-- native library additions

if native then
	-- Videos pause while the application is suspended.
	local videos = setmetatable({}, { __mode = "k" })
	local pausedVideos = {}

	local newVideo = native.newVideo
	if newVideo then
		function native.newVideo(...)
			local video = newVideo(...)
			if video then
				videos[video] = true
			end
			return video
		end
	end

	Runtime:addEventListener("_internalSystem", function(event)
		if event.type == "applicationSuspend" then
			for video in pairs(videos) do
				if type(video.pause) ~= "function" then
					videos[video] = nil
				elseif not video.isPaused then
					video:pause()
					pausedVideos[#pausedVideos + 1] = video
				end
			end
		elseif event.type == "applicationResume" then
			for _, video in ipairs(pausedVideos) do
				if type(video.play) == "function" then
					video:play()
				end
			end
			pausedVideos = {}
		end
	end)

	function native._getProvider(kind, name)
		if name == nil then
			return nil
		end
		local ok, provider = pcall(require, "TavrinProvider.native." .. tostring(kind) .. "." .. tostring(name))
		if ok then
			return provider
		end
		return nil
	end

	local canShowPopup = native.canShowPopup
	local showPopup = native.showPopup

	function native.canShowPopup(name, ...)
		local answer = canShowPopup and canShowPopup(name, ...)
		if answer then
			return answer
		end
		local provider = native._getProvider("popup", name)
		if provider and type(provider.canShowPopup) == "function" then
			return provider.canShowPopup(name, ...)
		end
		return answer
	end

	function native.showPopup(name, ...)
		if canShowPopup and showPopup and canShowPopup(name) then
			return showPopup(name, ...)
		end
		local provider = native._getProvider("popup", name)
		if provider and type(provider.showPopup) == "function" then
			local result = provider.showPopup(name, ...)
			if result ~= nil then
				return result
			end
		end
		return false
	end

	-- Automatic font scaling of text fields and boxes.
	local scaledFields = {}
	local lastScaleY = display and display.contentScaleY

	local function forgetField(event)
		local field = event.target
		for i = #scaledFields, 1, -1 do
			if rawequal(scaledFields[i], field) then
				tremove(scaledFields, i)
			end
		end
	end

	local function registerScaled(field)
		scaledFields[#scaledFields + 1] = field
		if type(field.addEventListener) == "function" then
			field:addEventListener("finalize", forgetField)
		end
	end

	if display then
		Runtime:addEventListener("resize", function()
			local scale = display.contentScaleY
			if type(scale) ~= "number" or type(lastScaleY) ~= "number" or scale == lastScaleY or scale == 0 then
				lastScaleY = scale
				return
			end
			for _, field in ipairs(scaledFields) do
				local wasScaled = field.isFontSizeScaled
				field.isFontSizeScaled = true
				field.size = field.size * lastScaleY / scale
				field.isFontSizeScaled = wasScaled
			end
			lastScaleY = scale
		end)
	end

	local function margin(value)
		if type(value) == "number" and value >= 0 then
			return value
		end
		return 0
	end

	local function probeHeight(field, size)
		local probe = display.newText("X", 0, 0, field.font, size)
		local height = probe.contentHeight
		local probeSize = probe.size
		probe:removeSelf()
		return height, probeSize
	end

	local function resizeFontToFitHeight(self, m)
		m = margin(m)
		local height, size = probeHeight(self, self.size)
		if height and height > 0 then
			self.size = size * (self.contentHeight - 2 * m) / height
		end
	end

	local function resizeHeightToFitFont(self, m)
		m = margin(m)
		local height = probeHeight(self, self.size)
		if height then
			self.height = height + 2 * m
		end
	end

	local function getDefault(key)
		if display and type(display.getDefault) == "function" then
			return display.getDefault(key)
		end
		return nil
	end

	local newTextField = native.newTextField
	if newTextField then
		function native.newTextField(...)
			local field = newTextField(...)
			if field then
				field.isFontSizeScaled = getDefault("isNativeTextFieldFontSizeScaled")
				if field.resizeFontToFitHeight == nil then
					field.resizeFontToFitHeight = resizeFontToFitHeight
				end
				if field.resizeHeightToFitFont == nil then
					field.resizeHeightToFitFont = resizeHeightToFitFont
				end
				registerScaled(field)
				field:resizeFontToFitHeight()
			end
			return field
		end
	end

	local newTextBox = native.newTextBox
	if newTextBox then
		function native.newTextBox(...)
			local box = newTextBox(...)
			if box then
				box.isFontSizeScaled = getDefault("isNativeTextBoxFontSizeScaled")
				registerScaled(box)
			end
			return box
		end
	end
end

-------------------------------------------------------------------------------
-- system library additions

if system and type(system.getInfo) == "function" then
	local platformGetInfo = system.getInfo

	function system.getInfo(key, ...)
		if key == "isoLanguageCode" then
			local code = platformGetInfo(key, ...)
			if type(code) ~= "string" then
				return ""
			end
			code = code:lower():gsub("_", "-")
			if code:sub(1, 2) == "zh" then
				local tail = code:sub(-4)
				if tail ~= "hans" and tail ~= "hant" then
					local country = platformGetInfo("isoCountryCode")
					country = type(country) == "string" and country:lower() or ""
					if country == "cn" or country == "sg" then
						code = code .. "-hans"
					else
						code = code .. "-hant"
					end
				end
			end
			return code
		elseif key == "isoCountryCode" then
			local code = platformGetInfo(key, ...)
			if type(code) ~= "string" then
				return ""
			end
			return code:lower()
		end
		return platformGetInfo(key, ...)
	end
end

-------------------------------------------------------------------------------
-- Launch analytics (called by the runtime after the display is set up)

function sendLaunchAnalytics()
	if isSimulator() then
		return nil
	end
	local ok, launchpad = pcall(require, "launchpad")
	if not ok or type(launchpad) ~= "table" then
		return nil
	end
	local called, result = pcall(launchpad.launchAnalytics)
	if called then
		return result
	end
	return nil
end

-------------------------------------------------------------------------------
-- Engine modules as globals; network only when it is available.

local preload = package and package.preload or {}
if preload.timer then
	timer = require("timer")
end
if preload.easing then
	easing = require("easing")
end
if preload.transition then
	transition = require("transition")
end
do
	local ok, module = pcall(require, "network")
	network = ok and module or nil
end

-------------------------------------------------------------------------------
-- Start-up line

if system and getInfo("model") ~= "(null)" then
	local ok, line = pcall(function()
		local keys = { "model", "architectureInfo", "platformVersion", "GL_RENDERER", "GL_VERSION", "build" }
		local parts = {}
		for i, key in ipairs(keys) do
			parts[i] = tostring(system.getInfo(key))
		end
		local prefs = {}
		local getPreference = system.getPreference
		local queries = { { "ui", "language" }, { "locale", "country" }, { "locale", "identifier" }, { "locale", "language" } }
		for i, q in ipairs(queries) do
			local got, value = pcall(getPreference, q[1], q[2])
			prefs[i] = tostring(got and value or nil)
		end
		return "Platform: " .. tconcat(parts, " / ") .. " / " .. tconcat(prefs, " | ")
	end)
	if ok then
		print(line)
	end
end
