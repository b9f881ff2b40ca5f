local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "emboss"

kernel.vertexData =
{
    {
        name = "intensity",
        default = 1,
        min = 0,
        max = 4,
        index = 0,
    },
}

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    P_COLOR vec4 before = texture2D( u_FillSampler0, texCoord - u_TexelSize.xy );
    P_COLOR vec4 after = texture2D( u_FillSampler0, texCoord + u_TexelSize.xy );
    P_COLOR float relief = dot( before.rgb - after.rgb, vec3( 0.2125, 0.7154, 0.0721 ) ) * v_UserData.x;
    return vec4( vec3( clamp( 0.5 + relief, 0.0, 1.0 ) ) * c.a, c.a ) * v_ColorScale;
}
]]

return kernel
