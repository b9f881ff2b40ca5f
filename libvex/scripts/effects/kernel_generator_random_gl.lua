local kernel = {}

kernel.language = "glsl"
kernel.category = "generator"
kernel.name = "random"
kernel.isTimeDependent = true

kernel.fragment =
[[
P_RANDOM float rand( P_RANDOM vec2 seed )
{
    return fract( sin( dot( seed, vec2( 12.9898, 78.233 ) ) ) * 43758.5453 );
}

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
#if FRAGMENT_SHADER_SUPPORTS_HIGHP
    P_RANDOM float time = fract( u_TotalTime );
    P_COLOR float red = rand( vec2( time + texCoord.x, time + texCoord.y ) );
    P_COLOR float green = rand( vec2( time + texCoord.x + u_TexelSize.x, time + texCoord.y ) );
    P_COLOR float blue = rand( vec2( time + texCoord.x, time + texCoord.y + u_TexelSize.y ) );
    return vec4( red, green, blue, 1.0 ) * v_ColorScale;
#else
    return vec4( 0.0 );
#endif
}
]]

return kernel
