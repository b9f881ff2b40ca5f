local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "pixelate"

kernel.vertexData =
{
    {
        name = "numPixels",
        default = 4,
        min = 4,
        max = 99999,
        index = 0,
    },
}

kernel.vertex =
[[
varying P_UV vec2 slotSize;
varying P_UV vec2 sampleOffset;

P_POSITION vec2 VertexKernel( P_POSITION vec2 position )
{
    slotSize = u_TexelSize.zw * a_UserData.x;
    sampleOffset = slotSize * 0.5;
    return position;
}
]]

kernel.fragment =
[[
varying P_UV vec2 slotSize;
varying P_UV vec2 sampleOffset;

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    return texture2D( u_FillSampler0, sampleOffset + floor( texCoord / slotSize ) * slotSize ) * v_ColorScale;
}
]]

return kernel
