local kernel = {}

kernel.language = "glsl"
kernel.category = "generator"
kernel.name = "radialGradient"

kernel.uniformData =
{
    {
        name = "aspectRatio",
        default = 1,
        type = "scalar",
        index = 0,
    },
    {
        name = "center_and_radiuses",
        default = { 0.5, 0.5, 0.125, 0.25 },
        type = "vec4",
        index = 1,
    },
    {
        name = "color1",
        default = { 1, 0, 0, 1 },
        type = "vec4",
        index = 2,
    },
    {
        name = "color2",
        default = { 0, 0, 1, 1 },
        type = "vec4",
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
uniform P_UV float u_UserData0;
uniform P_UV vec4 u_UserData1;
uniform P_COLOR vec4 u_UserData2;
uniform P_COLOR vec4 u_UserData3;

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_UV vec4 cr = u_UserData1;
    P_UV float d = length( ( gradientTexCoord - cr.xy ) * vec2( u_UserData0, 1.0 ) );
    P_UV float t = clamp( ( d - cr.z ) / max( cr.w - cr.z, 0.00001 ), 0.0, 1.0 );
    return premultiplied( mix( u_UserData2, u_UserData3, t ) ) * v_ColorScale;
}
]]

return kernel
