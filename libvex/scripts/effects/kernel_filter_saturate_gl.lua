local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "saturate"

kernel.vertexData =
{
    {
        name = "intensity",
        default = 1,
        min = 0,
        max = 8,
        index = 0,
    },
}

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    P_COLOR float lum = dot( c.rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
    c.rgb = clamp( mix( vec3( lum ), c.rgb, v_UserData.x ), 0.0, c.a );
    return c * v_ColorScale;
}
]]

return kernel
