local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "dissolve"

kernel.vertexData =
{
    {
        name = "threshold",
        default = 1,
        index = 0,
    },
}

kernel.fragment =
[[
P_RANDOM float rand( P_RANDOM vec2 seed )
{
    return fract( sin( dot( seed, vec2( 12.9898, 78.233 ) ) ) * 43758.5453 );
}

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    return c * step( rand( texCoord ), v_UserData.x ) * v_ColorScale;
}
]]

return kernel
