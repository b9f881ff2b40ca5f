local kernel = {}

kernel.language = "glsl"
kernel.category = "composite"
kernel.name = "colorDodge"

kernel.vertexData =
{
    {
        name = "alpha",
        default = 1,
        min = 0,
        max = 1,
        index = 0,
    },
}

kernel.fragment =
[[
P_COLOR vec4 colorDodge( P_COLOR vec4 B, P_COLOR vec4 L )
{
    return min( B / max( 1.0 - L, 0.00001 ), 1.0 );
}

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 base = texture2D( u_FillSampler0, texCoord );
    P_COLOR vec4 blend = texture2D( u_FillSampler1, texCoord );
    P_COLOR vec4 result = colorDodge( base, blend );
    return mix( base, result, v_UserData.x ) * v_ColorScale;
}
]]

return kernel
