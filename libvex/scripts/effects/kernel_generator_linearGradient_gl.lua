local kernel = {}

kernel.language = "glsl"
kernel.category = "generator"
kernel.name = "linearGradient"

kernel.uniformData =
{
    {
        name = "color1",
        default = { 1, 0, 0, 1 },
        type = "vec4",
        index = 0,
    },
    {
        name = "position1",
        default = { 0, 0 },
        type = "vec2",
        index = 1,
    },
    {
        name = "color2",
        default = { 0, 0, 1, 1 },
        type = "vec4",
        index = 2,
    },
    {
        name = "position2",
        default = { 1, 1 },
        type = "vec2",
        index = 3,
    },
}

kernel.vertex =
[[
varying P_UV vec2 gradientTexCoord;

P_POSITION vec2 VertexKernel( P_POSITION vec2 position )
{
    gradientTexCoord = a_TexCoord.xy;
    return position;
}
]]

kernel.fragment =
[[
P_COLOR vec4 premultiplied( P_COLOR vec4 c )
{
    return vec4( c.rgb * c.a, c.a );
}

varying P_UV vec2 gradientTexCoord;
uniform P_COLOR vec4 u_UserData0;
uniform P_UV vec2 u_UserData1;
uniform P_COLOR vec4 u_UserData2;
uniform P_UV vec2 u_UserData3;

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_UV vec2 axis = u_UserData3 - u_UserData1;
    P_UV float t = clamp( dot( gradientTexCoord - u_UserData1, axis ) / max( dot( axis, axis ), 0.00001 ), 0.0, 1.0 );
    return premultiplied( mix( u_UserData0, u_UserData2, t ) ) * v_ColorScale;
}
]]

return kernel
