-- display.colorSample: the colour actually drawn under a content point (an
-- opaque rectangle, a half-transparent one over the background, the
-- background), delivered to a function or table listener before the call
-- returns; a listener of any other kind raises the argument error.
display.setDefault("background", 0, 0, 1)
local red = display.newRect(25, 25, 30, 30)
red:setFillColor(1, 0, 0)
local veil = display.newRect(75, 75, 30, 30)
veil:setFillColor(0, 1, 0, 0.5)

local function show(label)
    return function(event)
        print(string.format("T: %s %s %g,%g %d %d %d %d", label, event.name, event.x, event.y,
            math.floor(event.r * 255 + 0.5), math.floor(event.g * 255 + 0.5), math.floor(event.b * 255 + 0.5),
            math.floor(event.a * 255 + 0.5)))
    end
end

local frames = 0
Runtime:addEventListener("enterFrame", function()
    frames = frames + 1
    if frames ~= 2 then return end
    local order = {}
    display.colorSample(25, 25, function(event) show("rect")(event); order[#order + 1] = "called" end)
    order[#order + 1] = "returned"
    print("T: order " .. table.concat(order, " "))
    display.colorSample(75, 75, show("veil"))
    display.colorSample(50, 5, { colorSample = function(self, event) show("table")(event) end })
    print("T: empty table", pcall(display.colorSample, 10, 10, {}))
    print("T: no listener", pcall(display.colorSample, 10, 10))
    -- The screen still shows the scene afterwards.
    red.x = 26
end)
