// One direction (BLUR_DIRECTION) of the incremental Gaussian blur.
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_DEFAULT float blurSize = v_UserData.x;
    P_DEFAULT float sigma = v_UserData.y;
    P_DEFAULT float n = floor( blurSize ) / 2.0;
    P_DEFAULT vec3 g;
    g.x = 1.0 / ( sqrt( 2.0 * 3.14159265359 ) * sigma );
    g.y = exp( -0.5 / ( sigma * sigma ) );
    g.z = g.y * g.y;
    P_COLOR vec4 sum = texture2D( u_FillSampler0, texCoord ) * g.x;
    P_DEFAULT float total = g.x;
    g.xy *= g.yz;
    P_UV vec2 delta = u_TexelSize.xy * BLUR_DIRECTION;
    for ( int i = 1; i <= 64; ++i )
    {
        P_DEFAULT float k = float( i );
        if ( k > n )
        {
            break;
        }
        sum += texture2D( u_FillSampler0, texCoord - k * delta ) * g.x;
        sum += texture2D( u_FillSampler0, texCoord + k * delta ) * g.x;
        total += 2.0 * g.x;
        g.xy *= g.yz;
    }
    return ( sum / total ) * v_ColorScale;
}
