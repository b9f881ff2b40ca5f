-- The emitter's property table and its failure texts, headless: every key
-- read and written, the floors of rate and lifespan, swallowed keys, state
-- names, the meanings of absolutePosition, a parameter file and base
-- directories, and the errors and warnings of bad parameter tables.
local json = require("json")

local function params(extra)
    local t = { textureFileName = "white.png", maxParticles = 10, particleLifespan = 2, duration = -1 }
    for k, v in pairs(extra or {}) do t[k] = v end
    return t
end

local function same(a, b)
    return math.abs(a - b) <= 1e-5 * math.max(1, math.abs(b))
end

-- The 46 parameters: given in the table, read back, written and read again.
local keys = {
    "gravityx", "gravityy", "startColorRed", "startColorGreen", "startColorBlue", "startColorAlpha",
    "startColorVarianceRed", "startColorVarianceGreen", "startColorVarianceBlue", "startColorVarianceAlpha",
    "finishColorRed", "finishColorGreen", "finishColorBlue", "finishColorAlpha",
    "finishColorVarianceRed", "finishColorVarianceGreen", "finishColorVarianceBlue", "finishColorVarianceAlpha",
    "startParticleSize", "startParticleSizeVariance", "finishParticleSize", "finishParticleSizeVariance",
    "maxRadius", "maxRadiusVariance", "minRadius", "minRadiusVariance",
    "rotatePerSecond", "rotatePerSecondVariance", "rotationStart", "rotationStartVariance",
    "rotationEnd", "rotationEndVariance", "speed", "speedVariance", "emissionRateInParticlesPerSeconds",
    "radialAcceleration", "radialAccelVariance", "tangentialAcceleration", "tangentialAccelVariance",
    "sourcePositionVariancex", "sourcePositionVariancey", "angle", "angleVariance",
    "particleLifespan", "particleLifespanVariance", "duration",
}
local given = params()
for i, key in ipairs(keys) do
    if key ~= "emissionRateInParticlesPerSeconds" and key ~= "particleLifespan" and key ~= "duration" then
        given[key] = i + 0.25
    end
end
given.particleLifespan = 4
given.maxParticles = 20
local e = display.newEmitter(given)
local wrong = {}
for i, key in ipairs(keys) do
    local expected = given[key]
    if key == "emissionRateInParticlesPerSeconds" then expected = 20 / 4 end
    if not same(e[key], expected) then wrong[#wrong + 1] = key .. "=" .. tostring(e[key]) end
end
print("T: read " .. #keys .. " keys, wrong: " .. table.concat(wrong, " "))
wrong = {}
for i, key in ipairs(keys) do
    e[key] = 100 + i
    if not same(e[key], 100 + i) then wrong[#wrong + 1] = key .. "=" .. tostring(e[key]) end
end
print("T: wrote " .. #keys .. " keys, wrong: " .. table.concat(wrong, " "))

-- Floors of the rate and the lifespan.
for _, case in ipairs({ { "emissionRateInParticlesPerSeconds", 0 }, { "emissionRateInParticlesPerSeconds", -3 },
                        { "emissionRateInParticlesPerSeconds", 0.5 }, { "particleLifespan", 0.01 },
                        { "particleLifespan", -1 }, { "particleLifespan", 0.75 } }) do
    e[case[1]] = case[2]
    print(string.format("T: %s %g -> %.8g", case[1], case[2], e[case[1]]))
end

-- Swallowed keys.
e.maxParticles = 5
e.state = "paused"
e.start, e.stop, e.pause = 1, 2, 3
print("T: swallowed", e.maxParticles, e.state, type(e.start), type(e.stop), type(e.pause))

-- States.
local states = { e.state }
e:pause(); states[#states + 1] = e.state
e:start(); states[#states + 1] = e.state
e:stop(); states[#states + 1] = e.state
e:start(); states[#states + 1] = e.state
print("T: states " .. table.concat(states, " "))
print("T: method on another object", pcall(e.start, display.newGroup()))

-- absolutePosition: the table's meaning and the property's are one.
print("T: table default", display.newEmitter(params()).absolutePosition)
print("T: table true", display.newEmitter(params({ absolutePosition = true })).absolutePosition)
print("T: table false", display.newEmitter(params({ absolutePosition = false })).absolutePosition)
local parent = display.newGroup()
local child = display.newGroup()
parent:insert(child)
local a = display.newEmitter(params())
child:insert(a)
a.absolutePosition = false
print("T: write false", a.absolutePosition)
a.absolutePosition = true
print("T: write true", a.absolutePosition)
a.absolutePosition = parent
print("T: write grandparent", a.absolutePosition == parent)
a.absolutePosition = child
print("T: write parent", a.absolutePosition == child)
a.absolutePosition = {}
print("T: write plain table", a.absolutePosition)
a.absolutePosition = display.newGroup()
print("T: write stranger", a.absolutePosition)
-- Moved out of its group: the group is forgotten at the next read.
a.absolutePosition = child
display.getCurrentStage():insert(a)
print("T: moved out", a.absolutePosition)
-- A named group that is removed is forgotten at once, also once collected.
child:insert(a)
a.absolutePosition = child
display.getCurrentStage():insert(a)
child:removeSelf()
collectgarbage("collectorphans")
print("T: removed after moving out", a.absolutePosition)
local holder = display.newGroup()
holder:insert(a)
a.absolutePosition = holder
holder:removeSelf()
print("T: removed with the emitter", a.absolutePosition)
collectgarbage("collectorphans")

-- A parameter file in the exported layout.
local file = json.decodeFile(system.pathForFile("params.json", system.ResourceDirectory))
local spark = display.newEmitter(file)
print("T: file", spark.maxParticles, spark.speed, spark.gravityy, spark.particleLifespanVariance,
      spark.emissionRateInParticlesPerSeconds, spark.duration, spark.state)

-- A texture in another base directory.
local source = assert(io.open(system.pathForFile("white.png", system.ResourceDirectory), "rb"))
local bytes = source:read("*a")
source:close()
local copy = assert(io.open(system.pathForFile("spot.png", system.TemporaryDirectory), "wb"))
copy:write(bytes)
copy:close()
local ok, made = pcall(display.newEmitter, params({ textureFileName = "spot.png" }), system.TemporaryDirectory)
print("T: temporary", ok, made and made.state)
print("T: resource", pcall(display.newEmitter, params({ textureFileName = "spot.png" })))

-- Failures and corrections.
print("T: no name", pcall(display.newEmitter, { maxParticles = 3, particleLifespan = 1 }))
print("T: not a table", pcall(display.newEmitter, 42))
print("T: missing texture", pcall(display.newEmitter, params({ textureFileName = "none.png" })))
print("T: too many", pcall(display.newEmitter, params({ maxParticles = 2000000 })))
print("T: zero max", display.newEmitter(params({ maxParticles = 0 })).maxParticles)
print("T: negative max", display.newEmitter(params({ maxParticles = -5 })).maxParticles)
local noLife = display.newEmitter(params({ particleLifespan = 0 }))
print(string.format("T: zero lifespan %g rate %g", noLife.particleLifespan, noLife.emissionRateInParticlesPerSeconds))

-- Without "duration" an emitter stops after its first update.
local once = display.newEmitter({ textureFileName = "white.png", maxParticles = 4, particleLifespan = 1 })
local frames = 0
Runtime:addEventListener("enterFrame", function()
    frames = frames + 1
    if frames == 2 or frames == 3 then
        print("T: without duration at frame " .. frames, once.state, e.state)
    end
end)
