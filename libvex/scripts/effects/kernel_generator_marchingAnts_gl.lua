-- Black and white diagonal stripes 8 units wide that move 16 units a second.
local kernel = {}

kernel.language = "glsl"
kernel.category = "generator"
kernel.name = "marchingAnts"
kernel.isTimeDependent = true

kernel.vertex =
[[
varying P_DEFAULT float antsPosition;

P_POSITION vec2 VertexKernel( P_POSITION vec2 position )
{
    antsPosition = position.x + position.y;
    return position;
}
]]

kernel.fragment =
[[
varying P_DEFAULT float antsPosition;

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_DEFAULT float phase = mod( antsPosition + u_TotalTime * 16.0, 16.0 );
    P_COLOR float on = phase < 8.0 ? 1.0 : 0.0;
    return vec4( vec3( on ), 1.0 ) * v_ColorScale;
}
]]

return kernel
