local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "linearWipe"

kernel.uniformData =
{
    {
        name = "direction",
        default = { 1, 0 },
        type = "vec2",
        index = 0,
    },
    {
        name = "smoothness",
        default = 0,
        type = "scalar",
        index = 1,
    },
    {
        name = "progress",
        default = 0,
        type = "scalar",
        index = 2,
    },
}

kernel.vertex =
[[
varying P_UV vec2 wipeTexCoord;

P_POSITION vec2 VertexKernel( P_POSITION vec2 position )
{
    wipeTexCoord = a_TexCoord.xy;
    return position;
}
]]

kernel.fragment =
[[
varying P_UV vec2 wipeTexCoord;
uniform P_UV vec2 u_UserData0;
uniform P_COLOR float u_UserData1;
uniform P_COLOR float u_UserData2;

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_UV vec2 direction = u_UserData0;
    P_UV float len = length( direction );
    direction = len > 0.0 ? direction / len : vec2( 1.0, 0.0 );
    P_UV float reach = max( ( abs( direction.x ) + abs( direction.y ) ) * 0.5, 0.0001 );
    P_UV float t = dot( wipeTexCoord - 0.5, direction ) / reach * 0.5 + 0.5;
    P_COLOR float progress = u_UserData2;
    P_COLOR float visible = u_UserData1 > 0.0
        ? smoothstep( progress * ( 1.0 + u_UserData1 ) - u_UserData1, progress * ( 1.0 + u_UserData1 ), t )
        : ( t >= progress ? 1.0 : 0.0 );
    return texture2D( u_FillSampler0, texCoord ) * visible * v_ColorScale;
}
]]

return kernel
