local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "frostedGlass"
kernel.isTimeDependent = true

kernel.vertexData =
{
    {
        name = "scale",
        default = 64,
        min = 1,
        max = 99999,
        index = 0,
    },
}

kernel.fragment =
[[
P_RANDOM float rand( P_RANDOM vec2 seed )
{
    return fract( sin( dot( seed, vec2( 12.9898, 78.233 ) ) ) * 43758.5453 );
}

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_RANDOM float t = fract( u_TotalTime );
    P_RANDOM vec2 noise = vec2( rand( texCoord + t ), rand( texCoord.yx - t ) ) - 0.5;
    P_UV vec2 offset = noise / max( v_UserData.x, 1.0 );
    return texture2D( u_FillSampler0, texCoord + offset ) * v_ColorScale;
}
]]

return kernel
