-- Gray tinted by screening the colour over it; a is the strength.
local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "monotone"

kernel.vertexData =
{
    {
        name = "r",
        default = 0,
        min = 0,
        max = 1,
        index = 0,
    },
    {
        name = "g",
        default = 0,
        min = 0,
        max = 1,
        index = 1,
    },
    {
        name = "b",
        default = 0,
        min = 0,
        max = 1,
        index = 2,
    },
    {
        name = "a",
        default = 1,
        min = 0,
        max = 1,
        index = 3,
    },
}

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    P_COLOR vec3 rgb = c.a > 0.0 ? c.rgb / c.a : vec3( 0.0 );
    P_COLOR float lum = dot( rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
    P_COLOR vec3 tinted = 1.0 - ( 1.0 - vec3( lum ) ) * ( 1.0 - v_UserData.rgb );
    rgb = mix( rgb, tinted, v_UserData.a );
    return vec4( rgb * c.a, c.a ) * v_ColorScale;
}
]]

return kernel
