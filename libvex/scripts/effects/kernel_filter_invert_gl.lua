local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "invert"

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    return vec4( c.a - c.rgb, c.a ) * v_ColorScale;
}
]]

return kernel
