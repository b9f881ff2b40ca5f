local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "bulge"

kernel.vertexData =
{
    {
        name = "intensity",
        default = 1,
        min = 0,
        max = 1,
        index = 0,
    },
}

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_UV vec2 d = texCoord - 0.5;
    P_UV float r = length( d ) * 2.0;
    if ( r < 1.0 )
    {
        d *= mix( 1.0, sqrt( r ), v_UserData.x );
    }
    return texture2D( u_FillSampler0, d + 0.5 ) * v_ColorScale;
}
]]

return kernel
