local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "median"

kernel.fragment =
[[
#define MEDIAN_S2( a, b ) temp = a; a = min( a, b ); b = max( temp, b );
#define MEDIAN_MN3( a, b, c ) MEDIAN_S2( a, b ); MEDIAN_S2( a, c );
#define MEDIAN_MX3( a, b, c ) MEDIAN_S2( b, c ); MEDIAN_S2( a, c );
#define MEDIAN_MNMX3( a, b, c ) MEDIAN_MX3( a, b, c ); MEDIAN_S2( a, b );
#define MEDIAN_MNMX4( a, b, c, d ) MEDIAN_S2( a, b ); MEDIAN_S2( c, d ); MEDIAN_S2( a, c ); MEDIAN_S2( b, d );
#define MEDIAN_MNMX5( a, b, c, d, e ) MEDIAN_S2( a, b ); MEDIAN_S2( c, d ); MEDIAN_MN3( a, c, e ); MEDIAN_MX3( b, d, e );
#define MEDIAN_MNMX6( a, b, c, d, e, f ) MEDIAN_S2( a, d ); MEDIAN_S2( b, e ); MEDIAN_S2( c, f ); MEDIAN_MN3( a, b, c ); MEDIAN_MX3( d, e, f );

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_UV vec2 d = u_TexelSize.xy;
    P_COLOR vec4 v0 = texture2D( u_FillSampler0, texCoord + vec2( -d.x, -d.y ) );
    P_COLOR vec4 v1 = texture2D( u_FillSampler0, texCoord + vec2( 0.0, -d.y ) );
    P_COLOR vec4 v2 = texture2D( u_FillSampler0, texCoord + vec2( d.x, -d.y ) );
    P_COLOR vec4 v3 = texture2D( u_FillSampler0, texCoord + vec2( -d.x, 0.0 ) );
    P_COLOR vec4 v4 = texture2D( u_FillSampler0, texCoord );
    P_COLOR vec4 v5 = texture2D( u_FillSampler0, texCoord + vec2( d.x, 0.0 ) );
    P_COLOR vec4 v6 = texture2D( u_FillSampler0, texCoord + vec2( -d.x, d.y ) );
    P_COLOR vec4 v7 = texture2D( u_FillSampler0, texCoord + vec2( 0.0, d.y ) );
    P_COLOR vec4 v8 = texture2D( u_FillSampler0, texCoord + vec2( d.x, d.y ) );
    P_COLOR vec4 temp;
    MEDIAN_MNMX6( v0, v1, v2, v3, v4, v5 );
    MEDIAN_MNMX5( v1, v2, v3, v4, v6 );
    MEDIAN_MNMX4( v2, v3, v4, v7 );
    MEDIAN_MNMX3( v3, v4, v8 );
    return v4 * v_ColorScale;
}
]]

return kernel
