local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "polkaDots"

kernel.vertexData =
{
    {
        name = "numPixels",
        default = 4,
        min = 4,
        max = 99999,
        index = 0,
    },
    {
        name = "dotRadius",
        default = 1,
        min = 0,
        max = 1,
        index = 1,
    },
    {
        name = "aspectRatio",
        default = 1,
        min = 0,
        max = 99999,
        index = 2,
    },
}

kernel.vertex =
[[
varying P_UV vec2 polkaCellSize;

P_POSITION vec2 VertexKernel( P_POSITION vec2 position )
{
    polkaCellSize = u_TexelSize.zw * max( a_UserData.x, 1.0 );
    return position;
}
]]

kernel.fragment =
[[
varying P_UV vec2 polkaCellSize;

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_UV vec2 cell = polkaCellSize;
    P_UV vec2 centre = ( floor( texCoord / cell ) + 0.5 ) * cell;
    P_UV vec2 d = ( texCoord - centre ) / cell;
    d.x *= v_UserData.z;
    P_COLOR float inside = length( d ) <= 0.5 * v_UserData.y ? 1.0 : 0.0;
    return texture2D( u_FillSampler0, centre ) * inside * v_ColorScale;
}
]]

return kernel
