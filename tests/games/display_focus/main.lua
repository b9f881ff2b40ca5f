-- Touch focus: stage:setFocus(object) sends every touch to the object and
-- its ancestors up to the stage, then Runtime, without hit testing; with
-- multitouch on, stage:setFocus(object, event.id) holds one touch only, ends
-- with that touch, and keeps other touches from hitting the object.
local test = require("displaytest")
local stage = display.getCurrentStage()
stage.name = "stage"

local g = display.newGroup()
g.name = "g"
local a = test.newBox(g, 50, 50, 20, 20)
a.name = "a"
local b = test.newBox(200, 200, 20, 20)
b.name = "b"

local multitouch = false
local function report(event)
    local id = event.id and ("finger " .. tostring(event.id == a.finger and "of a" or "other")) or "no id"
    print(string.format("T: %s %s at %g,%g (%s)", event.target and event.target.name or "Runtime", event.phase,
        event.x, event.y, multitouch and id or "single"))
end

a:addEventListener("touch", function(event)
    if event.phase == "began" then
        a.finger = event.id
    end
    report(event)
    if event.phase == "began" then
        stage:setFocus(a, event.id)
    elseif event.phase == "ended" and not multitouch then
        stage:setFocus(nil)
    end
    return false
end)
-- With multitouch on, b holds the touches that begin on it as well.
b:addEventListener("touch", function(event)
    report(event)
    if event.phase == "began" and multitouch then
        stage:setFocus(b, event.id)
    end
    return false
end)
for _, o in ipairs({ g, stage }) do
    o:addEventListener("touch", function(event)
        report(event)
        return false
    end)
end
Runtime:addEventListener("touch", report)

Runtime:addEventListener("enterFrame", function(event)
    if event.frame == 6 then
        system.activate("multitouch")
        multitouch = true
        print("T: multitouch on")
    end
end)
