-- A rainbow ring around (posX, posY), its brightness varying around the ring with the seed.
local kernel = {}

kernel.language = "glsl"
kernel.category = "generator"
kernel.name = "lenticularHalo"

kernel.vertexData =
{
    {
        name = "posX",
        default = 0.5,
        min = 0,
        max = 1,
        index = 0,
    },
    {
        name = "posY",
        default = 0.5,
        min = 0,
        max = 1,
        index = 1,
    },
    {
        name = "aspectRatio",
        default = 1,
        index = 2,
    },
    {
        name = "seed",
        default = 0,
        index = 3,
    },
}

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_UV vec2 d = ( texCoord - vec2( v_UserData.x, v_UserData.y ) ) * vec2( v_UserData.z, 1.0 );
    P_UV float r = length( d );
    P_COLOR float ring = exp( -abs( r - 0.3 ) * 18.0 );
    P_COLOR float sparkle = 0.75 + 0.25 * sin( atan( d.y, d.x ) * 7.0 + v_UserData.w * 12.9898 );
    P_COLOR vec3 rainbow = 0.5 + 0.5 * cos( 6.28318530718 * ( r * 2.5 + vec3( 0.0, 0.33, 0.67 ) ) );
    P_COLOR float a = clamp( ring * sparkle, 0.0, 1.0 );
    return vec4( rainbow * a, a ) * v_ColorScale;
}
]]

return kernel
