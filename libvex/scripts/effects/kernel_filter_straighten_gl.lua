local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "straighten"

kernel.vertexData =
{
    {
        name = "width",
        default = 1,
        min = 1,
        max = 99999,
        index = 0,
    },
    {
        name = "height",
        default = 1,
        min = 1,
        max = 99999,
        index = 1,
    },
    {
        name = "angle",
        default = 0,
        min = 0,
        max = 360,
        index = 2,
    },
}

kernel.vertex =
[[
varying P_UV vec3 straightenRotation;

P_POSITION vec2 VertexKernel( P_POSITION vec2 position )
{
    P_UV float angle = radians( a_UserData.z );
    P_UV float co = cos( angle );
    P_UV float s = sin( angle );
    P_UV float aspect = max( a_UserData.x, 1.0 ) / max( a_UserData.y, 1.0 );
    straightenRotation = vec3( co, s, abs( co ) + abs( s ) * max( aspect, 1.0 / aspect ) );
    return position;
}
]]

kernel.fragment =
[[
varying P_UV vec3 straightenRotation;

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_UV vec2 size = vec2( max( v_UserData.x, 1.0 ), max( v_UserData.y, 1.0 ) );
    P_UV vec2 p = ( texCoord - 0.5 ) * size;
    p = vec2( straightenRotation.x * p.x - straightenRotation.y * p.y,
        straightenRotation.y * p.x + straightenRotation.x * p.y ) / straightenRotation.z;
    return texture2D( u_FillSampler0, p / size + 0.5 ) * v_ColorScale;
}
]]

return kernel
