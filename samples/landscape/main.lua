-- A countryside afternoon drawn only with shapes: sky, sun, drifting clouds,
-- hills, a house with a fence, trees, a turning windmill and a kite on a
-- string. Tap the sky to let the sun set.
local W, H = display.contentWidth, display.contentHeight

display.setDefault("background", 0.53, 0.8, 0.98)

-- Sky bands and the sun
local haze = display.newRect(W / 2, H * 0.55, W, 60)
haze:setFillColor(0.75, 0.9, 1, 0.6)

local sun = display.newCircle(W - 70, 90, 34)
sun:setFillColor(1, 0.86, 0.2)
sun.strokeWidth = 8
sun:setStrokeColor(1, 0.7, 0.1, 0.5)

-- Clouds: groups of circles, moved every frame
local clouds = {}
local function newCloud(x, y, s)
    local cloud = display.newGroup()
    for _, c in ipairs({ { -22, 4, 16 }, { 0, -6, 22 }, { 24, 4, 15 }, { 8, 8, 16 } }) do
        local puff = display.newCircle(cloud, c[1] * s, c[2] * s, c[3] * s)
        puff:setFillColor(1, 1, 1, 0.95)
    end
    cloud.x, cloud.y = x, y
    cloud.speed = 6 + 10 * s
    clouds[#clouds + 1] = cloud
    return cloud
end
newCloud(60, 70, 1)
newCloud(210, 140, 0.7)
newCloud(-40, 190, 0.55)

-- Hills
local farHill = display.newPolygon(W / 2, H * 0.62, { 0, 60, 60, 10, 130, 40, 200, 0, 270, 30, 320, 20, 320, 80, 0, 80 })
farHill:setFillColor(0.45, 0.7, 0.35)
local field = display.newRect(W / 2, H * 0.8, W, H * 0.42)
field:setFillColor(0.36, 0.66, 0.25)
local nearHill = display.newRoundedRect(70, H * 0.7, 260, 90, 45)
nearHill:setFillColor(0.3, 0.58, 0.22)

-- A path to the door: a mesh strip that widens toward the viewer
local path = display.newMesh({
    x = 150, y = H * 0.83,
    mode = "strip",
    vertices = { 140, 300, 160, 300, 100, 380, 200, 380, 60, 470, 240, 470 },
})
path:setFillColor(0.85, 0.75, 0.55)

-- The house
local house = display.newGroup()
house.x, house.y = 150, H * 0.62
local wall = display.newRect(house, 0, 0, 110, 80)
wall:setFillColor(0.95, 0.9, 0.78)
wall.strokeWidth = 2
wall:setStrokeColor(0.45, 0.3, 0.2)
local roof = display.newPolygon(house, 0, -62, { -68, 22, 0, -22, 68, 22 })
roof:setFillColor(0.75, 0.22, 0.16)
roof.strokeWidth = 2
roof:setStrokeColor(0.45, 0.12, 0.1)
local chimney = display.newRect(house, 32, -78, 14, 26)
chimney:setFillColor(0.55, 0.3, 0.25)
local door = display.newRoundedRect(house, 0, 20, 24, 40, 6)
door:setFillColor(0.5, 0.3, 0.15)
local knob = display.newCircle(house, 7, 22, 2)
knob:setFillColor(0.95, 0.8, 0.2)
for _, wx in ipairs({ -34, 34 }) do
    local window = display.newRect(house, wx, -8, 22, 22)
    window:setFillColor(0.6, 0.85, 1)
    window.strokeWidth = 3
    window:setStrokeColor(1, 1, 1)
    display.newLine(house, wx, -19, wx, 3).strokeWidth = 2
    display.newLine(house, wx - 11, -8, wx + 11, -8).strokeWidth = 2
end

-- Smoke puffs rise from the chimney inside a container: they are clipped
-- above the roof line and never cover the sky's top.
local smokeBox = display.newContainer(60, 120)
smokeBox.x, smokeBox.y = 182, H * 0.62 - 150
local puffs = {}
for i = 1, 4 do
    local puff = display.newCircle(smokeBox, 0, 60 - i * 30, 8 + i * 2)
    puff:setFillColor(0.9, 0.9, 0.9, 0.7)
    puffs[i] = puff
end

-- The fence: posts and two rails as lines
for i = 0, 8 do
    local x = 12 + i * 16
    display.newLine(x, H * 0.72, x, H * 0.72 - 26):setStrokeColor(0.95, 0.95, 0.9)
end
local rail = display.newLine(8, H * 0.72 - 8, 142, H * 0.72 - 8)
rail:append(142, H * 0.72 - 20, 8, H * 0.72 - 20)
rail:setStrokeColor(0.95, 0.95, 0.9)
rail.strokeWidth = 3

-- Trees
local function newTree(x, y, s)
    local trunk = display.newRect(x, y, 10 * s, 40 * s)
    trunk:setFillColor(0.45, 0.28, 0.15)
    local crown = display.newCircle(x, y - 36 * s, 26 * s)
    crown:setFillColor(0.18, 0.5, 0.18)
    crown.strokeWidth = 2
    crown:setStrokeColor(0.1, 0.35, 0.1)
end
newTree(270, H * 0.68, 1.2)
newTree(300, H * 0.73, 0.8)

-- The windmill: a tower and four sails turning about the hub
local tower = display.newPolygon(250, H * 0.56, { -14, 50, -8, -50, 8, -50, 14, 50 })
tower:setFillColor(0.85, 0.82, 0.78)
local sails = display.newGroup()
sails.x, sails.y = 250, H * 0.56 - 50
for i = 0, 3 do
    local sail = display.newRect(sails, 0, -26, 10, 46)
    sail:setFillColor(1, 1, 1)
    sail.strokeWidth = 1
    sail:setStrokeColor(0.4, 0.4, 0.4)
    sail.anchorY = 1
    sail.y = 0
    sail.rotation = i * 90
end
display.newCircle(sails, 0, 0, 4):setFillColor(0.3, 0.3, 0.3)

-- A kite on its string
local kite = display.newPolygon(90, 170, { 0, -22, 14, 0, 0, 30, -14, 0 })
kite:setFillColor(0.95, 0.3, 0.5)
kite.strokeWidth = 2
kite:setStrokeColor(0.6, 0.1, 0.3)
local string = display.newLine(90, 200, 110, 260, 130, 320, 140, H * 0.72 - 20)
string:setStrokeColor(0.3, 0.3, 0.3)

-- Motion
local setting = false
local function onFrame(event)
    local t = event.time / 1000
    sails.rotation = (t * 40) % 360
    for _, cloud in ipairs(clouds) do
        cloud.x = cloud.x + cloud.speed / 30
        if cloud.x > W + 60 then
            cloud.x = -60
        end
    end
    for i, puff in ipairs(puffs) do
        puff.y = 60 - ((i * 30 + t * 20) % 120)
        puff.alpha = 0.3 + (puff.y + 60) / 170
    end
    kite.x = 90 + 6 * math.sin(t * 1.3)
    kite.rotation = 8 * math.sin(t * 2)
    if setting and sun.y < H * 0.62 then
        sun.y = sun.y + 2
        local k = math.max(0, 1 - (sun.y - 90) / (H * 0.62 - 90))
        display.setDefault("background", 0.53 * k + 0.2 * (1 - k), 0.8 * k + 0.1 * (1 - k), 0.98 * k + 0.3 * (1 - k))
        sun:setFillColor(1, 0.5 + 0.36 * k, 0.2 * k)
    end
end
Runtime:addEventListener("enterFrame", onFrame)

Runtime:addEventListener("tap", function(event)
    if event.y < H * 0.5 then
        setting = true
    end
end)

print("Landscape ready")
