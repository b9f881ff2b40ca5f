-- A pendulum wall clock drawn with shapes: a wooden case, a face with minute
-- and hour ticks, three hands that show the time of day, and a pendulum
-- swinging behind a glass window that clips it. Tap the clock to stop or
-- start the pendulum.
local W, H = display.contentWidth, display.contentHeight
local cx, cy, R = W / 2, 150, 104

display.setDefault("background", 0.93, 0.88, 0.78)

-- Wallpaper stripes
for x = 10, W, 40 do
    local stripe = display.newRect(x, H / 2, 14, H)
    stripe:setFillColor(0.9, 0.84, 0.72)
end

-- The case: a rounded body and a round top
local body = display.newRoundedRect(cx, 290, 150, 330, 18)
body:setFillColor(0.45, 0.26, 0.13)
body.strokeWidth = 4
body:setStrokeColor(0.3, 0.16, 0.08)
local top = display.newCircle(cx, cy, R + 18)
top:setFillColor(0.45, 0.26, 0.13)
top.strokeWidth = 4
top:setStrokeColor(0.3, 0.16, 0.08)

-- The face with a faint gradient: a mesh fan whose rim is tinted per vertex
local rim = {}
local n = 48
for i = 0, n do
    local a = i / n * 2 * math.pi
    rim[#rim + 1] = cx + R * math.cos(a)
    rim[#rim + 1] = cy + R * math.sin(a)
end
local faceVertices = { cx, cy }
for _, v in ipairs(rim) do
    faceVertices[#faceVertices + 1] = v
end
local face = display.newMesh({ x = cx, y = cy, mode = "fan", vertices = faceVertices })
face:setFillColor(1, 1, 1)
for i = 2, n + 2 do
    face:setFillVertexColor(i, 0.93, 0.91, 0.84)
end
local ring = display.newCircle(cx, cy, R)
ring:setFillColor(0, 0, 0, 0)
ring.strokeWidth = 6
ring:setStrokeColor(0.2, 0.2, 0.2)

-- Ticks: lines from the rim inwards, thicker at the hours
for i = 0, 59 do
    local a = i / 60 * 2 * math.pi
    local inner = (i % 5 == 0) and R - 16 or R - 8
    local tick = display.newLine(cx + (R - 4) * math.sin(a), cy - (R - 4) * math.cos(a),
        cx + inner * math.sin(a), cy - inner * math.cos(a))
    tick:setStrokeColor(0.15, 0.15, 0.15)
    tick.strokeWidth = (i % 5 == 0) and 4 or 1
end

-- Hands: rectangles anchored at their bottom, turning about the centre
local function newHand(width, length, r, g, b)
    local hand = display.newRect(cx, cy, width, length)
    hand.anchorY = 0.85
    hand:setFillColor(r, g, b)
    return hand
end
local hourHand = newHand(8, 62, 0.1, 0.1, 0.1)
local minuteHand = newHand(5, 92, 0.1, 0.1, 0.1)
local secondHand = newHand(2, 100, 0.8, 0.1, 0.1)
local cap = display.newCircle(cx, cy, 6)
cap:setFillColor(0.8, 0.1, 0.1)
cap.strokeWidth = 2
cap:setStrokeColor(0.3, 0.05, 0.05)

-- The pendulum window: a container clips the swinging pendulum
local window = display.newContainer(96, 150)
window.x, window.y = cx, 360
local backing = display.newRect(window, 0, 0, 96, 150)
backing:setFillColor(0.25, 0.14, 0.07)
local pendulum = display.newGroup()
window:insert(pendulum)
pendulum.y = -120
local rod = display.newLine(pendulum, 0, 0, 0, 150)
rod:setStrokeColor(0.85, 0.7, 0.3)
rod.strokeWidth = 3
local bob = display.newCircle(pendulum, 0, 160, 22)
bob:setFillColor(0.9, 0.75, 0.3)
bob.strokeWidth = 3
bob:setStrokeColor(0.65, 0.5, 0.15)
-- Glass: a translucent mesh with a highlight across one corner
local glass = display.newMesh({
    parent = window,
    mode = "triangles",
    vertices = { -48, -75, 48, -75, -48, 75, 48, -75, 48, 75, -48, 75 },
})
glass:setFillColor(1, 1, 1, 0.12)
glass:setFillVertexColor(1, 1, 1, 1, 0.5)
local frame = display.newRect(cx, 360, 96, 150)
frame:setFillColor(0, 0, 0, 0)
frame.strokeWidth = 4
frame:setStrokeColor(0.3, 0.16, 0.08)

-- Time
local start = os.date("*t")
local startSeconds = start.hour * 3600 + start.min * 60 + start.sec
local swinging = true
local swingTime = 0
local lastTime = 0

local function onFrame(event)
    local seconds = startSeconds + event.time / 1000
    secondHand.rotation = (math.floor(seconds) % 60) * 6
    minuteHand.rotation = (seconds / 60 % 60) * 6
    hourHand.rotation = (seconds / 3600 % 12) * 30
    if swinging then
        swingTime = swingTime + (event.time - lastTime) / 1000
    end
    lastTime = event.time
    pendulum.rotation = 14 * math.sin(swingTime * math.pi)
end
Runtime:addEventListener("enterFrame", onFrame)

top:addEventListener("tap", function()
    swinging = not swinging
    return true
end)

print("Clock ready")
