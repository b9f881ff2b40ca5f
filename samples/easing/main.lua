-- Every easing function side by side: a row each, with its name and a dot
-- that goes along the row and back (transition.loop). A timer counts the
-- seconds; a tap pauses or resumes every tween and timer.
local W, H = display.contentWidth, display.contentHeight

display.setDefault("background", 0.1, 0.11, 0.14)

local names = {
    "linear", "continuousLoop",
    "inQuad", "outQuad", "inOutQuad", "outInQuad",
    "inCubic", "outCubic", "inOutCubic", "outInCubic",
    "inQuart", "outQuart", "inOutQuart", "outInQuart",
    "inQuint", "outQuint", "inOutQuint", "outInQuint",
    "inSine", "outSine", "inOutSine", "outInSine",
    "inExpo", "outExpo", "inOutExpo", "outInExpo",
    "inCirc", "outCirc", "inOutCirc", "outInCirc",
    "inElastic", "outElastic", "inOutElastic", "outInElastic",
    "inBack", "outBack", "inOutBack", "outInBack",
    "inBounce", "outBounce", "inOutBounce", "outInBounce",
}

local top, rowHeight = 80, 40
local perColumn = math.ceil(#names / 2)
local columnWidth = W / 2
local labelWidth, margin = 130, 14

local title = display.newText("easing", W / 2, 30, native.systemFontBold, 28)
title:setFillColor(0.95, 0.95, 0.95)

for i, name in ipairs(names) do
    local column = (i - 1) >= perColumn and 1 or 0
    local row = (i - 1) % perColumn
    local left = column * columnWidth + margin
    local y = top + row * rowHeight + rowHeight / 2
    if row % 2 == 0 then
        local band = display.newRect(column * columnWidth + columnWidth / 2, y, columnWidth, rowHeight)
        band:setFillColor(1, 1, 1, 0.04)
    end
    local label = display.newText(name, left + labelWidth / 2, y, native.systemFont, 17)
    label:setFillColor(0.75, 0.8, 0.85)

    -- The track, and the dot going along it and back every 3 seconds.
    local x0 = left + labelWidth + 10
    local x1 = column * columnWidth + columnWidth - margin - 8
    local track = display.newLine(x0, y, x1, y)
    track:setStrokeColor(0.35, 0.38, 0.45)
    track.strokeWidth = 2
    -- Functions that overshoot (back, elastic) go past 0 and 1: sample the
    -- curve and shorten the travel so the dot stays on its track.
    local low, high = 0, 1
    for step = 0, 200 do
        local v = easing[name](step, 200, 0, 1)
        low, high = math.min(low, v), math.max(high, v)
    end
    local span = (x1 - x0) / (high - low)
    local from, to = x0 - low * span, x0 + (1 - low) * span
    local hue = (i - 1) / #names
    local dot = display.newCircle(from, y, 8)
    dot:setFillColor(0.55 + 0.45 * math.sin(hue * 6.28), 0.55 + 0.45 * math.sin(hue * 6.28 + 2.1),
        0.55 + 0.45 * math.sin(hue * 6.28 + 4.2))
    transition.loop(dot, { x = to, time = 3000, iterations = 0, transition = easing[name] })
end

-- Seconds since the start, while not paused.
local seconds = 0
local clock = display.newText("0 s", W - 70, 30, native.systemFont, 22)
clock:setFillColor(0.95, 0.8, 0.3)
timer.performWithDelay(1000, function()
    seconds = seconds + 1
    clock.text = seconds .. " s"
end, 0)

local status = display.newText("tap to pause", 80, 30, native.systemFont, 18)
status:setFillColor(0.6, 0.65, 0.7)

local paused = false
Runtime:addEventListener("tap", function()
    paused = not paused
    if paused then
        transition.pauseAll()
        timer.pauseAll()
        status.text = "paused"
        print("Easing: paused at " .. seconds .. " s")
    else
        transition.resumeAll()
        timer.resumeAll()
        status.text = "tap to pause"
        print("Easing: resumed")
    end
    return true
end)

print("Easing ready: " .. #names .. " functions")
