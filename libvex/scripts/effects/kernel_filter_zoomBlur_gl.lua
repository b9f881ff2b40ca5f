local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "zoomBlur"

kernel.vertexData =
{
    {
        name = "u",
        default = 0.5,
        min = 0,
        max = 1,
        index = 0,
    },
    {
        name = "v",
        default = 0.5,
        min = 0,
        max = 1,
        index = 1,
    },
    {
        name = "intensity",
        default = 0.5,
        min = 0,
        max = 1,
        index = 2,
    },
}

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_UV vec2 toCentre = ( vec2( v_UserData.x, v_UserData.y ) - texCoord ) * v_UserData.z * 0.1;
    P_COLOR vec4 sum = vec4( 0.0 );
    for ( int i = 0; i < 9; ++i )
    {
        sum += texture2D( u_FillSampler0, texCoord + toCentre * ( float( i ) / 8.0 ) );
    }
    return sum / 9.0 * v_ColorScale;
}
]]

return kernel
