-- Web views and the web popup in a window, against the local server of
-- server.py (PS_WEB its address, PS_WEB_CLOSED a port nothing listens on).
-- Each step acts, then waits for the event that ends it; every event is
-- printed with the server's address and the game folder shortened.
local base = os.getenv("PS_WEB")
local closed = "http://127.0.0.1:" .. os.getenv("PS_WEB_CLOSED") .. "/"
local folder = system.pathForFile(nil, system.ResourceDirectory)
local games = folder:match("^(.*)/[^/]+$")

local function escape(s)
    return (s:gsub("%p", "%%%0"))
end

local function short(url)
    if not url then
        return "nil"
    end
    url = url:gsub("^" .. escape(base), "")
    url = url:gsub("^" .. escape(closed), "CLOSED/")
    url = url:gsub("^file://" .. escape(folder), "{game}")
    url = url:gsub("^file://" .. escape(games), "{games}")
    return url
end

local view = native.newWebView(display.contentCenterX, display.contentCenterY, 200, 150)
print("T: view " .. type(view))

local steps
local current = 0
local waiting

local function nextStep()
    current = current + 1
    local step = steps[current]
    if not step then
        print("T: done")
        native.requestExit()
        return
    end
    waiting = step.awaits
    step.run()
end

-- Ends the step whose awaited line this is.
local function heard(line)
    print("T: " .. line)
    if waiting and line == waiting then
        waiting = nil
        timer.performWithDelay(1, nextStep)
    end
end

view:addEventListener("urlRequest", function(event)
    if event.errorMessage then
        heard(string.format("error %s message %s code %s", short(event.url),
            tostring(#event.errorMessage > 0), type(event.errorCode)))
    else
        heard(tostring(event.type) .. " " .. short(event.url))
    end
end)

-- The views' windows inside the game's window that are shown:
-- "WxH+X+Y" each, or "none".
local function shownWindows()
    local list = {}
    local children = io.popen('xwininfo -children -name "playshell - web_views" 2>/dev/null')
    for line in children:lines() do
        local id, geometry = line:match("^%s+(0x%x+) .-(%d+x%d+%+%-?%d+%+%-?%d+)")
        if id then
            local info = io.popen("xwininfo -id " .. id .. " 2>/dev/null")
            if info:read("*a"):find("IsViewable", 1, true) then
                list[#list + 1] = geometry
            end
            info:close()
        end
    end
    children:close()
    return #list > 0 and table.concat(list, " ") or "none"
end

-- Waits (at most 10 s) until the shown windows are as expected, then says
-- what they are.
local function expectShown(expected)
    local started = system.getTimer()
    local function poll()
        local seen = shownWindows()
        if seen == expected or system.getTimer() - started > 10000 then
            heard("shown " .. seen)
        else
            timer.performWithDelay(50, poll)
        end
    end
    poll()
end

local form = [[<!DOCTYPE html><html><body><form id="f" action="/page/7" method="get"><input name="q" value="1"></form>
<script>window.onload = function () { setTimeout(function () { document.getElementById('f').submit(); }, 50); };</script>
</body></html>]]

local escape_page = [[<!DOCTYPE html><html><body><a id="a" href="../native_web_headless/main.lua">out</a>
<script>window.onload = function () { setTimeout(function () { document.getElementById('a').click(); }, 50); };</script>
</body></html>]]

local page = [[<!DOCTYPE html><html><body><a id="a" href="help.html">help</a>
<script>window.onload = function () { setTimeout(function () { document.getElementById('a').click(); }, 50); };</script>
</body></html>]]

local function popupDone(line)
    return function()
        heard(line)
    end
end

steps = {
    {run = function()
        print("T: back " .. tostring(view:back()) .. " canGoBack " .. tostring(view.canGoBack))
        view:request(base .. "/page/1")
    end, awaits = "loaded /page/1"},
    -- Placed at the object's rectangle (200 x 150 centred in 320 x 480),
    -- moved with it, hidden with it.
    {run = function() expectShown("200x150+60+165") end, awaits = "shown 200x150+60+165"},
    {run = function()
        view.x = view.x + 10
        expectShown("200x150+70+165")
    end, awaits = "shown 200x150+70+165"},
    {run = function()
        view.isVisible = false
        expectShown("none")
    end, awaits = "shown none"},
    {run = function()
        view.isVisible = true
        view.x = view.x - 10
        expectShown("200x150+60+165")
    end, awaits = "shown 200x150+60+165"},
    {run = function() view:reload() end, awaits = "loaded /page/1"},
    {run = function() view:request("page/2", base .. "/") end, awaits = "loaded /page/2"},
    {run = function()
        print("T: canGoBack " .. tostring(view.canGoBack) .. " back " .. tostring(view:back()))
    end, awaits = "loaded /page/1"},
    {run = function()
        print("T: canGoForward " .. tostring(view.canGoForward) .. " forward " .. tostring(view:forward()))
    end, awaits = "loaded /page/2"},
    {run = function() view:request(base .. "/page/2#part") end, awaits = "other /page/2#part"},
    {run = function() view:request(base .. "/click/3") end, awaits = "loaded /page/3"},
    {run = function() view:request(base .. "/chain") end, awaits = "loaded /page/5"},
    {run = function() view:request(base .. "/setcookie") end, awaits = "loaded /setcookie"},
    {run = function() view:request(base .. "/check") end, awaits = "other /has"},
    {run = function()
        view:deleteCookies()
        view:request(base .. "/check")
    end, awaits = "other /none"},
    {run = function() view:request(closed) end, awaits = "error CLOSED/ message true code number"},
    {run = function() view:request("help.html", system.ResourceDirectory) end, awaits = "loaded {game}/help.html"},
    {run = function() view:load(page, system.ResourceDirectory) end, awaits = "loaded {game}/help.html"},
    {run = function() view:load(escape_page, system.ResourceDirectory) end, awaits = "link {games}/native_web_headless/main.lua"},
    {run = function()
        timer.performWithDelay(500, function() heard("nothing more") end)
    end, awaits = "nothing more"},
    -- A file read without a base reaches every folder; with a directory
    -- only that folder.
    {run = function() view:request("file://" .. folder .. "/pictures.html") end,
        awaits = "other {game}/help.html?inside=loaded&outside=loaded"},
    {run = function() view:request("pictures.html", system.ResourceDirectory) end,
        awaits = "other {game}/help.html?inside=loaded&outside=blocked"},
    {run = function() view:load(form, base .. "/") end, awaits = "form /page/7?q=1"},
    -- A popup at its rectangle, with the view hidden; cancelled.
    {run = function()
        view.isVisible = false
        native.showWebPopup(20, 20, 200, 150, base .. "/page/1")
        expectShown("200x150+20+20")
    end, awaits = "shown 200x150+20+20"},
    {run = function()
        print("T: cancel " .. tostring(native.cancelWebPopup()))
        expectShown("none")
    end, awaits = "shown none"},
    -- Its listener answering false closes it; the first URL is not asked.
    {run = function()
        native.showWebPopup(20, 20, 200, 150, base .. "/popup", {urlRequest = function(event)
            print("T: popup asks " .. short(event.url) .. " type " .. tostring(event.type))
            timer.performWithDelay(1, popupDone("popup closed by its listener"))
            return false
        end})
    end, awaits = "popup closed by its listener"},
    -- A failed load answered true keeps it; without a rectangle it covers
    -- the content area.
    {run = function()
        print("T: cancel after the listener " .. tostring(native.cancelWebPopup()))
        native.showWebPopup(closed, {urlRequest = function(event)
            print("T: popup " .. (event.errorMessage and "error " or "asks ") .. short(event.url))
            timer.performWithDelay(1, popupDone("popup kept"))
            return true
        end})
    end, awaits = "popup kept"},
    {run = function() expectShown("320x480+0+0") end, awaits = "shown 320x480+0+0"},
    -- A directory as base, its file reads confined.
    {run = function()
        print("T: cancel " .. tostring(native.cancelWebPopup()) .. " then " .. tostring(native.cancelWebPopup()))
        native.showWebPopup(0, 0, 0, 100, base .. "/page/1")
        print("T: cancel after a bad size " .. tostring(native.cancelWebPopup()))
        native.showWebPopup("pictures.html", {baseUrl = system.ResourceDirectory, urlRequest = function(event)
            print("T: popup asks " .. short(event.url))
            timer.performWithDelay(1, popupDone("popup closed again"))
            return false
        end})
    end, awaits = "popup closed again"},
    -- The listener argument (deprecated) still listens.
    {run = function()
        local old = native.newWebView(160, 100, 100, 60, function(event)
            heard("old-style " .. tostring(event.type) .. " " .. short(event.url))
        end)
        old:request(base .. "/page/8")
        view.old = old
    end, awaits = "old-style loaded /page/8"},
    {run = function()
        view.old:removeSelf()
        view:removeSelf()
        timer.performWithDelay(1, popupDone("removed"))
    end, awaits = "removed"},
}

-- A step that hears nothing for 20 s ends the game with an error.
local lastStep, since = 0, system.getTimer()
timer.performWithDelay(200, function()
    if current ~= lastStep then
        lastStep, since = current, system.getTimer()
    elseif system.getTimer() - since > 20000 then
        print("T: step " .. current .. " heard nothing (waiting for " .. tostring(waiting) .. ")")
        os.exit(1)
    end
end, 0)

nextStep()
