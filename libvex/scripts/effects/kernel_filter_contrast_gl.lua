local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "contrast"

kernel.vertexData =
{
    {
        name = "contrast",
        default = 1,
        min = 0,
        max = 4,
        index = 0,
    },
}

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    P_COLOR vec3 rgb = c.a > 0.0 ? c.rgb / c.a : vec3( 0.0 );
    rgb = clamp( ( rgb - 0.5 ) * v_UserData.x + 0.5, 0.0, 1.0 );
    return vec4( rgb * c.a, c.a ) * v_ColorScale;
}
]]

return kernel
