local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "vignetteMask"

kernel.vertexData =
{
    {
        name = "innerRadius",
        default = 0.25,
        index = 0,
    },
    {
        name = "outerRadius",
        default = 0.8,
        index = 1,
    },
}

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    P_UV float inner = v_UserData.x;
    P_UV float outer = max( v_UserData.y, inner + 0.0001 );
    return c * ( 1.0 - smoothstep( inner, outer, distance( texCoord, vec2( 0.5 ) ) ) ) * v_ColorScale;
}
]]

return kernel
