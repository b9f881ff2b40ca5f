-- Game controllers: the left stick moves a marker around the field, the
-- buttons, shoulders, triggers and the pad light their shapes, "menu" flashes
-- the title, and the connected controllers are listed at the bottom. With no
-- controller the arrow keys move the marker too.
local W, H = display.contentWidth, display.contentHeight

display.setDefault("background", 0.08, 0.09, 0.12)
local title = display.newText("Gamepad", W / 2, 24, native.systemFontBold, 22)

-- The field and its marker.
local field = display.newRect(W / 2, 150, W - 40, 200)
field:setFillColor(0.14, 0.16, 0.22)
field:setStrokeColor(0.35, 0.4, 0.5)
field.strokeWidth = 2
local marker = display.newCircle(field.x, field.y, 12)
marker:setFillColor(1, 0.8, 0.2)
local speed = 240  -- content units per second at full deflection

-- Shapes lit by keys: each has its key name, its colour when lit and its place.
local lit = {}
local function light(shape, keyName, r, g, b)
    shape:setFillColor(0.25, 0.27, 0.32)
    lit[keyName] = {shape = shape, r = r, g = g, b = b}
end
local function setLit(keyName, on)
    local entry = lit[keyName]
    if entry then
        if on then
            entry.shape:setFillColor(entry.r, entry.g, entry.b)
        else
            entry.shape:setFillColor(0.25, 0.27, 0.32)
        end
    end
end

local cx, cy = 235, 320
light(display.newCircle(cx, cy + 28, 14), "buttonA", 0.3, 0.85, 0.35)
light(display.newCircle(cx + 28, cy, 14), "buttonB", 0.9, 0.3, 0.3)
light(display.newCircle(cx - 28, cy, 14), "buttonX", 0.3, 0.5, 0.95)
light(display.newCircle(cx, cy - 28, 14), "buttonY", 0.95, 0.85, 0.25)
local px, py = 85, 320
light(display.newRect(px, py - 24, 18, 26), "up", 0.9, 0.9, 0.9)
light(display.newRect(px, py + 24, 18, 26), "down", 0.9, 0.9, 0.9)
light(display.newRect(px - 24, py, 26, 18), "left", 0.9, 0.9, 0.9)
light(display.newRect(px + 24, py, 26, 18), "right", 0.9, 0.9, 0.9)
light(display.newRect(70, 270, 70, 12), "leftShoulderButton1", 0.7, 0.5, 0.95)
light(display.newRect(250, 270, 70, 12), "rightShoulderButton1", 0.7, 0.5, 0.95)
light(display.newRect(70, 254, 70, 12), "leftShoulderButton2", 0.95, 0.55, 0.2)
light(display.newRect(250, 254, 70, 12), "rightShoulderButton2", 0.95, 0.55, 0.2)

-- The connected controllers.
local listing = display.newText("", W / 2, 420, W - 20, 0, native.systemFont, 13)
local function list()
    local lines = {}
    for _, device in ipairs(system.getInputDevices()) do
        lines[#lines + 1] = string.format("%s - %s - player %s", device.descriptor, device.displayName or "?",
            tostring(device.playerNumber or "none"))
    end
    listing.text = #lines > 0 and table.concat(lines, "\n") or "No controller connected"
end
list()

Runtime:addEventListener("inputDeviceStatus", function(event)
    print(string.format("Gamepad: %s %s", event.device.descriptor, event.device.connectionState))
    list()
end)

-- Stick deflection by device; the marker follows the sum.
local sticks = {}
Runtime:addEventListener("axis", function(event)
    local stick = sticks[event.device] or {x = 0, y = 0}
    sticks[event.device] = stick
    if event.axis.type == "leftX" then
        stick.x = event.normalizedValue
    elseif event.axis.type == "leftY" then
        stick.y = event.normalizedValue
    end
end)

-- Arrow keys of a keyboard steer as well.
local arrows = {left = 0, right = 0, up = 0, down = 0}
Runtime:addEventListener("key", function(event)
    local down = event.phase == "down"
    if event.device then
        setLit(event.keyName, down)
        print(string.format("Gamepad: %s", event.descriptor .. " " .. event.phase))
        if event.keyName == "menu" and down then
            title:setFillColor(1, 0.8, 0.2)
            timer.performWithDelay(300, function() title:setFillColor(1, 1, 1) end)
        end
    elseif arrows[event.keyName] then
        arrows[event.keyName] = down and 1 or 0
    end
end)

local last = system.getTimer()
Runtime:addEventListener("enterFrame", function()
    local now = system.getTimer()
    local dt = (now - last) / 1000
    last = now
    local dx, dy = arrows.right - arrows.left, arrows.down - arrows.up
    for _, stick in pairs(sticks) do
        dx, dy = dx + stick.x, dy + stick.y
    end
    local halfW, halfH = field.width / 2 - 12, field.height / 2 - 12
    marker.x = math.max(field.x - halfW, math.min(field.x + halfW, marker.x + dx * speed * dt))
    marker.y = math.max(field.y - halfH, math.min(field.y + halfH, marker.y + dy * speed * dt))
end)

print("Gamepad ready")
