local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "levels"
-- Reads its inputs at the texture coordinate plus whole texels only.
kernel.samplesTexelCenters = true

kernel.vertexData =
{
    {
        name = "white",
        default = 0.8431372549019608,
        min = 0,
        max = 255,
        index = 0,
    },
    {
        name = "black",
        default = 0.5647058823529412,
        min = 0,
        max = 255,
        index = 1,
    },
    {
        name = "gamma",
        default = 1.06,
        min = 0,
        max = 1,
        index = 2,
    },
}

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    P_COLOR vec3 rgb = c.a > 0.0 ? c.rgb / c.a : vec3( 0.0 );
    P_COLOR float white = v_UserData.x;
    P_COLOR float black = v_UserData.y;
    P_COLOR float gamma = max( v_UserData.z, 0.0001 );
    rgb = clamp( ( rgb - black ) / max( white - black, 0.0001 ), 0.0, 1.0 );
    rgb = pow( rgb, vec3( 1.0 / gamma ) );
    return vec4( rgb * c.a, c.a ) * v_ColorScale;
}
]]

return kernel
