-- Argument errors with and without debugEnabled, the NaN check, and a tween
-- whose listener raises while the others go on.
local function log(...)
    print("T: " .. string.format(...))
end
local object = display.newRect(0, 0, 10, 10)

-- Silent without debugEnabled: nil and no tween.
log("silent: %s %s %s %s %s", tostring(transition.to(nil, { x = 1 })), tostring(transition.to(object)),
    tostring(transition.from(object, nil)), tostring(transition.moveBy()), tostring(transition.newSequence(object)))
log("silent runSequence: %d values", select("#", transition.runSequence("none")))
log("tweens %d", #transition._transitionTable)

transition.debugEnabled = true
local calls = {
    { "to", nil, { x = 1 } }, { "to", object, nil }, { "from", nil, {} }, { "loop", object, nil },
    { "moveTo", nil }, { "fadeOut", nil }, { "blink", nil },
    { "newSequence", nil, {} }, { "newSequence", object, nil }, { "newSequence", object, { transitions = {} } },
    { "newSequence", object, { name = "s" } }, { "runSequence", nil }, { "runSequence", "unknown" },
}
for _, call in ipairs(calls) do
    local ok, message = pcall(function()
        transition[call[1]](call[2], call[3])
    end)
    log("%s: %s", call[1], message:match("main%.lua:%d+: (.*)$"))
end
transition.debugEnabled = false

-- NaN under a number key: the message, then an assertion.
local ok, message = pcall(transition.to, object, { x = 0 / 0 })
log("NaN: %s %s", tostring(ok), message)
-- Not a number key: no check.
log("NaN elsewhere: %s", tostring(pcall(transition.to, { weight = 1 }, { weight = 0 / 0, time = 1 })))
-- Delayed: raised from the frame in which the delay ends.
transition.to(object, { y = 0 / 0, delay = 33 })

local frame = 0
Runtime:addEventListener("enterFrame", function(event)
    frame = event.frame
end)
Runtime:addEventListener("unhandledError", function(event)
    log("reported at %d: %s", frame, event.errorMessage:match("[^:]*$"):sub(2))
    return true
end)

-- b's onComplete raises at 99 ms; a and c, before and after it, go on.
local a, b, c = display.newRect(0, 0, 1, 1), display.newRect(0, 0, 1, 1), display.newRect(0, 0, 1, 1)
transition.to(a, { x = 198, time = 198, onComplete = function() log("a completed at %d", frame) end })
transition.to(b, { x = 99, time = 99, onComplete = function() error("onComplete failed") end })
transition.to(c, { x = 198, time = 198, onComplete = function() log("c completed at %d", frame) end })
Runtime:addEventListener("lateUpdate", function(event)
    if event.frame == 3 or event.frame == 4 then
        log("at %d: a=%g b=%g c=%g", event.frame, a.x, b.x, c.x)
    elseif event.frame == 8 then
        log("tweens left %d", #transition._transitionTable)
    end
end)
