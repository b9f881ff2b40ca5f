-- composer: divides a game into scenes. A scene is a module that returns a
-- scene object (composer.newScene); the composer gives it a view (a display
-- group in composer.stage), moves between scenes with named effects, keeps the
-- history of visited scenes, shows one overlay scene above the current one,
-- removes scenes on request or on low memory, and tells each scene what
-- happens to it: "create", "show" and "hide" (phases "will" and "did"),
-- "destroy".

local Library = require("TavrinLibrary")
local Scene = require("composer_scene")

local type, pairs, ipairs, tostring, tonumber, error, pcall, print, rawequal, select =
	type, pairs, ipairs, tostring, tonumber, error, pcall, print, rawequal, select
local tinsert, tremove = table.insert, table.remove
local _G = _G
local display, package = display, package

local composer = Library:new({ name = "composer", publisherId = "org.playshell", version = 2.0 })

composer.loadedScenes = {}
composer.loadedSceneModules = {}
composer.variables = {}
composer.recycleOnLowMemory = true
composer.recycleOnSceneChange = false
composer.isDebug = false
composer.debugPrefix = "COMPOSER: "

local function debugPrint(message)
	if composer.isDebug then
		print(composer.debugPrefix)
		print(message)
		print("")
	end
end

-------------------------------------------------------------------------------
-- Effects: how the outgoing view ("from") and the incoming one ("to") move.

local function effects(W, H, outQuad)
	local list = {}
	local function merge(...)
		local t = {}
		for i = 1, select("#", ...) do
			for k, v in pairs((select(i, ...))) do
				t[k] = v
			end
		end
		return t
	end
	local fadeOut, fadeIn = { alphaStart = 1.0, alphaEnd = 0 }, { alphaStart = 0, alphaEnd = 1.0 }
	local spinOut, spinIn = { rotationStart = 0, rotationEnd = -360 }, { rotationStart = -360, rotationEnd = 0 }

	list.fade = { from = merge(fadeOut), to = merge(fadeIn) }
	list.crossFade = { from = merge(fadeOut), to = merge(fadeIn), concurrent = true }

	local zoomOutInFrom = { xEnd = W * 0.5, yEnd = H * 0.5, xScaleEnd = 0.001, yScaleEnd = 0.001 }
	local zoomOutInTo = { xScaleStart = 0.001, yScaleStart = 0.001, xScaleEnd = 1.0, yScaleEnd = 1.0,
		xStart = W * 0.5, yStart = H * 0.5, xEnd = 0, yEnd = 0 }
	list.zoomOutIn = { from = merge(zoomOutInFrom), to = merge(zoomOutInTo), hideOnOut = true }
	list.zoomOutInFade = { from = merge(zoomOutInFrom, fadeOut), to = merge(zoomOutInTo, fadeIn), hideOnOut = true }
	list.zoomOutInRotate = { from = merge(zoomOutInFrom, spinOut), to = merge(zoomOutInTo, spinIn), hideOnOut = true }
	list.zoomOutInFadeRotate = { from = merge(zoomOutInFrom, spinOut, fadeOut), to = merge(zoomOutInTo, spinIn, fadeIn),
		hideOnOut = true }

	local zoomInOutFrom = { xEnd = -W * 0.5, yEnd = -H * 0.5, xScaleEnd = 2.0, yScaleEnd = 2.0 }
	local zoomInOutTo = { xScaleStart = 2.0, yScaleStart = 2.0, xScaleEnd = 1.0, yScaleEnd = 1.0,
		xStart = -W * 0.5, yStart = -H * 0.5, xEnd = 0, yEnd = 0 }
	list.zoomInOut = { from = merge(zoomInOutFrom), to = merge(zoomInOutTo), hideOnOut = true }
	list.zoomInOutFade = { from = merge(zoomInOutFrom, fadeOut), to = merge(zoomInOutTo, fadeIn), hideOnOut = true }

	-- The rotating zoom-in-out effects move towards +W/2, +H/2.
	local spinInOutFrom = { xEnd = W * 0.5, yEnd = H * 0.5, xScaleEnd = 2.0, yScaleEnd = 2.0 }
	local spinInOutTo = { xScaleStart = 2.0, yScaleStart = 2.0, xScaleEnd = 1.0, yScaleEnd = 1.0,
		xStart = W * 0.5, yStart = H * 0.5, xEnd = 0, yEnd = 0 }
	list.zoomInOutRotate = { from = merge(spinInOutFrom, spinOut), to = merge(spinInOutTo, spinIn), hideOnOut = true }
	list.zoomInOutFadeRotate = { from = merge(spinInOutFrom, spinOut, fadeOut), to = merge(spinInOutTo, spinIn, fadeIn),
		hideOnOut = true }

	local flipFrom = { xEnd = W * 0.5, xScaleEnd = 0.001 }
	local flipTo = { xScaleStart = 0.001, xScaleEnd = 1.0, xStart = W * 0.5, xEnd = 0 }
	list.flip = { from = merge(flipFrom), to = merge(flipTo) }
	list.flipFadeOutIn = { from = merge(flipFrom, fadeOut), to = merge(flipTo, fadeIn) }

	-- Moves: the outgoing view stays or slides away, the incoming one comes
	-- in from a side, on top.
	local function move(outX, outY, inX, inY)
		return {
			from = { xStart = 0, yStart = 0, xEnd = outX, yEnd = outY, transition = outQuad },
			to = { xStart = inX, yStart = inY, xEnd = 0, yEnd = 0, transition = outQuad },
			concurrent = true, sceneAbove = true,
		}
	end
	list.fromRight = move(0, 0, W, 0)
	list.fromLeft = move(0, 0, -W, 0)
	list.fromTop = move(0, 0, 0, -H)
	list.fromBottom = move(0, 0, 0, H)
	list.slideLeft = move(-W, 0, W, 0)
	list.slideRight = move(W, 0, -W, 0)
	list.slideDown = move(0, H, 0, -H)
	list.slideUp = move(0, -H, 0, H)
	return list
end

local W, H = 0, 0
if display then
	W, H = display.contentWidth, display.contentHeight
	composer.stage = display.newGroup()
end
composer.effectList = effects(W, H, _G.easing and _G.easing.outQuad or require("easing").outQuad)

local properties = { "x", "y", "alpha", "xScale", "yScale", "rotation" }
local defaults = { x = 0, y = 0, alpha = 1, xScale = 1, yScale = 1, rotation = 0 }

-- Sets the start values of an effect table on a view.
local function setStart(view, values)
	for _, key in ipairs(properties) do
		local value = values and values[key .. "Start"]
		if value == nil then
			value = defaults[key]
		end
		view[key] = value
	end
end

-- The tween parameters of an effect table's end values.
local function endParams(values, time)
	local params = { time = time, transition = values.transition, generatedBy = "composer" }
	for _, key in ipairs(properties) do
		local value = values[key .. "End"]
		if value ~= nil then
			params[key] = value
		end
	end
	return params
end

-------------------------------------------------------------------------------
-- History

function composer._getSceneByIndex(name)
	local history = composer.loadedSceneModules
	for i = 1, #history do
		if history[i] == name then
			return i
		end
	end
	return nil
end

function composer._removeFromHistory(name)
	local i = composer._getSceneByIndex(name)
	if i then
		tremove(composer.loadedSceneModules, i)
	end
end

function composer._addToSceneHistory(name)
	composer._removeFromHistory(name)
	local history = composer.loadedSceneModules
	history[#history + 1] = name
end

-------------------------------------------------------------------------------
-- Scenes

function composer.newScene(sceneName)
	local scene = Scene:new()
	scene:initialize()
	if sceneName ~= nil then
		if composer.loadedScenes[sceneName] == nil then
			composer.loadedScenes[sceneName] = scene
		end
		scene:setComposerSceneName(tostring(sceneName):gsub("%.", "/") .. ".vxscene")
	end
	return scene
end

function composer._sceneFileExists(fileName)
	if type(fileName) ~= "string" or not _G.system then
		return false
	end
	local path = _G.system.pathForFile(fileName, _G.system.ResourceDirectory)
	local file = path and _G.io.open(path, "r")
	if file then
		file:close()
		return true
	end
	return false
end

-- Gives a scene its view (a new group, built from its scene file when it has
-- one) and sends it "create".
local function sceneFile(scene)
	local fileName = scene.getComposerSceneName and scene:getComposerSceneName()
	if fileName and composer._sceneFileExists(fileName) then
		return fileName
	end
	return nil
end

local function createView(scene, params, sceneName)
	scene.view = display.newGroup()
	local fileName = sceneFile(scene)
	if fileName then
		local ok, message = pcall(scene.load, scene, fileName)
		if not ok then
			display.remove(scene.view)
			scene.view = nil
			error(message, 0)
		end
	end
	scene:dispatchEvent({ name = "create", params = params, sceneName = sceneName })
end

-- The scene object of a scene module, required when it is not loaded; raises
-- the module's error, or the error for a module that returned no scene.
local function requireScene(sceneName)
	local scene = composer.loadedScenes[sceneName]
	if scene then
		return scene
	end
	local ok, result = pcall(_G.require, sceneName)
	if not ok then
		debugPrint("Cannot transition to scene: " .. tostring(sceneName) .. ". There is either an error in the scene "
			.. "module, or you are attempting to go to a scene that does not exist. If you called "
			.. "composer.removeScene() on a scene that is NOT represented by a module, the scene must be re-created "
			.. "before transitioning back to it.")
		error(result, 0)
	end
	if type(result) ~= "table" then
		package.loaded[sceneName] = nil
		error("Attempting to load scene from invalid scene module (" .. tostring(sceneName) .. ".lua). Did you forget "
			.. "to return the scene object at the end of the scene module? (e.g. 'return scene')", 0)
	end
	composer.loadedScenes[sceneName] = result
	return result
end

local function swallow()
	return true
end

function composer._createTouchOverlay()
	local overlay = composer._touchOverlay
	if overlay == nil then
		overlay = display.newRect(composer.stage, 0, 0, W, H)
		if display.getDefault("graphicsCompatibility") ~= 1 then
			overlay.anchorX, overlay.anchorY = 0, 0
		end
		overlay:setFillColor(0)
		overlay.isVisible = false
		overlay:addEventListener("touch", swallow)
		overlay:addEventListener("tap", swallow)
		composer._touchOverlay = overlay
	end
	overlay.isHitTestable = true
	overlay:toFront()
	return overlay
end

local function releaseTouches()
	if composer._touchOverlay then
		composer._touchOverlay.isHitTestable = false
	end
end

-- Before the view of sceneName comes in: stops the old view's frame
-- listeners, sends the current scene "hide will" and returns the old view
-- when it has something to animate out, and the children whose frame
-- listeners were stopped.
function composer._saveSceneAndHide(oldView, sceneName)
	if oldView == nil or oldView.contentBounds == nil then
		return nil
	end
	local stopped = {}
	for i = oldView.numChildren or 0, 1, -1 do
		local child = oldView[i]
		if child and child.enterFrame ~= nil then
			_G.Runtime:removeEventListener("enterFrame", child)
			stopped[#stopped + 1] = child
		end
	end
	local current = composer.loadedScenes[composer._currentModule]
	if current then
		current:dispatchEvent({ name = "hide", phase = "will" })
	end
	composer._currentModule = sceneName
	if (oldView.numChildren or 0) > 0 then
		composer.stage:insert(oldView)
		return oldView, stopped
	end
	return nil, stopped
end

-------------------------------------------------------------------------------
-- The running scene change. At most one runs: a new gotoScene first finishes
-- the running one at once (every scene gets its "did" phases), and removing
-- the incoming scene abandons it (the outgoing scene is current again).

local running -- { scene = incoming scene, outScene =, finish = f(), abandon = f() }

function composer._finishChange()
	local guard = 0
	while running and guard < 100 do
		guard = guard + 1
		running.finish()
	end
end

local function cancelTweens(change)
	for handle in pairs(change.tweens) do
		_G.transition.cancel(handle)
	end
	change.tweens = {}
end

-- The incoming half of a scene change.
function composer._nextTransition(oldView, scene, sceneName, effect, time, params, change)
	change.shown = true
	scene:dispatchEvent({ name = "show", phase = "will", params = params })
	if oldView and effect.hideOnOut then
		oldView.isVisible = false
	end
	local view = scene.view
	if view == nil then
		return
	end
	view.isVisible = true
	local tweenParams = endParams(effect.to, time)
	tweenParams.onComplete = function()
		change.finish(true)
	end
	local handle = _G.transition.to(view, tweenParams)
	if handle then
		change.tweens[handle] = true
	end
end

local function dotSyntaxWarning(name)
	if composer.isDebug then
		print("WARNING: You should use dot-syntax when calling composer functions. For example, composer." .. name
			.. "() instead of composer:" .. name .. "().")
	end
end

-- gotoScene of the current scene: each step one frame after the one before.
local function reshowScene(sceneName, params, recreate)
	composer.hideOverlay()
	local scene = requireScene(sceneName)
	if recreate then
		composer.removeScene(sceneName, true)
	end
	local steps = {
		function()
			scene:dispatchEvent({ name = "hide", phase = "did" })
		end,
		function()
			if scene.view == nil then
				createView(scene, params)
			end
			composer._currentScene = scene.view
			composer.stage:insert(scene.view)
			scene.view.isVisible = true
		end,
		function()
			scene:dispatchEvent({ name = "show", phase = "will", params = params })
		end,
		function()
			scene:dispatchEvent({ name = "show", phase = "did", params = params })
		end,
	}
	local step, pending, now = 0, nil, false
	local change = { scene = scene, tweens = {} }
	local function nextStep()
		pending = nil
		step = step + 1
		steps[step]()
		if step >= #steps then
			if rawequal(running, change) then
				running = nil
			end
		elseif not now then
			pending = _G.timer.performWithDelay(1, nextStep, 1)
		end
	end
	-- Finished at once: the remaining steps now.
	function change.finish()
		now = true
		if pending then
			_G.timer.cancel(pending)
			pending = nil
		end
		while rawequal(running, change) and step < #steps do
			nextStep()
		end
	end
	-- The scene was removed: nothing more to show.
	function change.abandon()
		if pending then
			_G.timer.cancel(pending)
		end
		running = nil
		return function() end
	end
	running = change
	scene:dispatchEvent({ name = "hide", phase = "will" })
	pending = _G.timer.performWithDelay(1, nextStep, 1)
end

-- Puts back the scene that was current before a change that failed or was
-- abandoned: current again, its view in place and shown, its frame listeners
-- running, and (after its "hide will") "show will" and "show did". Returns
-- the function that sends those two events.
local function restoreScene(saved)
	releaseTouches()
	composer._currentModule, composer._previousScene = saved.module, saved.previous
	composer._currentScene = saved.view
	local view = saved.view
	if view and view.contentBounds ~= nil then
		setStart(view, nil)
		view.isVisible = true
		for _, child in ipairs(saved.stopped or {}) do
			if child.enterFrame ~= nil then
				_G.Runtime:addEventListener("enterFrame", child)
			end
		end
	end
	local scene = saved.hidden and composer.loadedScenes[saved.module]
	return function()
		if scene and scene.view and rawequal(composer._currentScene, scene.view) then
			scene:dispatchEvent({ name = "show", phase = "will" })
			scene:dispatchEvent({ name = "show", phase = "did" })
		end
	end
end

function composer.gotoScene(...)
	local args = { n = select("#", ...), ... }
	local i = 1
	if rawequal(args[1], composer) then
		dotSyntaxWarning("gotoScene")
		i = 2
	end
	if type(args[i]) == "boolean" then
		i = i + 1
	end
	local sceneName, options = args[i], args[i + 1]
	local effectName, time, params, recreate
	if type(options) == "table" then
		effectName, time, params, recreate = options.effect, tonumber(options.time), options.params, options.recreate
	else
		effectName, time = options, tonumber(args[i + 2])
	end
	if effectName == nil then
		effectName, time = "crossFade", 0
	end

	-- A change already on its way to this scene goes on; any other finishes
	-- now, and this one starts from where it ended.
	if running and rawequal(running.scene, composer.loadedScenes[sceneName]) and running.sceneName == sceneName then
		return
	end
	if sceneName == composer._currentModule and composer._currentScene ~= nil then
		composer._finishChange()
		reshowScene(sceneName, params, recreate)
		return
	end

	-- Nothing changes unless the effect exists and the scene loads.
	local effect = composer.effectList[effectName]
	if effect == nil then
		error("composer.gotoScene(): unknown effect \"" .. tostring(effectName) .. "\"", 2)
	end
	local scene = requireScene(sceneName)
	if scene.view == nil and sceneFile(scene) then
		scene:_checkFile(sceneFile(scene))
	end
	if running then
		-- Finishing may recycle the scene: required again then.
		composer._finishChange()
		scene = requireScene(sceneName)
	end

	composer.hideOverlay()
	local saved = { module = composer._currentModule, previous = composer._previousScene,
		view = composer._currentScene, hidden = composer._currentModule ~= nil }
	local outScene = composer.loadedScenes[composer._currentModule]
	if composer._currentModule ~= nil then
		composer._previousScene = composer._currentModule
	else
		composer._currentModule = sceneName
	end
	local oldView, stopped = composer._saveSceneAndHide(composer._currentScene, sceneName)
	saved.stopped = stopped
	composer._currentModule = sceneName
	local overlay = composer._createTouchOverlay()

	-- A "create" that raises leaves the scene that was current in place.
	if scene.view == nil then
		local ok, message = pcall(createView, scene, params)
		if not ok then
			if scene.view then
				display.remove(scene.view)
				scene.view = nil
			end
			restoreScene(saved)()
			error(message, 0)
		end
	end
	local view = scene.view
	composer._currentScene = view
	if effect.sceneAbove then
		composer.stage:insert(view)
	else
		composer.stage:insert(1, view)
	end
	overlay:toFront()
	view.isVisible = false
	setStart(view, effect.to)

	local change = { scene = scene, sceneName = sceneName, outScene = outScene, tweens = {} }
	-- ended: the incoming view arrived (the outgoing one may still move for
	-- a moment); otherwise both stop where they end.
	function change.finish(ended)
		if not rawequal(running, change) then
			return
		end
		running = nil
		if not ended then
			cancelTweens(change)
		end
		if not change.shown then
			change.shown = true
			scene:dispatchEvent({ name = "show", phase = "will", params = params })
		end
		releaseTouches()
		if oldView and oldView.contentBounds ~= nil then
			oldView.isVisible = false
		end
		if scene.view and not ended then
			setStart(scene.view, nil)
			scene.view.isVisible = true
		end
		local previous = change.outScene
		if previous and not rawequal(previous, scene) then
			previous:dispatchEvent({ name = "hide", phase = "did" })
		end
		composer._addToSceneHistory(sceneName)
		scene:dispatchEvent({ name = "show", phase = "did", params = params })
		if composer.recycleOnSceneChange then
			composer.removeHidden()
		end
	end
	function change.abandon()
		running = nil
		cancelTweens(change)
		if oldView and oldView.contentBounds ~= nil then
			oldView.isVisible = true
		end
		return restoreScene(saved)
	end
	running = change

	local function incoming()
		composer._nextTransition(oldView, scene, sceneName, effect, time, params, change)
	end
	if oldView then
		local tweenParams = endParams(effect.from, time or 500)
		tweenParams.time = time or 500
		tweenParams.delay = 1
		if not effect.concurrent then
			tweenParams.onComplete = incoming
		end
		local handle = _G.transition.to(oldView, tweenParams)
		if handle then
			change.tweens[handle] = true
		end
		if effect.concurrent then
			incoming()
		end
	else
		incoming()
	end
end

-------------------------------------------------------------------------------
-- Overlays

local function overlayEvent(scene, name, phase, params)
	return { name = name, phase = phase, params = params, sceneName = scene.name,
		parent = composer.loadedScenes[composer._currentModule] }
end

function composer.showOverlay(...)
	local args = { ... }
	local i = rawequal(args[1], composer) and 2 or 1
	local sceneName, options = args[i], args[i + 1]
	options = type(options) == "table" and options or {}
	local effect = options.effect and composer.effectList[options.effect]
	local time = tonumber(options.time) or 500
	local params = options.params

	composer.hideOverlay()
	local scene = requireScene(sceneName)
	local touchOverlay = composer._createTouchOverlay()
	if scene.view == nil then
		createView(scene, params, sceneName)
	end
	composer._currentOverlayScene = scene
	scene.name = sceneName
	local view = scene.view
	scene:dispatchEvent(overlayEvent(scene, "show", "will", params))

	if options.isModal then
		local modal = display.newRect(composer.stage, display.contentCenterX, display.contentCenterY,
			display.actualContentWidth * 1.25, display.actualContentHeight * 1.25)
		modal.isVisible = false
		modal.isHitTestable = true
		modal:addEventListener("touch", swallow)
		modal:addEventListener("tap", swallow)
		composer._modalRect = modal
	end
	composer.stage:insert(view)
	view.isVisible = true

	if effect then
		setStart(view, effect.to)
		touchOverlay:toFront()
		local tweenParams = endParams(effect.to, time)
		tweenParams.onComplete = function()
			scene._composerShowTween = nil
			scene:dispatchEvent(overlayEvent(scene, "show", "did", params))
			releaseTouches()
		end
		scene._composerShowTween = _G.transition.to(view, tweenParams)
	else
		view.x, view.y = 0, 0
		releaseTouches()
		scene:dispatchEvent(overlayEvent(scene, "show", "did", params))
	end
end

function composer.hideOverlay(...)
	local args = { ... }
	local i = 1
	if rawequal(args[1], composer) then
		dotSyntaxWarning("hideOverlay")
		i = 2
	end
	local recycle, effectName, time = args[i], args[i + 1], args[i + 2]
	if type(recycle) == "string" then
		recycle, effectName, time = false, recycle, args[i + 1]
	end
	local scene = composer._currentOverlayScene
	if scene == nil then
		return
	end
	composer._currentOverlayScene = nil
	-- A show effect still running ends here: nothing follows "destroy".
	if scene._composerShowTween then
		_G.transition.cancel(scene._composerShowTween)
		scene._composerShowTween = nil
	end
	local sceneName = scene.name
	scene:dispatchEvent(overlayEvent(scene, "hide", "will"))

	local function finish()
		if composer._modalRect then
			display.remove(composer._modalRect)
			composer._modalRect = nil
		end
		scene:dispatchEvent(overlayEvent(scene, "hide", "did"))
		composer.removeScene(sceneName, (recycle and true) or composer._getSceneByIndex(sceneName) ~= nil)
		releaseTouches()
	end
	local effect = effectName and composer.effectList[effectName]
	if effect and scene.view then
		local tweenParams = endParams(effect.from, tonumber(time) or 500)
		tweenParams.onComplete = finish
		_G.transition.to(scene.view, tweenParams)
	else
		finish()
	end
end

-------------------------------------------------------------------------------
-- Loading and removing

function composer.loadScene(sceneName, doNotLoadView, params)
	if rawequal(sceneName, composer) then
		error("You must use a dot (instead of a colon) when calling composer.loadScene()", 2)
	end
	if doNotLoadView ~= nil and type(doNotLoadView) ~= "boolean" then
		params, doNotLoadView = doNotLoadView, false
	end
	local scene = requireScene(sceneName)
	if not doNotLoadView then
		if scene.view == nil then
			createView(scene, params)
			composer._addToSceneHistory(sceneName)
		end
		scene.view.isVisible = false
		composer.stage:insert(1, scene.view)
	end
	return scene
end

function composer.removeScene(sceneName, recycle)
	local scene = composer.loadedScenes[sceneName]
	-- The scene a change is bringing in: the change is abandoned.
	local resume
	if scene and running and rawequal(running.scene, scene) then
		resume = running.abandon()
	end
	if scene == nil then
		debugPrint(tostring(sceneName) .. "'s was not removed because it does not exist. Use composer.loadScene() or "
			.. "composer.gotoScene().")
	elseif scene.view == nil then
		debugPrint(tostring(sceneName) .. "'s view was not purged because it's view (display group) does not exist. "
			.. "This means it has already been purged or the view was never created.")
	else
		scene:dispatchEvent({ name = "destroy" })
		if rawequal(composer._currentScene, scene.view) then
			composer._currentScene = nil
		end
		display.remove(scene.view)
		scene.view = nil
	end
	if not recycle then
		composer._removeFromHistory(sceneName)
		composer.loadedScenes[sceneName] = nil
		if sceneName ~= nil then
			package.loaded[sceneName] = nil
		end
	end
	if resume then
		resume()
	end
end

function composer.removeHidden(recycle)
	composer.hideOverlay()
	local history = composer.loadedSceneModules
	local count = 0
	for i = #history, 1, -1 do
		local name = history[i]
		if name ~= nil and name ~= composer._currentModule then
			composer.removeScene(name, recycle)
			count = count + 1
		end
	end
	if count > 0 then
		debugPrint("A total of [" .. count .. "] scene(s) have been removed.")
	else
		debugPrint("No scenes were removed.")
	end
end

-------------------------------------------------------------------------------
-- Queries and variables

function composer.getSceneName(kind)
	if kind == "current" then
		return composer._currentModule
	elseif kind == "previous" then
		return composer._previousScene
	elseif kind == "overlay" then
		return composer._currentOverlayScene and composer._currentOverlayScene.name
	end
	return nil
end

function composer.getScene(sceneName)
	if sceneName == nil then
		return composer.loadedScenes[composer._currentModule]
	end
	local scene = composer.loadedScenes[sceneName]
	if scene == nil then
		debugPrint("getScene: The specified scene, " .. tostring(sceneName) .. ", does not exist.")
	end
	return scene
end

function composer.setVariable(name, value)
	if name ~= nil and value ~= nil then
		composer.variables[name] = value
	end
end

function composer.getVariable(name)
	if name == nil then
		return
	end
	return composer.variables[name]
end

-------------------------------------------------------------------------------
-- Deprecated calls

function composer.purgeScene(sceneName)
	print("WARNING: composer.purgeScene() is deprecated. This now calls through to composer.removeScene( true ) instead.")
	return composer.removeScene(sceneName, true)
end

function composer.purgeAll()
	print("WARNING: composer.purgeAll() is deprecated. This now calls through to composer.removeHidden( true ) instead.")
	return composer.removeHidden(true)
end

function composer.removeAll()
	print("WARNING: composer.removeAll() is deprecated. This now calls through to composer.removeHidden( false ) instead.")
	return composer.removeHidden(false)
end

function composer.getPrevious()
	print("WARNING: composer.getPrevious() is deprecated. This now calls through to composer.getSceneName( \"previous\" ) instead.")
	return composer.getSceneName("previous")
end

function composer.getCurrentSceneName()
	print("WARNING: composer.getCurrentSceneName() is deprecated. This now calls through to composer.getSceneName( \"current\" ) instead.")
	return composer.getSceneName("current")
end

function composer.printMemUsage()
	print("WARNING: composer.printMemUsage() has been removed.")
end

-------------------------------------------------------------------------------
-- Low memory: the oldest hidden scene goes.

local function onMemoryWarning()
	if composer.recycleOnLowMemory then
		local history = composer.loadedSceneModules
		local oldest = history[1]
		if oldest ~= nil and oldest ~= composer._currentModule and #history > 2 then
			debugPrint("Auto-purging scene: " .. tostring(oldest) .. " due to low memory. If you want to disable "
				.. "auto-purging on low memory, set composer.recycleOnLowMemory to false.")
			composer.removeScene(oldest, true)
		end
	elseif not composer.recycleOnSceneChange then
		debugPrint("Low memory warning received (auto-purging is disabled). You should manually purge un-needed "
			.. "scenes at this time.")
	end
end

if _G.Runtime then
	_G.Runtime:addEventListener("memoryWarning", onMemoryWarning)
end

return composer
