local kernel = {}

kernel.language = "glsl"
kernel.category = "composite"
kernel.name = "linearLight"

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
P_COLOR float lum( P_COLOR vec4 x )
{
    return dot( x, vec4( 0.2125, 0.7154, 0.0721, 1.0 ) );
}

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 base = texture2D( u_FillSampler0, texCoord );
    P_COLOR vec4 blend = texture2D( u_FillSampler1, texCoord );
    P_COLOR vec4 result = lum( blend ) <= 0.5 ? max( base + 2.0 * blend - 1.0, 0.0 ) : base + 2.0 * ( blend - 0.5 );
    return mix( base, result, v_UserData.x ) * v_ColorScale;
}
]]

return kernel
