/*
 * Builds GLSL programs as text by joining a fixed shell to a small kernel. Each shell declares the
 * inputs, forward-declares its kernel function and holds main, and the kernel text appended after
 * it defines that function. NewShaderResource does the joining, stores the precision header
 * separately on the Program and wraps the result in a ShaderResource. NewDefault and NewColor go
 * through it and differ only in the fragment kernel they pass.
 */
#include "Vex_DefaultShaders.h"

#include "Vex_ShaderResource.h"

#include <string>

namespace Vex {

// The P_ precision macros are not defined here, so the program's header text must come before this
// source. The varyings are written before VertexKernel runs, which lets a kernel overwrite them.
// Mask coordinates are computed from the position the kernel returns, so masks follow vertices
// that it moves.
const char DefaultShaders::kVertexShell[] = R"GLSL(
attribute vec2 a_Position;
attribute vec3 a_TexCoord;
attribute vec4 a_ColorScale;
attribute vec4 a_UserData;

uniform P_DEFAULT float u_TotalTime;
uniform P_DEFAULT float u_DeltaTime;
uniform P_UV vec4 u_TexelSize;
uniform P_POSITION vec2 u_ContentScale;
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

P_POSITION vec2 VertexKernel( P_POSITION vec2 position );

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
)GLSL";

// The default float precision is set first because GLSL ES fragment shaders have none of their
// own. With TEX_COORD_Z the interpolated coordinate is divided by the interpolated third
// component: (0.5, 1.0) with 2.0 samples at (0.25, 0.5). Each mask scales all four channels by its
// red value, so two masks of 0.5 leave a quarter of the colour.
const char DefaultShaders::kFragmentShell[] = R"GLSL(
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
uniform P_POSITION vec2 u_ContentScale;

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

P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord );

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
)GLSL";

// Returns the position unchanged; the shell still applies the view-projection matrix afterwards,
// so a kernel works in coordinates before projection.
const char DefaultShaders::kDefaultVertexKernel[] = R"GLSL(
P_POSITION vec2 VertexKernel( P_POSITION vec2 position )
{
    return position;
}
)GLSL";

// Uses the shell's sampler and varying by name, so it compiles only when placed after
// kFragmentShell.
const char DefaultShaders::kDefaultFragmentKernel[] = R"GLSL(
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    return texture2D( u_FillSampler0, texCoord ) * v_ColorScale;
}
)GLSL";

// Samples no fill texture, so the result depends only on the vertex colour and the shell's masks.
const char DefaultShaders::kColorFragmentKernel[] = R"GLSL(
P_COLOR vec4 FragmentKernel( P_UV vec2 texCoord )
{
    return v_ColorScale;
}
)GLSL";

// Either kernel may be null and is then replaced by the default one, so an effect can supply just
// the stage it changes.
ShaderResource* DefaultShaders::NewShaderResource(Vex_Allocator* allocator, const char* name,
    const char* vertexKernel, const char* fragmentKernel, const ProgramHeader& header)
{
    Program* program = new Program(allocator);
    // HeaderForLanguage returns a static buffer that its next call overwrites. SetHeaderSource
    // copies the text at once, so the program does not depend on that buffer.
    program->SetHeaderSource(Program::HeaderForLanguage(Program::kOpenGLES, header));
    // The shell must come first: the kernel relies on the macros, uniforms and varyings it
    // declares, while main can call the kernel early thanks to the prototype.
    std::string vertex = std::string(kVertexShell) + (vertexKernel ? vertexKernel : kDefaultVertexKernel);
    std::string fragment = std::string(kFragmentShell) + (fragmentKernel ? fragmentKernel : kDefaultFragmentKernel);
    // The setters duplicate the text, so the program stays valid after these local strings are
    // destroyed.
    program->SetVertexShaderSource(vertex.c_str());
    program->SetFragmentShaderSource(fragment.c_str());
    // Each shell ends with a newline, so in the joined source the kernel text starts on the line
    // after this count.
    program->SetVertexShellNumLines(Program::CountLines(kVertexShell));
    program->SetFragmentShellNumLines(Program::CountLines(kFragmentShell));
    return new ShaderResource(program, 0, name);
}

ShaderResource* DefaultShaders::NewDefault(Vex_Allocator* allocator, const ProgramHeader& header)
{
    return NewShaderResource(allocator, "default", kDefaultVertexKernel, kDefaultFragmentKernel, header);
}

ShaderResource* DefaultShaders::NewColor(Vex_Allocator* allocator, const ProgramHeader& header)
{
    return NewShaderResource(allocator, "color", kDefaultVertexKernel, kColorFragmentKernel, header);
}

} // namespace Vex
