local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "desaturate"

kernel.vertexData =
{
    {
        name = "intensity",
        default = 0.5,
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
    P_COLOR float lum = dot( c.rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
    c.rgb = mix( c.rgb, vec3( lum ), v_UserData.x );
    return c * v_ColorScale;
}
]]

return kernel
