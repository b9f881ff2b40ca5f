local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "brightness"

kernel.vertexData =
{
    {
        name = "intensity",
        default = 0,
        min = 0,
        max = 1,
        index = 0,
    },
}

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    c.rgb += v_UserData.x * c.a;
    return c * v_ColorScale;
}
]]

return kernel
