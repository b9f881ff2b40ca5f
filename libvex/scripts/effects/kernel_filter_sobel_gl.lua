local kernel = {}

kernel.language = "glsl"
kernel.category = "filter"
kernel.name = "sobel"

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
    return vec4( vec3( edge ) * c.a, c.a ) * v_ColorScale;
}
]]

return kernel
