-- The non-separable blend mode of its name over the colour channels; the base keeps its alpha.
local kernel = {}

kernel.language = "glsl"
kernel.category = "composite"
kernel.name = "color"

kernel.vertexData =
{
    {
        name = "alpha",
        default = 1,
        min = 0,
        max = 1,
        index = 0,
    },
}

kernel.fragment =
[[
--@NONSEPARABLE@

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 base = texture2D( u_FillSampler0, texCoord );
    P_COLOR vec4 blend = texture2D( u_FillSampler1, texCoord );
    P_COLOR vec4 result = vec4( setLuminosity( blend.rgb, luminosity( base.rgb ) ), base.a );
    return mix( base, result, v_UserData.x ) * v_ColorScale;
}
]]

return kernel
