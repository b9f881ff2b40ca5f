local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "vignette"

kernel.vertexData =
{
    {
        name = "radius",
        default = 0.15,
        index = 0,
    },
}

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    P_UV float radius = clamp( v_UserData.x, 0.0001, 0.5 );
    P_COLOR float shade = 1.0 - smoothstep( 0.5 - radius, 0.5 + radius, distance( texCoord, vec2( 0.5 ) ) );
    c.rgb *= shade;
    return c * v_ColorScale;
}
]]

return kernel
