-- The shell every effect program is built on: attributes, uniforms, varyings
-- and the main functions that call the kernel's VertexKernel and
-- FragmentKernel, with up to three masks (MASK_COUNT) and the projective
-- texture coordinate of distorted quads (TEX_COORD_Z).
local shell = {}

shell.language = "glsl"
shell.category = "default"
shell.name = "default"

shell.vertex =
[[
attribute vec2 a_Position;
attribute vec3 a_TexCoord;
attribute vec4 a_ColorScale;
attribute vec4 a_UserData;

uniform P_DEFAULT float u_TotalTime;
uniform P_DEFAULT float u_DeltaTime;
uniform P_UV vec4 u_TexelSize;
uniform P_DEFAULT vec2 u_ContentScale;
uniform P_POSITION mat4 u_ViewProjectionMatrix;

#if MASK_COUNT > 0
uniform P_POSITION mat3 u_MaskMatrix0;
varying P_UV vec2 v_MaskUV0;
#endif
#if MASK_COUNT > 1
uniform P_POSITION mat3 u_MaskMatrix1;
varying P_UV vec2 v_MaskUV1;
#endif
#if MASK_COUNT > 2
uniform P_POSITION mat3 u_MaskMatrix2;
varying P_UV vec2 v_MaskUV2;
#endif

varying P_POSITION vec2 v_Position;
varying P_UV vec2 v_TexCoord;
#ifdef TEX_COORD_Z
varying P_UV float v_TexCoordZ;
#endif
varying P_COLOR vec4 v_ColorScale;
varying P_DEFAULT vec4 v_UserData;

#define TavrinVertexUserData a_UserData
#define TavrinTexCoord a_TexCoord.xy
#define TavrinTotalTime u_TotalTime
#define TavrinDeltaTime u_DeltaTime
#define TavrinTexelSize u_TexelSize
#define TavrinContentScale u_ContentScale

#ifdef Vex_WEBGL_ENV
%s
#else
P_POSITION vec2 VertexKernel( P_POSITION vec2 position );
#endif

void main()
{
    v_TexCoord = a_TexCoord.xy;
#ifdef TEX_COORD_Z
    v_TexCoordZ = a_TexCoord.z;
#endif
    v_ColorScale = a_ColorScale;
    v_UserData = a_UserData;

    P_POSITION vec2 position = VertexKernel( a_Position );

#if MASK_COUNT > 0
    v_MaskUV0 = ( u_MaskMatrix0 * vec3( position, 1.0 ) ).xy;
#endif
#if MASK_COUNT > 1
    v_MaskUV1 = ( u_MaskMatrix1 * vec3( position, 1.0 ) ).xy;
#endif
#if MASK_COUNT > 2
    v_MaskUV2 = ( u_MaskMatrix2 * vec3( position, 1.0 ) ).xy;
#endif

    gl_Position = u_ViewProjectionMatrix * vec4( position, 0.0, 1.0 );
}
]]

shell.fragment =
[[
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif

uniform sampler2D u_FillSampler0;
uniform sampler2D u_FillSampler1;

uniform P_DEFAULT float u_TotalTime;
uniform P_DEFAULT float u_DeltaTime;
uniform P_UV vec4 u_TexelSize;
uniform P_DEFAULT vec2 u_ContentScale;

#if MASK_COUNT > 0
uniform sampler2D u_MaskSampler0;
varying P_UV vec2 v_MaskUV0;
#endif
#if MASK_COUNT > 1
uniform sampler2D u_MaskSampler1;
varying P_UV vec2 v_MaskUV1;
#endif
#if MASK_COUNT > 2
uniform sampler2D u_MaskSampler2;
varying P_UV vec2 v_MaskUV2;
#endif

varying P_POSITION vec2 v_Position;
varying P_UV vec2 v_TexCoord;
#ifdef TEX_COORD_Z
varying P_UV float v_TexCoordZ;
#endif
varying P_COLOR vec4 v_ColorScale;
varying P_DEFAULT vec4 v_UserData;

#define TavrinColorScale( color ) ( v_ColorScale * ( color ) )
#define TavrinVertexUserData v_UserData
#define TavrinTotalTime u_TotalTime
#define TavrinDeltaTime u_DeltaTime
#define TavrinTexelSize u_TexelSize
#define TavrinContentScale u_ContentScale
#define TavrinSampler0 u_FillSampler0
#define TavrinSampler1 u_FillSampler1

#ifdef Vex_WEBGL_ENV
%s
#else
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord );
#endif

void main()
{
#ifdef TEX_COORD_Z
    P_COLOR vec4 result = FragmentKernel( v_TexCoord.xy / v_TexCoordZ );
#else
    P_COLOR vec4 result = FragmentKernel( v_TexCoord );
#endif

#if MASK_COUNT > 0
    result *= texture2D( u_MaskSampler0, v_MaskUV0 ).r;
#endif
#if MASK_COUNT > 1
    result *= texture2D( u_MaskSampler1, v_MaskUV1 ).r;
#endif
#if MASK_COUNT > 2
    result *= texture2D( u_MaskSampler2, v_MaskUV2 ).r;
#endif

    gl_FragColor = result;
}
]]

return shell
