-- Bands of the alpha channel: transparent below lowerThreshold, then lowerColor, then higherColor.
local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "step"

kernel.uniformData =
{
    {
        name = "lowerThreshold",
        default = 0.25,
        type = "scalar",
        index = 0,
    },
    {
        name = "lowerColor",
        default = { 0.1, 0.5, 1, 1 },
        type = "vec4",
        index = 1,
    },
    {
        name = "higherThreshold",
        default = 0.5,
        type = "scalar",
        index = 2,
    },
    {
        name = "higherColor",
        default = { 0, 0, 1, 1 },
        type = "vec4",
        index = 3,
    },
}

kernel.fragment =
[[
uniform P_COLOR float u_UserData0;
uniform P_COLOR vec4 u_UserData1;
uniform P_COLOR float u_UserData2;
uniform P_COLOR vec4 u_UserData3;

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    if ( c.a < u_UserData0 )
    {
        return vec4( 0.0 );
    }
    P_COLOR vec4 color = c.a < u_UserData2 ? u_UserData1 : u_UserData3;
    return vec4( color.rgb * color.a, color.a ) * v_ColorScale;
}
]]

return kernel
