-- The non-separable blend mode of its name over the colour channels; the base keeps its alpha.
local kernel = {}

kernel.language = "glsl"
kernel.category = "composite"
kernel.name = "luminosity"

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
P_COLOR float luminosity( P_COLOR vec3 c )
{
    return dot( c, vec3( 0.3, 0.59, 0.11 ) );
}

P_COLOR vec3 clipColor( P_COLOR vec3 c )
{
    P_COLOR float l = luminosity( c );
    P_COLOR float n = min( min( c.r, c.g ), c.b );
    P_COLOR float x = max( max( c.r, c.g ), c.b );
    if ( n < 0.0 )
    {
        c = l + ( c - l ) * l / max( l - n, 0.00001 );
    }
    if ( x > 1.0 )
    {
        c = l + ( c - l ) * ( 1.0 - l ) / max( x - l, 0.00001 );
    }
    return c;
}

P_COLOR vec3 setLuminosity( P_COLOR vec3 c, P_COLOR float l )
{
    return clipColor( c + ( l - luminosity( c ) ) );
}

P_COLOR float saturation( P_COLOR vec3 c )
{
    return max( max( c.r, c.g ), c.b ) - min( min( c.r, c.g ), c.b );
}

P_COLOR vec3 setSaturation( P_COLOR vec3 c, P_COLOR float s )
{
    P_COLOR float n = min( min( c.r, c.g ), c.b );
    P_COLOR float x = max( max( c.r, c.g ), c.b );
    return x > n ? ( c - n ) * s / ( x - n ) : vec3( 0.0 );
}

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 base = texture2D( u_FillSampler0, texCoord );
    P_COLOR vec4 blend = texture2D( u_FillSampler1, texCoord );
    P_COLOR vec4 result = vec4( setLuminosity( base.rgb, luminosity( blend.rgb ) ), base.a );
    return mix( base, result, v_UserData.x ) * v_ColorScale;
}
]]

return kernel
