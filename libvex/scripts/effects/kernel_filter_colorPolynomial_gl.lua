-- Column k of the coefficients scales the (k+1)th power of each of r, g and b.
local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "colorPolynomial"

kernel.uniformData =
{
    {
        name = "coefficients",
        default = { 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1 },
        type = "mat4",
        index = 0,
    },
}

kernel.fragment =
[[
uniform P_COLOR mat4 u_UserData0;

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    P_COLOR vec3 rgb = c.a > 0.0 ? c.rgb / c.a : vec3( 0.0 );
    P_COLOR vec3 x2 = rgb * rgb;
    P_COLOR vec3 result = u_UserData0[0].rgb * rgb + u_UserData0[1].rgb * x2 + u_UserData0[2].rgb * x2 * rgb
        + u_UserData0[3].rgb * x2 * x2;
    return vec4( clamp( result, 0.0, 1.0 ) * c.a, c.a ) * v_ColorScale;
}
]]

return kernel
