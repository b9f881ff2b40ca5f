local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "scatter"

kernel.vertexData =
{
    {
        name = "intensity",
        default = 0.5,
        min = 0,
        max = 1,
        index = 0,
    },
}

kernel.vertex =
[[
varying P_UV vec2 scatterReach;

P_POSITION vec2 VertexKernel( P_POSITION vec2 position )
{
    scatterReach = u_TexelSize.xy * 20.0 * a_UserData.x;
    return position;
}
]]

kernel.fragment =
[[
P_RANDOM float rand( P_RANDOM vec2 seed )
{
    return fract( sin( dot( seed, vec2( 12.9898, 78.233 ) ) ) * 43758.5453 );
}

varying P_UV vec2 scatterReach;

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_RANDOM vec2 noise = vec2( rand( texCoord ), rand( texCoord + 0.5 ) ) - 0.5;
    return texture2D( u_FillSampler0, texCoord + noise * scatterReach ) * v_ColorScale;
}
]]

return kernel
