-- graphics.defineEffect, undefineEffect and listEffects: results, messages,
-- time transforms, graphs of custom effects, and kernels that do not compile.
local red = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    return vec4( 1.0, 0.0, 0.0, 1.0 ) * v_ColorScale;
}
]]
local green = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    return vec4( 0.0, 1.0, 0.0, 1.0 ) * v_ColorScale;
}
]]
local r = display.newRect(160, 240, 100, 100)

print("T: no category " .. tostring(graphics.defineEffect({name = "x", fragment = red})))
print("T: no name " .. tostring(graphics.defineEffect({category = "filter", fragment = red})))
print("T: name not a string " .. tostring(graphics.defineEffect({category = "filter", name = 7, fragment = red})))
print("T: not a table " .. tostring(graphics.defineEffect("filter.x")))
print("T: wave " .. tostring(graphics.defineEffect({category = "filter", name = "wave", fragment = red})))
print("T: wave again before use " .. tostring(graphics.defineEffect({category = "filter", name = "wave", fragment = green})))
r.fill.effect = "filter.custom.wave"
print("T: used " .. type(r.fill.effect))
print("T: wave after use " .. tostring(graphics.defineEffect({category = "filter", name = "wave", fragment = red})))
print("T: own group " .. tostring(graphics.defineEffect({category = "generator", group = "mine", name = "flat", fragment = green})))
r.fill.effect = "generator.mine.flat"
print("T: own group used " .. type(r.fill.effect))

local list = graphics.listEffects("filter")
print("T: listed " .. #list .. " last " .. list[#list])

print("T: undefine built-in " .. tostring(graphics.undefineEffect("filter.blur")))
print("T: undefine bad category " .. tostring(graphics.undefineEffect("shiny.custom.wave")))
print("T: undefine unknown " .. tostring(graphics.undefineEffect("filter.custom.none")))
print("T: undefine not a string " .. tostring(graphics.undefineEffect(5)))
print("T: undefine wave " .. tostring(graphics.undefineEffect("filter.custom.wave")))
print("T: kept instance " .. type(r.fill.effect))
r.fill.effect = "filter.custom.wave"
print("T: used again " .. type(r.fill.effect))
print("T: redefine after undefine " .. tostring(graphics.undefineEffect("filter.custom.wave")
    and graphics.defineEffect({category = "filter", name = "wave", fragment = green})))

-- vertexData and uniformData together: vertexData wins.
graphics.defineEffect({category = "filter", name = "both", fragment = red,
    vertexData = {{name = "level", default = 0.5, index = 0}},
    uniformData = {{name = "tint", default = {1, 0, 0, 1}, type = "vec4", index = 0}}})
r.fill.effect = "filter.custom.both"
print("T: both level " .. tostring(r.fill.effect.level) .. " tint " .. tostring(r.fill.effect.tint))

-- Indexes are clamped to 0..3.
graphics.defineEffect({category = "filter", name = "clamped", fragment = red,
    vertexData = {{name = "high", default = 7, index = 7}, {name = "low", default = -1, index = -1}}})
r.fill.effect = "filter.custom.clamped"
print("T: clamped " .. r.fill.effect.high .. " " .. r.fill.effect.low)

-- Time transforms.
local transforms = {
    {func = "sine", period = 0},
    {func = "pingpong", range = -2},
    {func = "modulo", range = "far"},
    {func = "sine", amplitude = {}},
    {func = "spiral"},
}
for i, t in ipairs(transforms) do
    graphics.defineEffect({category = "filter", name = "time" .. i, fragment = red, isTimeDependent = true,
        timeTransform = t})
    r.fill.effect = "filter.custom.time" .. i
end
graphics.defineEffect({category = "filter", name = "untimed", fragment = red, timeTransform = {func = "spiral"}})
r.fill.effect = "filter.custom.untimed"
print("T: time transforms read")

-- Graphs of custom effects; broken graphs give no effect.
graphics.defineEffect({category = "filter", name = "tint", fragment = green,
    vertexData = {{name = "amount", default = 0.25, index = 0}}})
graphics.defineEffect({category = "filter", name = "chain", graph = {
    nodes = {first = {effect = "filter.custom.tint", input1 = "paint1"},
             second = {effect = "filter.blurVertical", input1 = "first"}},
    output = "second"}})
r.fill.effect = "filter.custom.chain"
print("T: chain " .. r.fill.effect.first.amount .. " " .. r.fill.effect.second.blurSize)
print("T: undefine node " .. tostring(graphics.undefineEffect("filter.custom.tint")))
r.fill.effect = "filter.custom.chain"
print("T: chain after undefine " .. r.fill.effect.first.amount)
local broken = {
    cycle = {nodes = {a = {effect = "filter.blur", input1 = "b"}, b = {effect = "filter.blur", input1 = "a"}}, output = "a"},
    missing = {nodes = {a = {effect = "filter.blur", input1 = "nowhere"}}, output = "a"},
    nooutput = {nodes = {a = {effect = "filter.blur", input1 = "paint1"}}, output = "z"},
    badnode = {nodes = {a = {effect = "filter.blur", input1 = "b"}, b = {effect = "filter.nothing", input1 = "paint1"}}, output = "a"},
    itself = {nodes = {a = {effect = "filter.custom.itself", input1 = "paint1"}}, output = "a"},
}
for _, name in ipairs({"cycle", "missing", "nooutput", "badnode", "itself"}) do
    graphics.defineEffect({category = "filter", name = name, graph = broken[name]})
    r.fill.effect = "filter.custom." .. name
    print("T: broken " .. name .. " " .. tostring(r.fill.effect))
end

-- A kernel that does not compile: reported when the renderer builds it.
graphics.defineEffect({category = "filter", name = "bad", fragment = "this is not GLSL"})
r.fill.effect = "filter.custom.bad"
local frames = 0
Runtime:addEventListener("enterFrame", function()
    frames = frames + 1
    if frames == 2 then
        print("T: verbose")
        display.setDefault("isShaderCompilerVerbose", true)
        graphics.defineEffect({category = "filter", name = "worse", fragment = "P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )\n{\n    return nothing;\n}\n"})
        r.fill.effect = "filter.custom.worse"
    end
end)
