-- periods: on, off, on, off lengths in texels of fill texture 0, repeating.
local kernel = {}

kernel.language = "glsl"
kernel.category = "generator"
kernel.name = "stripes"

kernel.uniformData =
{
    {
        name = "periods",
        default = { 1, 1, 1, 1 },
        type = "vec4",
        index = 0,
    },
    {
        name = "angle",
        default = 0,
        type = "scalar",
        min = 0,
        max = 360,
        index = 1,
    },
    {
        name = "translation",
        default = 0,
        type = "scalar",
        index = 2,
    },
}

kernel.vertex =
[[
varying P_UV vec2 stripesPosition;
varying P_UV vec2 stripesRotation;
uniform P_UV float u_UserData1;

P_POSITION vec2 VertexKernel( P_POSITION vec2 position )
{
    stripesPosition = a_TexCoord.xy / u_TexelSize.xy;
    P_UV float angle = radians( u_UserData1 );
    stripesRotation = vec2( cos( angle ), sin( angle ) );
    return position;
}
]]

kernel.fragment =
[[
varying P_UV vec2 stripesPosition;
varying P_UV vec2 stripesRotation;
uniform P_UV vec4 u_UserData0;
uniform P_UV float u_UserData2;

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_UV float total = max( dot( u_UserData0, vec4( 1.0 ) ), 0.00001 );
    P_UV float x = mod( stripesPosition.x * stripesRotation.x + stripesPosition.y * stripesRotation.y + u_UserData2,
        total );
    P_COLOR float on = ( x < u_UserData0.x || ( x >= u_UserData0.x + u_UserData0.y
        && x < u_UserData0.x + u_UserData0.y + u_UserData0.z ) ) ? 1.0 : 0.0;
    return vec4( on ) * v_ColorScale;
}
]]

return kernel
