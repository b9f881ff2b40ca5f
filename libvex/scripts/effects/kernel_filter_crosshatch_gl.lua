local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "crosshatch"

kernel.vertexData =
{
    {
        name = "grain",
        default = 0,
        min = 0,
        max = 1,
        index = 0,
    },
}

kernel.vertex =
[[
varying P_UV float crossHatchSpacing;

P_POSITION vec2 VertexKernel( P_POSITION vec2 position )
{
    crossHatchSpacing = mix( 0.03, 0.006, clamp( a_UserData.x, 0.0, 1.0 ) );
    return position;
}
]]

kernel.fragment =
[[
varying P_UV float crossHatchSpacing;

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    P_COLOR vec3 rgb = c.a > 0.0 ? c.rgb / c.a : vec3( 0.0 );
    P_COLOR float lum = dot( rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
    P_UV float s = crossHatchSpacing;
    P_UV float w = s * 0.2;
    P_COLOR float ink = 0.0;
    if ( lum < 1.0 && mod( texCoord.x + texCoord.y, s ) <= w )
    {
        ink = 1.0;
    }
    if ( lum < 0.75 && mod( texCoord.x - texCoord.y, s ) <= w )
    {
        ink = 1.0;
    }
    if ( lum < 0.5 && mod( texCoord.x + texCoord.y - s * 0.5, s ) <= w )
    {
        ink = 1.0;
    }
    if ( lum < 0.3 && mod( texCoord.x - texCoord.y - s * 0.5, s ) <= w )
    {
        ink = 1.0;
    }
    return vec4( vec3( 1.0 - ink ) * c.a, c.a ) * v_ColorScale;
}
]]

return kernel
