local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "posterize"

kernel.vertexData =
{
    {
        name = "colorsPerChannel",
        default = 4,
        min = 2,
        max = 99999,
        index = 0,
    },
}

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    P_COLOR vec3 rgb = c.a > 0.0 ? c.rgb / c.a : vec3( 0.0 );
    P_COLOR float levels = max( v_UserData.x, 2.0 ) - 1.0;
    rgb = floor( rgb * levels + 0.5 ) / levels;
    return vec4( rgb * c.a, c.a ) * v_ColorScale;
}
]]

return kernel
