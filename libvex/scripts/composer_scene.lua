-- composer_scene: the scene object of the composer. A scene is an event
-- dispatcher for "create", "show", "hide" and "destroy"; it can also build
-- its view from a scene file (JSON: display objects, groups, physics bodies)
-- and find those objects by tag or id.

local type, pairs, ipairs, tostring, tonumber, error, pcall, print, select, rawequal =
	type, pairs, ipairs, tostring, tonumber, error, pcall, print, select, rawequal
local tsort = table.sort
local _G = _G
local json = require("json")
local physicsLoaded, physics = pcall(require, "physics")
if not physicsLoaded or type(physics) ~= "table" then
	physics = nil
end

-- An instance of the Runtime's dispatcher class, used as the class of scenes.
local Dispatcher = _G.Runtime and getmetatable(_G.Runtime)
local Scene = Dispatcher and Dispatcher:new() or {}

function Scene:initialize()
	self.view = nil
	self._objects = {}
	self._hasPhysics = false
end

function Scene:setComposerSceneName(fileName)
	self._composerFileName = fileName
end

function Scene:getComposerSceneName()
	return self._composerFileName
end

-------------------------------------------------------------------------------
-- Scene files

-- The decoded file, or nil and the reason.
function Scene:loadFile(fileName)
	local system = _G.system
	local path = system.pathForFile(fileName, system.ResourceDirectory)
	local file, openError = path and _G.io.open(path, "r")
	if not file then
		return nil, openError or "not found"
	end
	local text = file:read("*a")
	file:close()
	local ok, value, position, decodeError = pcall(json.decode, text)
	if not ok then
		return nil, tostring(value)
	end
	if type(value) ~= "table" then
		return nil, decodeError or "no scene description"
	end
	return value
end

local warnedNoPhysics = {}
local physicsStarted = false

function Scene:startPhysics()
	if physics == nil then
		local name = tostring(self._composerFileName)
		if not warnedNoPhysics[name] then
			warnedNoPhysics[name] = true
			print("WARNING: " .. name .. " asks for physics, which is not available: its objects have no bodies")
		end
		return false
	end
	-- A world the scenes started is started again; stopping a world that
	-- never ran would only print an error.
	if physicsStarted then
		physics.stop()
	end
	physics.start()
	physicsStarted = true
	return true
end

local function startPhysicsOnce(self)
	if not self._hasPhysics then
		self._hasPhysics = true
		self._physicsStarted = self:startPhysics()
	end
	return self._physicsStarted
end

local function findGroupWithTag(group, tag)
	for i = 1, group.numChildren or 0 do
		local child = group[i]
		if child and child.numChildren ~= nil then
			if child.tag == tag then
				return child
			end
			local found = findGroupWithTag(child, tag)
			if found then
				return found
			end
		end
	end
	return nil
end

-- Arguments for a display constructor: those present, in order.
local function present(...)
	local list, n = {}, 0
	for i = 1, select("#", ...) do
		local value = (select(i, ...))
		if value ~= nil then
			n = n + 1
			list[n] = value
		end
	end
	return list, n
end

local function color(c)
	if type(c) == "table" then
		return tonumber(c.r) or 0, tonumber(c.g) or 0, tonumber(c.b) or 0, tonumber(c.a) or 1
	end
	return nil
end

local function stroke(object, d, colorKey, widthKey)
	if type(d[colorKey]) == "table" and object.setStrokeColor then
		object:setStrokeColor(color(d[colorKey]))
	end
	if d[widthKey] ~= nil then
		object.strokeWidth = d[widthKey]
	end
end

function Scene:newObject(d)
	local display = _G.display
	local parent
	if d.parentGroup ~= nil then
		parent = findGroupWithTag(display.getCurrentStage(), d.parentGroup)
	end
	local kind = d.type or "image"
	local object
	if kind == "image" then
		local args, n = present(parent, d.baseDir, d.imageFile, d.x, d.y)
		args[n + 1] = true
		object = display.newImage(unpack(args, 1, n + 1))
		if object then
			stroke(object, d, "strokeColor", "strokeWidth")
		end
	elseif kind == "rect" then
		object = display.newRect(unpack((present(parent, d.x, d.y, d.rectWidth, d.rectHeight))))
		if type(d.fillColor) == "table" then
			object:setFillColor(color(d.fillColor))
		end
		stroke(object, d, "strokeColor", "strokeWidth")
	elseif kind == "circle" then
		object = display.newCircle(unpack((present(parent, d.x, d.y, d.circleRadius))))
		if type(d.fillColor) == "table" then
			object:setFillColor(color(d.fillColor))
		end
		stroke(object, d, "strokeColor", "strokeWidth")
	elseif kind == "line" then
		object = display.newLine(unpack((present(parent, d.x1, d.y1, d.x2, d.y2))))
		stroke(object, d, "lineColor", "lineWidth")
		if d.x ~= nil then
			object.x = d.x
		end
		if d.y ~= nil then
			object.y = d.y
		end
	elseif kind == "text" then
		local font = d.font
		if font == nil or font == "" or font == "native.systemFont" then
			font = _G.native.systemFont
		elseif font == "native.systemFontBold" then
			font = _G.native.systemFontBold
		end
		object = display.newText(unpack((present(parent, d.text or "", d.x or 0, d.y or 0, font, d.size))))
		if type(d.textColor) == "table" then
			object:setFillColor(color(d.textColor))
		end
		if d.width ~= nil then
			object.width = d.width
		end
	elseif kind == "group" then
		object = display.newGroup()
		if parent then
			parent:insert(object)
		end
		object.tag = d.tag
	end
	return object
end

local bodyFlags = {
	"isSensor", "isBullet", "isFixedRotation", "isBodyActive", "linearDamping", "angularDamping",
	"isSleepingAllowed", "isAwake",
}

local function dragBody(object, options)
	options = options or {}
	return function(event)
		local stage = _G.display.getCurrentStage()
		if event.phase == "began" then
			stage:setFocus(object, event.id)
			object._dragFocus = true
			local x, y = event.x, event.y
			if options.center then
				x, y = object.x, object.y
			end
			local joint = physics.newJoint("touch", object, x, y)
			for _, key in ipairs({ "maxForce", "frequency", "dampingRatio" }) do
				if options[key] ~= nil then
					joint[key] = options[key]
				end
			end
			object._dragJoint = joint
		elseif object._dragFocus then
			if event.phase == "moved" then
				object._dragJoint:setTarget(event.x, event.y)
			elseif event.phase == "ended" or event.phase == "cancelled" then
				stage:setFocus(object, nil)
				object._dragFocus = false
				object._dragJoint:removeSelf()
				object._dragJoint = nil
			end
		end
		return true
	end
end

local function addBody(self, object, d)
	if not startPhysicsOnce(self) then
		return
	end
	local shape
	local radius = tonumber(d.radius)
	if radius == 0 then
		radius = nil
	end
	if radius == nil and type(d.bodyShape) == "table" then
		shape = {}
		local xScale, yScale = tonumber(d.xScale) or 1, tonumber(d.yScale) or 1
		for _, point in ipairs(d.bodyShape) do
			shape[#shape + 1] = (tonumber(point.x) or 0) * xScale
			shape[#shape + 1] = (tonumber(point.y) or 0) * yScale
		end
	end
	physics.addBody(object, d.bodyType, { bounce = d.bounce, density = d.density, friction = d.friction,
		shape = shape, radius = radius })
	if d.hasJoint == true then
		object:addEventListener("touch", dragBody(object))
	end
	for _, flag in ipairs(bodyFlags) do
		if d[flag] ~= nil then
			object[flag] = d[flag]
		end
	end
end

function Scene:createObject(d)
	local display = _G.display
	display.setDefault("background", 1, 1, 1)
	if rawequal(d, self._root) then
		-- The root: the background, and the world's gravity.
		local background = display.newRect(self.view, display.contentCenterX, display.contentCenterY,
			display.contentWidth, display.contentHeight)
		if type(d.bgColor) == "table" then
			background:setFillColor(color(d.bgColor))
		end
		background:toBack()
		self._background = background
		if d.xGravity ~= nil and d.yGravity ~= nil and startPhysicsOnce(self) then
			physics.setGravity(tonumber(d.xGravity), tonumber(d.yGravity))
		end
		return nil
	end
	local object = self:newObject(d)
	if object == nil then
		return nil
	end
	local isGroup = d.type == "group"
	if not isGroup then
		if d.x ~= nil then
			object.x = d.x
		end
		if d.y ~= nil then
			object.y = d.y
		end
	end
	if d.rotation ~= nil then
		object.rotation = d.rotation
	end
	if not isGroup and type(d.bgColor) == "table" and object.setFillColor then
		object:setFillColor(color(d.bgColor))
	end
	local fill = d.fillColor
	if type(fill) == "table" and fill.r ~= nil and fill.g ~= nil and fill.b ~= nil and object.setFillColor then
		object:setFillColor(color(fill))
	end
	if d.alpha ~= nil then
		object.alpha = d.alpha
	end
	if d.fillEffect ~= nil and object.fill ~= nil then
		pcall(function()
			object.fill.effect = d.fillEffect
		end)
	end
	if d.physicsEnabled then
		addBody(self, object, d)
	end
	if d.isVisible ~= nil then
		object.isVisible = d.isVisible
	end
	if d.id ~= nil then
		object.id = d.id
	end
	if d.tag ~= nil then
		object.tag = d.tag
	end
	if d.height ~= nil or (d.isImage and d.width ~= nil) then
		if d.width ~= nil then
			object.width = d.width
		end
		if d.height ~= nil then
			object.height = d.height
		end
	end
	if d.xScale ~= nil then
		object.xScale = d.xScale
	end
	if d.yScale ~= nil then
		object.yScale = d.yScale
	end
	local objects = self._objects
	objects[#objects + 1] = object
	return object
end

-- The object descriptions of a scene file; raises an error naming the file
-- and the reason when it does not open, decode or hold a root object.
local function readObjects(self, fileName, level)
	local description, reason = self:loadFile(fileName)
	local objects = type(description) == "table" and description.objects
	if type(objects) ~= "table" or type(objects.id1) ~= "table" then
		error("composer: cannot load the scene file " .. tostring(fileName) .. ": "
			.. tostring(reason or "it has no root object \"id1\""), level + 1)
	end
	return objects
end

function Scene:_checkFile(fileName)
	readObjects(self, fileName, 2)
end

function Scene:load(fileName)
	local objects = readObjects(self, fileName, 2)
	self._objects = {}
	self._hasPhysics = false
	self._root = objects.id1
	self:createObject(objects.id1)
	local stage = _G.display.getCurrentStage()

	local function build(ids, parent)
		if type(ids) ~= "table" then
			return
		end
		for _, id in ipairs(ids) do
			local d = objects[id]
			if type(d) == "table" then
				local object = self:createObject(d)
				if object then
					-- An object placed in a tagged group stays there.
					if d.parentGroup == nil or findGroupWithTag(stage, d.parentGroup) == nil then
						parent:insert(object)
					end
					if d.type == "group" then
						build(d.children, object)
					end
				end
			end
		end
	end
	build(objects.id1.children, self.view)
end

-------------------------------------------------------------------------------
-- Keyframes

function Scene:computeTransitions(object, keyframes)
	if not object.isVisible or type(keyframes) ~= "table" or #keyframes == 0 then
		return
	end
	local frames = {}
	for i, k in ipairs(keyframes) do
		frames[i] = k
	end
	tsort(frames, function(a, b)
		return (tonumber(a.position) or 0) < (tonumber(b.position) or 0)
	end)
	local first = frames[1]
	for key, value in pairs(first.params or {}) do
		object[key] = value
	end
	local delay = tonumber(first.time) or 0
	for i = 2, #frames do
		local k = frames[i]
		local params = {}
		for key, value in pairs(k.params or {}) do
			params[key] = value
		end
		local time = (tonumber(k.time) or 0) - (tonumber(frames[i - 1].time) or 0)
		params.delay = delay
		params.time = time
		_G.transition.to(object, params)
		delay = delay + time
	end
end

-------------------------------------------------------------------------------
-- Lookups

local function collect(self, field, ...)
	local found = {}
	for _, object in ipairs(self._objects or {}) do
		for i = 1, select("#", ...) do
			if object[field] == (select(i, ...)) then
				found[#found + 1] = object
			end
		end
	end
	if #found == 0 then
		return nil
	end
	return found
end

function Scene:getObjectsByTag(...)
	return collect(self, "tag", ...)
end

function Scene:getObjectsByName(...)
	return collect(self, "id", ...)
end

function Scene:getObjectByTag(tag)
	local found = collect(self, "tag", tag)
	return found and found[1]
end

function Scene:getObjectByName(id)
	local found = collect(self, "id", id)
	return found and found[1]
end

function Scene:getGroupByName(id)
	for _, object in ipairs(self._objects or {}) do
		if object.id == id and object.numChildren ~= nil then
			return object
		end
	end
	return nil
end

return Scene
