local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "iris"

kernel.uniformData =
{
    {
        name = "center",
        default = { 0.5, 0.5 },
        type = "vec2",
        index = 0,
    },
    {
        name = "aperture",
        default = 0,
        type = "scalar",
        min = 0,
        max = 1,
        index = 1,
    },
    {
        name = "aspectRatio",
        default = 1,
        type = "scalar",
        index = 2,
    },
    {
        name = "smoothness",
        default = 0,
        type = "scalar",
        min = 0,
        max = 1,
        index = 3,
    },
}

kernel.vertex =
[[
varying P_UV vec2 irisTexCoord;

P_POSITION vec2 VertexKernel( P_POSITION vec2 position )
{
    irisTexCoord = a_TexCoord.xy;
    return position;
}
]]

kernel.fragment =
[[
varying P_UV vec2 irisTexCoord;
uniform P_UV vec2 u_UserData0;
uniform P_UV float u_UserData1;
uniform P_UV float u_UserData2;
uniform P_UV float u_UserData3;

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_UV vec2 d = ( irisTexCoord - u_UserData0 ) * vec2( u_UserData2, 1.0 );
    P_UV float dist = length( d );
    P_UV float radius = ( 1.0 - clamp( u_UserData1, 0.0, 1.0 ) ) * 1.5 * max( u_UserData2, 1.0 );
    P_COLOR float open = u_UserData3 > 0.0 ? 1.0 - smoothstep( radius - u_UserData3, radius, dist )
        : ( dist < radius ? 1.0 : 0.0 );
    return texture2D( u_FillSampler0, texCoord ) * open * v_ColorScale;
}
]]

return kernel
