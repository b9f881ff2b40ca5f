local kernel = {}

kernel.language = "glsl"
kernel.category = "composite"
kernel.name = "hardMix"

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

P_COLOR vec4 colorBurn( P_COLOR vec4 B, P_COLOR vec4 L )
{
    return 1.0 - min( ( 1.0 - B ) / max( L, 0.00001 ), 1.0 );
}

P_COLOR vec4 colorDodge( P_COLOR vec4 B, P_COLOR vec4 L )
{
    return min( B / max( 1.0 - L, 0.00001 ), 1.0 );
}

P_COLOR vec4 vividLight( P_COLOR vec4 B, P_COLOR vec4 L )
{
    return lum( L ) <= 0.5 ? colorBurn( B, 2.0 * L ) : colorDodge( B, 2.0 * ( L - 0.5 ) );
}

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 base = texture2D( u_FillSampler0, texCoord );
    P_COLOR vec4 blend = texture2D( u_FillSampler1, texCoord );
    P_COLOR vec4 result = step( 0.5, vividLight( base, blend ) );
    return mix( base, result, v_UserData.x ) * v_ColorScale;
}
]]

return kernel
