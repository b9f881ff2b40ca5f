-- Driven in a window under Xvfb by xdotool (test_window_input.cpp), not
-- headless. WINDOW_GAME picks the scene:
-- "keys": a text field at (160, 400); prints key, character and userInput
--   events; tab drops the focus, F12 ends the game.
-- "web": a web view over the top (y 10 to 110); prints touches.
-- "idle": a still red scene.
-- Each line printed also goes to the file WINDOW_LOG, which the test's script
-- waits on.
local what = os.getenv("WINDOW_GAME") or "keys"
local logFile = os.getenv("WINDOW_LOG") and io.open(os.getenv("WINDOW_LOG"), "w")
local function log(fmt, ...)
	local line = "T: " .. fmt:format(...)
	print(line)
	if logFile then
		logFile:write(line, "\n")
		logFile:flush()
	end
end

local bg = display.newRect(display.contentCenterX, display.contentCenterY, display.contentWidth, display.contentHeight)
bg:setFillColor(1, 0, 0)

if what == "keys" then
	local field = native.newTextField(160, 400, 280, 40)
	field:addEventListener("userInput", function(e)
		log("userInput %s%s", e.phase, e.phase == "editing" and (" " .. e.text) or "")
	end)
	Runtime:addEventListener("key", function(e)
		log("key %s %s shift=%s ctrl=%s", e.phase, e.keyName, tostring(e.isShiftDown), tostring(e.isCtrlDown))
		if e.keyName == "tab" and e.phase == "down" then
			native.setKeyboardFocus(nil)
		elseif e.keyName == "f12" then
			native.requestExit()
		end
	end)
	Runtime:addEventListener("character", function(e) log("character %s", e.character) end)
elseif what == "web" then
	local view = native.newWebView(160, 60, 300, 100)
	log("web view %s", tostring(view ~= nil))
	if view then
		view:addEventListener("urlRequest", function(e)
			if e.type == "loaded" then
				log("page loaded")
			end
		end)
		view:load("<html><body style='background:#0f0'>page</body></html>")
	end
	Runtime:addEventListener("touch", function(e) log("touch %s %d %d", e.phase, e.x, e.y) end)
end
log("ready")
