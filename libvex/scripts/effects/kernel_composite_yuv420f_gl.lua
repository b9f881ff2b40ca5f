local kernel = {}

kernel.language = "glsl"
kernel.category = "composite"
kernel.name = "yuv420f"

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR float y = texture2D( u_FillSampler0, texCoord ).r;
    P_COLOR vec2 uv = texture2D( u_FillSampler1, texCoord ).rg - 0.5;
    P_COLOR float red = y + 1.57481 * uv.y;
    P_COLOR float green = y - 0.18732 * uv.x - 0.46813 * uv.y;
    P_COLOR float blue = y + 1.8556 * uv.x;
    return vec4( red, green, blue, 1.0 ) * v_ColorScale;
}
]]

return kernel
