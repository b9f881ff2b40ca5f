-- addEventListener with no event name (nil, NaN) raises an argument error
-- at the caller's line on the Runtime, a display object and a dispatcher;
-- nothing is added, and listeners added afterwards still work.
local function listener() end
local targets = {
    { "Runtime", Runtime },
    { "rect", display.newRect(0, 0, 10, 10) },
    { "dispatcher", system.newEventDispatcher() },
}
for _, target in ipairs(targets) do
    for _, name in ipairs({ "nil", "nan" }) do
        local value = name == "nan" and 0 / 0 or nil
        local ok, message = pcall(function()
            target[2]:addEventListener(value, listener)
        end)
        print("T: " .. target[1] .. " " .. name .. ": " .. tostring(ok) .. " " .. tostring(message))
    end
end
Runtime:addEventListener("custom", function(event)
    print("T: custom reached the Runtime " .. event.value)
end)
Runtime:dispatchEvent({ name = "custom", value = 1 })
