local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "swirl"

kernel.vertexData =
{
    {
        name = "intensity",
        default = 0,
        index = 0,
    },
}

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_UV vec2 d = texCoord - 0.5;
    P_UV float r = length( d );
    if ( r < 0.5 )
    {
        P_UV float percent = ( 0.5 - r ) * 2.0;
        P_UV float theta = percent * percent * v_UserData.x;
        P_UV float s = sin( theta );
        P_UV float co = cos( theta );
        d = vec2( d.x * co - d.y * s, d.x * s + d.y * co );
    }
    return texture2D( u_FillSampler0, d + 0.5 ) * v_ColorScale;
}
]]

return kernel
