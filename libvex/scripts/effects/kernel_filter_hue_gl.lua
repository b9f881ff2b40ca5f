local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "hue"

kernel.vertexData =
{
    {
        name = "angle",
        default = 0,
        min = 0,
        max = 360,
        index = 0,
    },
}

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    P_COLOR vec3 rgb = c.a > 0.0 ? c.rgb / c.a : vec3( 0.0 );
    const P_COLOR mat3 toYIQ = mat3( 0.299, 0.596, 0.211, 0.587, -0.274, -0.523, 0.114, -0.322, 0.312 );
    const P_COLOR mat3 toRGB = mat3( 1.0, 1.0, 1.0, 0.956, -0.272, -1.106, 0.621, -0.647, 1.703 );
    P_COLOR vec3 yiq = toYIQ * rgb;
    P_DEFAULT float angle = radians( v_UserData.x );
    P_DEFAULT float s = sin( angle );
    P_DEFAULT float co = cos( angle );
    yiq.yz = vec2( yiq.y * co - yiq.z * s, yiq.y * s + yiq.z * co );
    rgb = clamp( toRGB * yiq, 0.0, 1.0 );
    return vec4( rgb * c.a, c.a ) * v_ColorScale;
}
]]

return kernel
