-- A campfire: flames rising with additive blending and smoke drifting above
-- them, two particle emitters whose parameters are JSON files in the layout
-- particle-design tools export. The fire follows the touch or the mouse (its
-- particles stay where they were emitted, so it trails); a tap pauses and
-- resumes both emitters. particle.png is drawn by tools/particle-texture.py.
local json = require("json")

local W, H = display.contentWidth, display.contentHeight
display.setDefault("background", 0.04, 0.03, 0.06)

local function load(name)
    local params = json.decodeFile(system.pathForFile(name, system.ResourceDirectory))
    return display.newEmitter(params)
end

-- A faint glow on the ground and two crossed logs, drawn below the flames.
local camp = display.newGroup()
local glow = display.newCircle(camp, 0, 8, 52)
glow:setFillColor(0.35, 0.12, 0.02, 0.25)
for _, angle in ipairs({ -18, 18 }) do
    local log = display.newRoundedRect(camp, 0, 14, 96, 16, 7)
    log:setFillColor(0.36, 0.2, 0.09)
    log.strokeWidth = 2
    log:setStrokeColor(0.22, 0.11, 0.05)
    log.rotation = angle
end

local smoke = load("smoke.json")
local flames = load("fire.json")

local function place(x, y)
    camp.x, camp.y = x, y
    flames.x, flames.y = x, y
    smoke.x, smoke.y = x, y - 70
end
place(W / 2, H * 0.72)

local function follow(event)
    if event.phase == "began" or event.phase == "moved" then
        place(event.x, event.y)
    end
end
Runtime:addEventListener("touch", follow)
Runtime:addEventListener("mouse", function(event)
    if event.isPrimaryButtonDown then
        place(event.x, event.y)
    end
end)

Runtime:addEventListener("tap", function()
    for _, emitter in ipairs({ flames, smoke }) do
        if emitter.state == "paused" then
            emitter:start()
        else
            emitter:pause()
        end
    end
end)

local hint = display.newText("drag to move the fire, tap to pause", W / 2, 24, native.systemFont, 14)
hint:setFillColor(0.8, 0.7, 0.6)

print("Fire ready")
