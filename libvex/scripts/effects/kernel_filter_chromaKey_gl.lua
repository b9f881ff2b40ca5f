local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "chromaKey"

kernel.uniformData =
{
    {
        name = "sensitivity",
        default = 0.4,
        type = "scalar",
        min = 0,
        max = 1,
        index = 0,
    },
    {
        name = "smoothing",
        default = 0.1,
        type = "scalar",
        min = 0,
        max = 1,
        index = 1,
    },
    {
        name = "color",
        default = { 1, 1, 1, 1 },
        type = "vec4",
        index = 2,
    },
}

kernel.fragment =
[[
uniform P_COLOR float u_UserData0;
uniform P_COLOR float u_UserData1;
uniform P_COLOR vec4 u_UserData2;

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    P_COLOR vec3 rgb = c.a > 0.0 ? c.rgb / c.a : vec3( 0.0 );
    P_COLOR vec4 key = u_UserData2;
    P_COLOR float keyY = 0.2989 * key.r + 0.5866 * key.g + 0.1145 * key.b;
    P_COLOR vec2 keyC = vec2( 0.7132 * ( key.r - keyY ), 0.5647 * ( key.b - keyY ) );
    P_COLOR float y = 0.2989 * rgb.r + 0.5866 * rgb.g + 0.1145 * rgb.b;
    P_COLOR vec2 pixelC = vec2( 0.7132 * ( rgb.r - y ), 0.5647 * ( rgb.b - y ) );
    P_COLOR float keep = smoothstep( u_UserData0, u_UserData0 + max( u_UserData1, 0.0001 ), distance( pixelC, keyC ) );
    return c * keep * v_ColorScale;
}
]]

return kernel
