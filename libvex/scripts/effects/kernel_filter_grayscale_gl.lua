local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "grayscale"

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    P_COLOR float lum = dot( c.rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
    return vec4( vec3( lum ), c.a ) * v_ColorScale;
}
]]

return kernel
