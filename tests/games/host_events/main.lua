-- Launch arguments, events from the host, "tavrinView" events back to it,
-- opened URLs, relaunching and native.requestExit.
local args = ...
local keys = {}
for k in pairs(args or {}) do
    keys[#keys + 1] = k
end
table.sort(keys)
for _, k in ipairs(keys) do
    print(("T: launch %s=%s (%s)"):format(k, tostring(args[k]), type(args[k])))
end
print(("T: content %dx%d"):format(display.contentWidth, display.contentHeight))

local runs = (system.getPreference("app", "runs", "number") or 0) + 1
system.setPreferences("app", { runs = runs })
print("T: run " .. runs)

Runtime:addEventListener("greet", function(event)
    print(("T: greet who=%s times=%s (%s)"):format(tostring(event.who), tostring(event.times), type(event.times)))
    -- Back to the host: printed as one line of JSON, answering nothing.
    print("T: view answer " .. tostring(Runtime:dispatchEvent({ name = "tavrinView", say = "hello", list = { 1, 2 } })))
    return { ok = true, who = event.who }
end)
Runtime:addEventListener("quiet", function()
    return false
end)
Runtime:addEventListener("system", function(event)
    print(("T: system %s %s"):format(event.type, tostring(event.url)))
    if event.type == "applicationExit" then
        return
    end
end)
Runtime:addEventListener("enterFrame", function(event)
    if runs == 2 and event.frame == 3 then
        print("T: requestExit")
        native.requestExit()
    end
    if runs == 2 and event.frame > 3 then
        print("T: frame after requestExit")
    end
end)
