local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "colorChannelOffset"

kernel.vertexData =
{
    {
        name = "xTexels",
        default = 8,
        min = 0,
        max = 99999,
        index = 0,
    },
    {
        name = "yTexels",
        default = 8,
        min = 0,
        max = 99999,
        index = 1,
    },
}

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_UV vec2 offset = vec2( v_UserData.x, v_UserData.y ) * u_TexelSize.xy;
    P_COLOR vec4 r = texture2D( u_FillSampler0, texCoord + offset );
    P_COLOR vec4 g = texture2D( u_FillSampler0, texCoord );
    P_COLOR vec4 b = texture2D( u_FillSampler0, texCoord - offset );
    return vec4( r.r, g.g, b.b, max( max( r.a, g.a ), b.a ) ) * v_ColorScale;
}
]]

return kernel
