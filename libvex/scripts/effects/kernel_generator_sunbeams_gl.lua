-- Rays from (posX, posY) fading outwards; the seed turns them.
local kernel = {}

kernel.language = "glsl"
kernel.category = "generator"
kernel.name = "sunbeams"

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
    P_UV float angle = atan( d.y, d.x );
    P_COLOR float rays = pow( abs( sin( angle * 6.0 + v_UserData.w * 3.7 ) ), 6.0 )
        + 0.5 * pow( abs( sin( angle * 11.0 - v_UserData.w * 5.3 ) ), 8.0 );
    P_COLOR float falloff = clamp( 1.0 - length( d ) * 1.4, 0.0, 1.0 );
    P_COLOR float a = clamp( ( rays * 0.6 + 0.4 ) * falloff, 0.0, 1.0 );
    return vec4( a ) * v_ColorScale;
}
]]

return kernel
