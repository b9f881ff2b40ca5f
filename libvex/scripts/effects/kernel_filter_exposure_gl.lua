local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "exposure"

kernel.vertexData =
{
    {
        name = "exposure",
        default = 0,
        min = -10,
        max = 10,
        index = 0,
    },
}

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    c.rgb *= pow( 2.0, v_UserData.x );
    return c * v_ColorScale;
}
]]

return kernel
