local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "opTile"

kernel.vertexData =
{
    {
        name = "numPixels",
        default = 8,
        min = 0,
        max = 99999,
        index = 0,
    },
    {
        name = "angle",
        default = 0,
        min = 0,
        max = 360,
        index = 1,
    },
    {
        name = "scale",
        default = 2.8,
        min = 0,
        max = 99999,
        index = 2,
    },
}

kernel.vertex =
[[
varying P_UV vec2 opTileRotation;

P_POSITION vec2 VertexKernel( P_POSITION vec2 position )
{
    P_UV float angle = radians( a_UserData.y );
    opTileRotation = vec2( cos( angle ), sin( angle ) );
    return position;
}
]]

kernel.fragment =
[[
varying P_UV vec2 opTileRotation;

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_UV vec2 p = texCoord / u_TexelSize.xy;
    P_UV float n = max( v_UserData.x, 1.0 );
    P_UV mat2 rotate = mat2( opTileRotation.x, opTileRotation.y, -opTileRotation.y, opTileRotation.x );
    P_UV mat2 unrotate = mat2( opTileRotation.x, -opTileRotation.y, opTileRotation.y, opTileRotation.x );
    P_UV vec2 q = rotate * p;
    P_UV vec2 centre = ( floor( q / n ) + 0.5 ) * n;
    q = centre + ( q - centre ) * v_UserData.z;
    return texture2D( u_FillSampler0, ( unrotate * q ) * u_TexelSize.xy ) * v_ColorScale;
}
]]

return kernel
