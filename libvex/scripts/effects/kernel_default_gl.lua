-- The kernel of paints without an effect: fill texture 0 times the vertex
-- colour. Image-sheet frames use vertexFrame and fragmentFrame instead: the
-- texture coordinate is first clamped to the box the vertex user data carries
-- (the frame half a texel inside its edges, in 65536ths of the texture, so
-- that batched quads may keep it in 16 bits), so linear filtering never
-- reaches the texels of another frame.
local kernel = {}

kernel.language = "glsl"
kernel.category = "default"
kernel.name = "default"

kernel.vertex =
[[
P_POSITION vec2 VertexKernel( P_POSITION vec2 position )
{
    return position;
}
]]

kernel.vertexFrame =
[[
P_POSITION vec2 VertexKernel( P_POSITION vec2 position )
{
    v_UserData = a_UserData * ( 1.0 / 65536.0 );
    return position;
}
]]

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    return texture2D( u_FillSampler0, texCoord ) * v_ColorScale;
}
]]

kernel.fragmentFrame =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    return texture2D( u_FillSampler0, clamp( texCoord, v_UserData.xy, v_UserData.zw ) ) * v_ColorScale;
}
]]

return kernel
