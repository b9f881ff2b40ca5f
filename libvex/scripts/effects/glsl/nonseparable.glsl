// Helpers of the non-separable blend modes over r, g and b.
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
