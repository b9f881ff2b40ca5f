-- A picture whose effect changes with each tap: a two-pass blur, a bloom,
-- pixelation, a wobble, a custom ripple driven by a time transform, and a
-- composite of the picture with a gradient.
display.setDefault("background", 0.1, 0.1, 0.12)

-- A custom effect: rings spreading from the centre; the time transform keeps
-- the phase in 0..2 pi so the rings move forever without precision loss.
graphics.defineEffect({
    category = "filter",
    name = "ripple",
    isTimeDependent = true,
    timeTransform = { func = "modulo", range = 6.2831853 },
    vertexData = {
        { name = "amplitude", default = 0.012, min = 0, max = 0.1, index = 0 },
        { name = "rings", default = 40, min = 1, max = 200, index = 1 },
    },
    fragment = [[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_UV vec2 d = texCoord - 0.5;
    P_UV float r = length( d );
    P_UV vec2 offset = r > 0.0 ? d / r * sin( r * v_UserData.y - u_TotalTime * 4.0 ) : vec2( 0.0 );
    return texture2D( u_FillSampler0, texCoord + offset * v_UserData.x ) * v_ColorScale;
}
]],
})

local picture = display.newImageRect("picture.png", 300, 225)
picture.x, picture.y = display.contentCenterX, display.contentCenterY - 20

local label = display.newText("tap the picture", display.contentCenterX, display.contentHeight - 60,
    native.systemFont, 20)

local steps = {
    { name = "filter.blurGaussian", setup = function(e)
        e.horizontal.blurSize = 20
        e.vertical.blurSize = 20
    end },
    { name = "filter.bloom", setup = function(e)
        e.levels.white = 0.75
        e.levels.black = 0.45
    end },
    { name = "filter.pixelate", setup = function(e)
        e.numPixels = 8
    end },
    { name = "filter.wobble", setup = function(e)
        e.amplitude = 12
    end },
    { name = "filter.custom.ripple" },
    { name = "composite.overlay", composite = true },
    { name = "none" },
}
local current = 0

local function show(step)
    if step.composite then
        picture.fill = {
            type = "composite",
            paint1 = { type = "image", filename = "picture.png" },
            paint2 = graphics.newGradient({ 1, 0.8, 0.2 }, { 0.2, 0.3, 1 }, "right"),
        }
    else
        picture.fill = { type = "image", filename = "picture.png" }
    end
    if step.name ~= "none" then
        picture.fill.effect = step.name
        if step.setup then
            step.setup(picture.fill.effect)
        end
    end
    label.text = step.name
    print("Effect: " .. step.name)
end

picture:addEventListener("tap", function()
    current = current % #steps + 1
    show(steps[current])
    return true
end)

print("Effects ready")
