-- Every function of the engine's libraries, every method and property of the
-- objects they make, and images from damaged files, given wrong arguments:
-- each call may fail with a Lua error or a warning, none may crash, and the
-- objects that survive still draw.

local badArguments = {
    {}, {nil}, {1}, {"x"}, {{}}, {true}, {function() end},
    {-1, -1, -1, -1, -1}, {0 / 0, 0 / 0, 0 / 0, 0 / 0}, {1e300, 1e300, 1e300, 1e300, 1e300},
    {"x", "y", "z"}, {{1, 2}, {3}}, {1, 2, 3, 4, 5, 6, 7, 8},
}
local badValues = { {}, "x", -1, 0, 0 / 0, 1e300, -1e300, true, function() end, display.newGroup() }
local neverCall = { ["system.exit"] = true, ["native.requestExit"] = true }

local calls = 0
local function try(f, ...)
    calls = calls + 1
    return pcall(f, ...)
end

local made = {}
local function keep(ok, result)
    if ok and (type(result) == "table" or type(result) == "userdata") then
        made[#made + 1] = result
    end
end

-- Library functions.
local names = {}
for libName, lib in pairs({ display = display, graphics = graphics, system = system, native = native, Runtime = Runtime }) do
    for key, value in pairs(lib) do
        local name = libName .. "." .. key
        if type(value) == "function" and not neverCall[name] then
            names[#names + 1] = { name, value }
        end
    end
end
table.sort(names, function(a, b) return a[1] < b[1] end)
for _, entry in ipairs(names) do
    for _, args in ipairs(badArguments) do
        keep(try(entry[2], unpack(args, 1, 8)))
    end
end

-- Images from damaged files.
local function write(name, bytes)
    local f = assert(io.open(system.pathForFile(name, system.TemporaryDirectory), "wb"))
    f:write(bytes)
    f:close()
end
local png = "\137PNG\r\n\26\n"
write("empty.png", "")
write("signature-only.png", png)
write("bad-header.png", png .. "\0\0\0\13IHDR\255\255\255\255\255\255\255\255\8\6\0\0\0")
write("noise.png", string.rep("\1\2\3\250", 80))
write("noise.jpg", "\255\216\255\224" .. string.rep("\0\255", 60))
for _, name in ipairs({ "empty.png", "signature-only.png", "bad-header.png", "noise.png", "noise.jpg", "missing.png" }) do
    keep(try(display.newImage, name, system.TemporaryDirectory))
    keep(try(display.newImageRect, name, system.TemporaryDirectory, 10, 10))
    keep(try(graphics.newMask, name, system.TemporaryDirectory))
    keep(try(graphics.newImageSheet, name, system.TemporaryDirectory, { width = 2, height = 2, numFrames = 4 }))
end

-- Image sheets, sprites and canvas textures given wrong options.
local sheet = graphics.newImageSheet("sheet.png", { width = 16, height = 16, numFrames = 4 })
local sequences = {
    { frames = {} }, { name = "a", start = 1, count = 0 }, { name = "b", frames = { 99, -1 }, time = 0 },
    { name = "c", start = -5, count = 1e9, time = 1e-9, loopCount = -3, loopDirection = "bounce" },
}
for _, v in ipairs(badValues) do
    try(graphics.newImageSheet, "sheet.png", v)
    try(graphics.newImageSheet, "sheet.png", { frames = { v, { x = v, y = v, width = v, height = v } } })
    try(graphics.newImageSheet, "sheet.png", { width = v, height = v, numFrames = v })
    try(display.newSprite, sheet, v)
    try(display.newSprite, sheet, { v })
    keep(try(display.newImage, sheet, v))
    keep(try(display.newImageRect, sheet, v, v, v))
    try(display.newText, { text = v, x = v, y = v, width = v, height = v, font = v, fontSize = v, align = v })
    try(graphics.newTexture, { type = "canvas", width = v, height = v })
    try(display.newMesh, { vertices = { 0, 0, 1, 0, 0, 1, 1, 1 }, indices = { 1, 2, v, 5, 0, -1 }, mode = "indexed" })
    keep(try(display.newEmitter, {
        textureFileName = "sheet.png", maxParticles = v, particleLifespan = v, duration = v, emitterType = v,
        emitterMapping = v, absolutePosition = v, speed = v, startParticleSize = v, blendFuncSource = v,
    }))
    try(display.newEmitter, { textureFileName = v, maxParticles = 4, particleLifespan = 1 }, v)
end
for _, sequence in ipairs(sequences) do
    keep(try(display.newSprite, sheet, sequence))
    keep(try(display.newSprite, sheet, { sequence }))
end
made[#made + 1] = display.newSprite(sheet, {
    { name = "a", start = 1, count = 4, time = 100 }, { name = "b", frames = { 1, 4, 3 }, loopDirection = "bounce", time = { 1, 2, 3 } },
})
local canvas = graphics.newTexture({ type = "canvas", width = 32, height = 32 })
made[#made + 1] = canvas
for _, v in ipairs(badValues) do
    local rect = display.newRect(0, 0, 4, 4)
    try(function() rect.fill = v end)
    try(function() rect.fill = { type = "image", filename = v, baseDir = v } end)
    try(function() rect.fill = { type = "image", sheet = v, frame = v } end)
    try(function() rect.fill = { type = "image", sheet = sheet, frame = v } end)
    try(function() rect.fill = { type = "image", filename = canvas.filename, baseDir = canvas.baseDir } end)
    try(function() rect.fill = { type = "gradient", color1 = v, color2 = v, direction = v } end)
    try(function() rect.fill = { type = "composite", paint1 = v, paint2 = v } end)
    made[#made + 1] = rect
end

-- Objects of every kind, their methods and properties.
local group = display.newGroup()
local objects = {
    display.newRect(group, 10, 10, 10, 10), display.newCircle(group, 20, 20, 5), display.newGroup(),
    display.newLine(group, 0, 0, 10, 10), display.newText(group, "hi", 30, 30, native.systemFont, 12),
    display.newContainer(group, 10, 10), display.newMesh{ parent = group, vertices = { 0, 0, 10, 0, 0, 10 } },
    display.newPolygon(group, 40, 40, { 0, 0, 10, 0, 0, 10 }), display.newRoundedRect(group, 50, 50, 10, 10, 2),
    display.newEmbossedText(group, "e", 60, 60, native.systemFont, 10),
    display.newEmitter({ textureFileName = "sheet.png", maxParticles = 20, particleLifespan = 1, duration = -1 }),
}
for _, o in ipairs(made) do
    objects[#objects + 1] = o
end
local keys = {
    "fill", "stroke", "path", "anchorChildren", "mask", "maskX", "maskRotation", "x", "y", "rotation", "alpha",
    "isVisible", "width", "height", "text", "size", "font", "xScale", "anchorX", "strokeWidth", "blendMode",
    "numChildren", "parent", "contentBounds", "_properties", "frame", "sequence", "timeScale", "isHitTestable",
    "anchorSegments", "strokeVertexCount", "pixelWidth", "cache", "wrapX", "absolutePosition", "speed",
    "emissionRateInParticlesPerSeconds", "particleLifespan", "maxParticles", "state",
}
local methods = {
    "setFillColor", "setStrokeColor", "insert", "remove", "translate", "scale", "rotate", "setMask",
    "setReferencePoint", "toFront", "toBack", "addEventListener", "removeEventListener", "dispatchEvent",
    "setTextColor", "setText", "setSize", "setEmbossColor", "append", "setFrame", "setSequence", "play", "pause",
    "localToContent", "contentToLocal", "setVertex", "getVertex", "setUV", "getUV", "setStrokeVertexColor",
    "setFocus", "draw", "invalidate", "setBackground", "start", "stop",
}
local paintKeys = {
    "r", "g", "b", "a", "blendMode", "blendEquation", "radius", "width", "height", "effect", "type", "filename",
    "baseDir", "rotation", "scaleX", "x", "y",
}
-- Reads every key of target and assigns it every bad value.
local function pokeKeys(target, keyList)
    for _, key in ipairs(keyList) do
        try(function() return target[key] end)
        for _, v in ipairs(badValues) do
            try(function() target[key] = v end)
        end
    end
end

-- Calls every named method of target with every list of bad arguments: on
-- target, without a self, and on stranger (another kind of object) if given.
local function callMethods(target, names, stranger)
    for _, key in ipairs(names) do
        local ok, m = try(function() return target[key] end)
        if ok and type(m) == "function" then
            for _, args in ipairs(badArguments) do
                try(m, target, unpack(args, 1, 8))
                try(m, unpack(args, 1, 8))
                if stranger then
                    try(m, stranger, unpack(args, 1, 8))
                end
            end
        end
    end
end

for _, o in ipairs(objects) do
    pokeKeys(o, keys)
    callMethods(o, methods, objects[1])
    for _, key in ipairs({ "fill", "stroke", "path" }) do
        local ok, p = try(function() return o[key] end)
        if ok and p then
            pokeKeys(p, paintKeys)
            callMethods(p, { "setVertex", "getVertex", "setUV", "getUV" })
        end
    end
end

-- Released textures and removed objects answer without reaching freed memory.
local released = graphics.newTexture({ type = "canvas", width = 8, height = 8 })
released:draw(display.newRect(0, 0, 2, 2))
released:releaseSelf()
try(released.releaseSelf, released)
try(function() released:draw(display.newRect(0, 0, 2, 2)) end)
try(function() released:invalidate() end)
try(function() return released.width end)
local r = display.newRect(1, 1, 5, 5)
r:removeSelf()
try(r.removeSelf, r)
try(r.setFillColor, r, 1)
try(function() r.x = 3 end)
try(function() return r.fill.r end)

collectgarbage()
print("T: calls made " .. (calls > 10000 and "> 10000" or tostring(calls)))

local frames = 0
Runtime:addEventListener("enterFrame", function()
    frames = frames + 1
    collectgarbage()
    if frames == 3 then
        print("T: still drawing after frame 3")
    end
end)
