local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "sharpenLuminance"

kernel.vertexData =
{
    {
        name = "sharpness",
        default = 0,
        min = 0,
        max = 1,
        index = 0,
    },
}

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    P_UV vec2 d = u_TexelSize.xy;
    P_COLOR vec4 around = texture2D( u_FillSampler0, texCoord + vec2( d.x, 0.0 ) )
        + texture2D( u_FillSampler0, texCoord - vec2( d.x, 0.0 ) )
        + texture2D( u_FillSampler0, texCoord + vec2( 0.0, d.y ) )
        + texture2D( u_FillSampler0, texCoord - vec2( 0.0, d.y ) );
    P_COLOR float lum = dot( c.rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
    P_COLOR float aroundLum = dot( around.rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
    c.rgb = clamp( c.rgb + v_UserData.x * ( 4.0 * lum - aroundLum ), 0.0, c.a );
    return c * v_ColorScale;
}
]]

return kernel
