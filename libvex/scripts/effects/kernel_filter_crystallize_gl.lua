local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "crystallize"

kernel.vertexData =
{
    {
        name = "numTiles",
        default = 16,
        min = 2,
        max = 99999,
        index = 0,
    },
}

kernel.fragment =
[[
P_RANDOM vec2 randomSite( P_RANDOM vec2 p )
{
    return fract( sin( vec2( dot( p, vec2( 127.1, 311.7 ) ), dot( p, vec2( 269.5, 183.3 ) ) ) ) * 43758.5453 );
}

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_UV float n = max( v_UserData.x, 1.0 );
    P_UV vec2 cell = floor( texCoord * n );
    P_UV vec2 best = texCoord;
    P_UV float bestDistance = 10.0;
    for ( int y = -1; y <= 1; ++y )
    {
        for ( int x = -1; x <= 1; ++x )
        {
            P_UV vec2 neighbour = cell + vec2( float( x ), float( y ) );
            P_UV vec2 site = ( neighbour + randomSite( neighbour ) ) / n;
            P_UV float d = distance( site, texCoord );
            if ( d < bestDistance )
            {
                bestDistance = d;
                best = site;
            }
        }
    }
    return texture2D( u_FillSampler0, clamp( best, 0.0, 1.0 ) ) * v_ColorScale;
}
]]

return kernel
