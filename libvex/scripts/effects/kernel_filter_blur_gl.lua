local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "blur"

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_UV vec2 d = u_TexelSize.xy * 2.5;
    P_COLOR vec4 sum = texture2D( u_FillSampler0, texCoord );
    sum += texture2D( u_FillSampler0, texCoord + vec2( -d.x, -d.y ) );
    sum += texture2D( u_FillSampler0, texCoord + vec2( d.x, -d.y ) );
    sum += texture2D( u_FillSampler0, texCoord + vec2( -d.x, d.y ) );
    sum += texture2D( u_FillSampler0, texCoord + vec2( d.x, d.y ) );
    sum += 2.0 * texture2D( u_FillSampler0, texCoord + vec2( -d.x, 0.0 ) );
    sum += 2.0 * texture2D( u_FillSampler0, texCoord + vec2( d.x, 0.0 ) );
    sum += 2.0 * texture2D( u_FillSampler0, texCoord + vec2( 0.0, -d.y ) );
    sum += 2.0 * texture2D( u_FillSampler0, texCoord + vec2( 0.0, d.y ) );
    return ( sum * v_ColorScale ) * 0.076923;
}
]]

return kernel
