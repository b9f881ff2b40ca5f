local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "sepia"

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
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    P_COLOR vec3 rgb = c.a > 0.0 ? c.rgb / c.a : vec3( 0.0 );
    P_COLOR vec3 sepia = vec3( dot( rgb, vec3( 0.393, 0.769, 0.189 ) ), dot( rgb, vec3( 0.349, 0.686, 0.168 ) ),
        dot( rgb, vec3( 0.272, 0.534, 0.131 ) ) );
    rgb = mix( rgb, min( sepia, 1.0 ), v_UserData.x );
    return vec4( rgb * c.a, c.a ) * v_ColorScale;
}
]]

return kernel
