local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "radialWipe"

kernel.uniformData =
{
    {
        name = "center",
        default = { 0.5, 0.5 },
        type = "vec2",
        index = 0,
    },
    {
        name = "progress",
        default = 0,
        type = "scalar",
        index = 1,
    },
    {
        name = "axisOrientation",
        default = 0,
        type = "scalar",
        index = 2,
    },
    {
        name = "smoothness",
        default = 0,
        type = "scalar",
        index = 3,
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
uniform P_UV float u_UserData2;
uniform P_COLOR float u_UserData3;

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_UV vec2 d = wipeTexCoord - u_UserData0;
    P_UV float t = fract( atan( d.y, d.x ) / 6.28318530718 - u_UserData2 );
    P_COLOR float progress = u_UserData1;
    P_COLOR float visible = u_UserData3 > 0.0
        ? smoothstep( progress * ( 1.0 + u_UserData3 ) - u_UserData3, progress * ( 1.0 + u_UserData3 ), t )
        : ( t >= progress ? 1.0 : 0.0 );
    return texture2D( u_FillSampler0, texCoord ) * visible * v_ColorScale;
}
]]

return kernel
