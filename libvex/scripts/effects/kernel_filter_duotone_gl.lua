local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "duotone"

kernel.uniformData =
{
    {
        name = "darkColor",
        default = { 0, 0, 0.5, 1 },
        type = "vec4",
        index = 0,
    },
    {
        name = "lightColor",
        default = { 1, 0, 0, 1 },
        type = "vec4",
        index = 1,
    },
}

kernel.fragment =
[[
uniform P_COLOR vec4 u_UserData0;
uniform P_COLOR vec4 u_UserData1;

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    P_COLOR vec3 rgb = c.a > 0.0 ? c.rgb / c.a : vec3( 0.0 );
    P_COLOR vec4 tone = mix( u_UserData0, u_UserData1, dot( rgb, vec3( 0.2125, 0.7154, 0.0721 ) ) );
    return vec4( tone.rgb * tone.a, tone.a ) * c.a * v_ColorScale;
}
]]

return kernel
