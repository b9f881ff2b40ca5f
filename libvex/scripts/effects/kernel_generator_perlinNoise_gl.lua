local kernel = {}

kernel.language = "glsl"
kernel.category = "generator"
kernel.name = "perlinNoise"

kernel.uniformData =
{
    {
        name = "color1",
        default = { 1, 0, 0, 1 },
        type = "vec4",
        index = 0,
    },
    {
        name = "color2",
        default = { 0, 0, 1, 1 },
        type = "vec4",
        index = 1,
    },
    {
        name = "scale",
        default = 8,
        type = "scalar",
        index = 2,
    },
}

kernel.vertex =
[[
varying P_UV vec2 noiseTexCoord;

P_POSITION vec2 VertexKernel( P_POSITION vec2 position )
{
    noiseTexCoord = a_TexCoord.xy;
    return position;
}
]]

kernel.fragment =
[[
P_COLOR vec4 premultiplied( P_COLOR vec4 c )
{
    return vec4( c.rgb * c.a, c.a );
}

varying P_UV vec2 noiseTexCoord;
uniform P_COLOR vec4 u_UserData0;
uniform P_COLOR vec4 u_UserData1;
uniform P_UV float u_UserData2;

// The hash and the lattice need more than texture-coordinate precision:
// fract( sin( x ) * 43758.5453 ) collapses to a few values at mediump.
P_RANDOM vec2 gradientAt( P_RANDOM vec2 cell )
{
    P_RANDOM float angle = fract( sin( dot( cell, vec2( 12.9898, 78.233 ) ) ) * 43758.5453 ) * 6.28318530718;
    return vec2( cos( angle ), sin( angle ) );
}

P_RANDOM float gradientNoise( P_RANDOM vec2 p )
{
    P_RANDOM vec2 i = floor( p );
    P_RANDOM vec2 f = p - i;
    P_RANDOM vec2 u = f * f * ( 3.0 - 2.0 * f );
    P_RANDOM float a = dot( gradientAt( i ), f );
    P_RANDOM float b = dot( gradientAt( i + vec2( 1.0, 0.0 ) ), f - vec2( 1.0, 0.0 ) );
    P_RANDOM float c = dot( gradientAt( i + vec2( 0.0, 1.0 ) ), f - vec2( 0.0, 1.0 ) );
    P_RANDOM float d = dot( gradientAt( i + vec2( 1.0, 1.0 ) ), f - vec2( 1.0, 1.0 ) );
    return mix( mix( a, b, u.x ), mix( c, d, u.x ), u.y ) * 1.4;
}

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    P_RANDOM vec2 p = noiseTexCoord * u_UserData2;
    P_RANDOM float n = 0.0;
    P_RANDOM float amplitude = 0.5;
    for ( int octave = 0; octave < 4; ++octave )
    {
        n += amplitude * gradientNoise( p );
        p *= 2.0;
        amplitude *= 0.5;
    }
    return premultiplied( mix( u_UserData0, u_UserData1, clamp( n * 0.5 + 0.5, 0.0, 1.0 ) ) ) * v_ColorScale;
}
]]

return kernel
