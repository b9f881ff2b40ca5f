local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "blurHorizontal"
-- Reads its inputs at the texture coordinate plus whole texels only.
kernel.samplesTexelCenters = true

kernel.vertexData =
{
    {
        name = "blurSize",
        default = 4,
        min = 2,
        max = 128,
        index = 0,
    },
    {
        name = "sigma",
        default = 128,
        min = 2,
        max = 512,
        index = 1,
    },
}

kernel.fragment =
[[
#define BLUR_DIRECTION vec2( 1.0, 0.0 )
--@GAUSSIAN@
]]

return kernel
