local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "woodCut"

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
P_POSITION vec2 VertexKernel( P_POSITION vec2 position )
{
    return position;
}
]]

kernel.fragment =
[[
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_COLOR vec4 c = texture2D( u_FillSampler0, texCoord );
    P_UV vec2 d = u_TexelSize.xy;
    P_COLOR float tl = dot( texture2D( u_FillSampler0, texCoord + vec2( -d.x, -d.y ) ).rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
    P_COLOR float t = dot( texture2D( u_FillSampler0, texCoord + vec2( 0.0, -d.y ) ).rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
    P_COLOR float tr = dot( texture2D( u_FillSampler0, texCoord + vec2( d.x, -d.y ) ).rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
    P_COLOR float l = dot( texture2D( u_FillSampler0, texCoord + vec2( -d.x, 0.0 ) ).rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
    P_COLOR float r = dot( texture2D( u_FillSampler0, texCoord + vec2( d.x, 0.0 ) ).rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
    P_COLOR float bl = dot( texture2D( u_FillSampler0, texCoord + vec2( -d.x, d.y ) ).rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
    P_COLOR float b = dot( texture2D( u_FillSampler0, texCoord + vec2( 0.0, d.y ) ).rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
    P_COLOR float br = dot( texture2D( u_FillSampler0, texCoord + vec2( d.x, d.y ) ).rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
    P_COLOR float gx = -tl - 2.0 * l - bl + tr + 2.0 * r + br;
    P_COLOR float gy = -tl - 2.0 * t - tr + bl + 2.0 * b + br;
    P_COLOR float edge = clamp( length( vec2( gx, gy ) ), 0.0, 1.0 );
    P_COLOR vec3 rgb = c.a > 0.0 ? c.rgb / c.a : vec3( 0.0 );
    P_COLOR float lum = dot( rgb, vec3( 0.2125, 0.7154, 0.0721 ) );
    P_COLOR float threshold = 1.0 - clamp( v_UserData.x, 0.0, 1.0 );
    P_COLOR float ink = ( edge > threshold || lum < threshold * 0.5 ) ? 1.0 : 0.0;
    return vec4( vec3( 1.0 - ink ) * c.a, c.a ) * v_ColorScale;
}
]]

return kernel
