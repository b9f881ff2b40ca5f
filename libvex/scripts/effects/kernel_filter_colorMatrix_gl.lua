local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "colorMatrix"

kernel.uniformData =
{
    {
        name = "coefficients",
        default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 },
        type = "mat4",
        index = 0,
    },
    {
        name = "bias",
        default = { 0, 0, 0, 0 },
        type = "vec4",
        min = -1,
        max = 1,
        index = 1,
    },
}

kernel.fragment =
[[
uniform P_COLOR mat4 u_UserData0;
uniform P_COLOR vec4 u_UserData1;

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    P_COLOR vec4 result = vec4( dot( c, u_UserData0[0] ), dot( c, u_UserData0[1] ), dot( c, u_UserData0[2] ),
        dot( c, u_UserData0[3] ) );
    return ( result + u_UserData1 ) * v_ColorScale;
}
]]

return kernel
