local kernel = {}

kernel.language = "glsl"
kernel.category = "generator"
kernel.name = "checkerboard"

kernel.uniformData =
{
    {
        name = "color1",
        default = { 1, 0, 0, 1 },
        type = "vec4",
        index = 0,
    },
    {
        name = "color2",
        default = { 0, 0, 1, 1 },
        type = "vec4",
        index = 1,
    },
    {
        name = "xStep",
        default = 3,
        type = "scalar",
        index = 2,
    },
    {
        name = "yStep",
        default = 3,
        type = "scalar",
        index = 3,
    },
}

kernel.fragment =
[[
P_COLOR vec4 premultiplied( P_COLOR vec4 c )
{
    return vec4( c.rgb * c.a, c.a );
}

uniform P_COLOR vec4 u_UserData0;
uniform P_COLOR vec4 u_UserData1;
uniform P_UV float u_UserData2;
uniform P_UV float u_UserData3;

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_UV vec2 cell = floor( texCoord * vec2( u_UserData2, u_UserData3 ) );
    P_COLOR vec4 color = mod( cell.x + cell.y, 2.0 ) < 0.5 ? u_UserData0 : u_UserData1;
    return premultiplied( color ) * v_ColorScale;
}
]]

return kernel
