-- Still emitters of one opaque square particle each, read back from the
-- screenshot by the test: place and size, stopped and paused emitters,
-- relative and absolute particles of moved emitters, "rescaleMin" and
-- "rescale" under groups scaled 2 by 1, and normal and additive blending
-- over a blue background.
display.setDefault("background", 0, 0, 0.5)

-- One particle of the given size and colour that never moves or dies. The
-- first update emits it (rate 100 per second); then it lives for good.
local function square(x, y, size, color, extra)
    local t = {
        textureFileName = "white.png", maxParticles = 1, particleLifespan = 0.01, duration = -1,
        startParticleSize = size, finishParticleSize = size,
        startColorRed = color[1], startColorGreen = color[2], startColorBlue = color[3], startColorAlpha = 1,
        finishColorRed = color[1], finishColorGreen = color[2], finishColorBlue = color[3], finishColorAlpha = 1,
        blendFuncSource = 770, blendFuncDestination = 771,
    }
    for k, v in pairs(extra or {}) do t[k] = v end
    local e = display.newEmitter(t)
    e.particleLifespan = 1000
    e.x, e.y = x, y
    return e
end

local red, green, yellow = { 1, 0, 0 }, { 0, 1, 0 }, { 1, 1, 0 }

-- Row 1: a still particle of 12 at (16, 16); a stopped and a paused emitter.
square(16, 16, 12, red)
square(48, 16, 12, red):stop()
square(80, 16, 12, red):pause()

-- Row 2: moved by 20 after emitting: relative particles follow, absolute stay.
local relative = square(16, 48, 12, green, { absolutePosition = false })
local absolute = square(76, 48, 12, green)

-- Row 3: under groups scaled 2 by 1.
local minGroup = display.newGroup()
minGroup.x, minGroup.y, minGroup.xScale = 32, 80, 2
minGroup:insert(square(0, 0, 12, yellow, { emitterMapping = "rescaleMin" }))
local rescaleGroup = display.newGroup()
rescaleGroup.x, rescaleGroup.y, rescaleGroup.xScale = 96, 80, 2
rescaleGroup:insert(square(0, 0, 12, yellow, { emitterMapping = "rescale" }))

-- Row 4: normal and additive blending of red over the blue background.
square(16, 112, 12, red)
square(48, 112, 12, red, { blendFuncSource = 770, blendFuncDestination = 1 })

local frames = 0
Runtime:addEventListener("enterFrame", function()
    frames = frames + 1
    if frames == 4 then
        relative.x = relative.x + 20
        absolute.x = absolute.x + 20
    end
end)
