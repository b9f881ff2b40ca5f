-- Alerts answered by "alert" lines, cancelled, refused while one is open, and
-- the touches held back while an alert or the activity indicator shows.
local function report(tag)
    return function(event)
        print(("T: %s %s index=%s action=%s"):format(tag, event.name, tostring(event.index), event.action))
    end
end

Runtime:addEventListener("touch", function(event)
    print(("T: touch %s %d %d"):format(event.phase, event.x, event.y))
end)

local steps = {}
local first

-- Frame 1: seven labels give five buttons; a second alert is refused.
steps[1] = function()
    first = native.showAlert("Seven", "Labels", {"1", "2", "3", "4", "5", "6", "7"}, report("seven"))
    print("T: first " .. type(first))
    print("T: second " .. tostring(native.showAlert("Other", "Refused", {"OK"}, report("refused"))))
end
-- (events: alert 7 is a note, alert 5 answers; a touch is held back)

-- Frame 5: a non-string label ends the list; cancelled twice, reported once.
steps[5] = function()
    local b = native.showAlert("Cut", "Short", {"Only", {}, "Never"}, report("cut"))
    native.cancelAlert(b)
    native.cancelAlert(b)
    print("T: cancelled twice")
end

-- Frame 7: a table listener, answered with its second button; a number label counts.
steps[7] = function()
    local listener = {}
    function listener:completion(event)
        print(("T: table %s index=%d action=%s self=%s"):format(event.name, event.index, event.action,
            tostring(self == listener)))
    end
    native.showAlert("Table", "Listener", {"A", 2}, listener)
end

-- Frame 9: cancelled with an index (the first alert, answered long ago, is
-- not this one); argument errors.
steps[9] = function()
    local c = native.showAlert("Index", "Cancel", {"A", "B", "C"}, report("index"))
    native.cancelAlert(first)
    native.cancelAlert(c, 2)
    print("T: bad title " .. tostring(native.showAlert(nil, "m")))
    local d = native.showAlert("No", "Listener", {"OK"}, 5)
    print("T: without listener " .. type(d))
    native.cancelAlert(d)
    print("T: cancel wrong type " .. tostring(pcall(native.cancelAlert, {})))
end

-- Frame 11: the activity indicator holds touches back until it goes.
steps[11] = function()
    native.setActivityIndicator(true)
end
steps[13] = function()
    native.setActivityIndicator(false)
end

Runtime:addEventListener("enterFrame", function(event)
    local step = steps[event.frame]
    if step then
        print("T: frame " .. event.frame)
        step()
    end
end)
