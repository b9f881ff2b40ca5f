-- Effect parameters from Lua: defaults, vectors, graph nodes and their proxies.
local function fmt(v)
    if type(v) == "number" then
        return string.format("%.4g", v)
    elseif type(v) == "table" then
        local parts = {}
        for i = 1, #v do
            parts[i] = fmt(v[i])
        end
        return "{" .. table.concat(parts, ",") .. "}"
    end
    return tostring(v)
end

print("T: fresh filter " .. #graphics.listEffects("filter") .. " generator " .. #graphics.listEffects("generator")
    .. " other " .. #graphics.listEffects("default"))

local r = display.newRect(160, 240, 100, 100)
local f = r.fill

-- One line per effect: each parameter's default.
local defaults = {
    {"filter.brightness", "intensity"},
    {"filter.blurHorizontal", "blurSize", "sigma"},
    {"filter.blurLinearVertical", "offset1", "offset2"},
    {"filter.levels", "white", "black", "gamma"},
    {"filter.monotone", "r", "g", "b", "a"},
    {"filter.zoomBlur", "u", "v", "intensity"},
    {"filter.chromaKey", "sensitivity", "smoothing", "color"},
    {"filter.colorMatrix", "coefficients", "bias"},
    {"filter.iris", "center", "aperture", "aspectRatio", "smoothness"},
    {"filter.step", "lowerThreshold", "lowerColor", "higherThreshold", "higherColor"},
    {"composite.multiply", "alpha"},
    {"composite.normalMapWith1PointLight", "pointLightColor", "pointLightPos", "ambientLightIntensity", "attenuationFactors"},
    {"generator.radialGradient", "aspectRatio", "center_and_radiuses", "color1", "color2"},
    {"generator.sunbeams", "posX", "posY", "aspectRatio", "seed"},
}
for _, d in ipairs(defaults) do
    f.effect = d[1]
    local values = {}
    for i = 2, #d do
        values[#values + 1] = d[i] .. "=" .. fmt(f.effect[d[i]])
    end
    print("T: " .. d[1] .. " " .. table.concat(values, " "))
end

-- Vectors: a number fills every component, a short table pads with 0.
f.effect = "filter.colorMatrix"
f.effect.bias = 0.25
print("T: bias number " .. fmt(f.effect.bias))
f.effect.bias = {1, 2}
print("T: bias short " .. fmt(f.effect.bias))
f.effect.coefficients = {1, 2, 3}
print("T: matrix short " .. fmt(f.effect.coefficients))
f.effect.nothing = 3
print("T: unknown " .. fmt(f.effect.nothing) .. " properties " .. fmt(f.effect._properties))
f.effect = "filter.brightness"
f.effect.intensity = "0.5"
print("T: per vertex " .. fmt(f.effect.intensity))

-- Graph effects: nodes by name; the output node gives the graph's own parameters.
f.effect = "filter.blurGaussian"
local g = f.effect
print("T: graph " .. type(g) .. " " .. fmt(g.horizontal.blurSize) .. " " .. fmt(g.vertical.sigma) .. " "
    .. fmt(g.paint1 ~= nil) .. " " .. fmt(g.missing) .. " properties " .. fmt(g._properties))
g.horizontal.blurSize = 20
g.vertical = 5
print("T: graph set " .. fmt(g.horizontal.blurSize) .. " " .. type(g.vertical))
f.effect = "filter.bloom"
print("T: bloom " .. fmt(f.effect.levels.white) .. " " .. fmt(f.effect.add.alpha) .. " "
    .. fmt(f.effect.blur.horizontal.blurSize))
f.effect = "filter.water"
print("T: water " .. fmt(f.effect.step.lowerThreshold) .. " " .. fmt(f.effect.blur.vertical.blurSize))

-- Names that are no effect leave the paint without one.
for _, name in ipairs({"blur", "filter.nothing", "bogus.blur", "default.blur", 5}) do
    f.effect = "filter.blur"
    f.effect = name
    print("T: no effect " .. fmt(name) .. " " .. fmt(f.effect))
end
f.effect = "filter.blur"
f.effect = nil
print("T: removed " .. fmt(f.effect))

-- A paint that belongs to no object gets no effect.
local kept = r.fill
r.fill = {1, 0, 0}
kept.effect = "filter.blur"
print("T: orphan paint " .. fmt(kept.effect))

-- The kept effect userdata answers nothing once its paint is gone.
r.fill.effect = "filter.brightness"
local e = r.fill.effect
r:removeSelf()
r = nil
timer = nil
local frames = 0
Runtime:addEventListener("enterFrame", function()
    frames = frames + 1
    if frames == 2 then
        collectgarbage()
        print("T: after removal " .. fmt(e.intensity))
        print("T: cached filter " .. #graphics.listEffects("filter") .. " composite "
            .. #graphics.listEffects("composite"))
    end
end)
