/*
 * Builds one GL program for each version of a Program, the first time that version is bound, and
 * keeps its uniform locations and upload timestamps beside it. Bind calls the private Create,
 * which makes the GL objects and hands them to the private Update to compile, link and query. The
 * public Update runs that last step again for versions already built; the rest pick up the new
 * source when first bound.
 */
#include "Vex_GLProgram.h"

#include "Vex_CommandBuffer.h"

#include <cstdlib>

namespace Vex {

// The position in this table is the slot number, so fUniformLocations[6] holds the location of
// u_TexelSize. Reordering it changes which uniform each slot feeds.
static const char* const kUniformNames[GLProgram::kNumUniformSlots] = {
    "u_ViewProjectionMatrix", "u_MaskMatrix0", "u_MaskMatrix1", "u_MaskMatrix2",
    "u_TotalTime", "u_DeltaTime", "u_TexelSize", "u_ContentScale",
    "u_UserData0", "u_UserData1", "u_UserData2", "u_UserData3",
};

static const char kWireframeFragment[] = "void main(){gl_FragColor = vec4(1.0);}";

// Only forgets the names; deleting the GL objects is up to the caller. Location -1 is GL's value
// for a missing uniform, which glUniform calls silently ignore.
void GLProgram::VersionData::Reset()
{
    fProgram = 0;
    fVertexShader = 0;
    fFragmentShader = 0;
    for (int i = 0; i < kNumUniformSlots; ++i) {
        fUniformLocations[i] = -1;
        fTimestamps[i] = 0;
    }
    fHeaderNumLines = 0;
}

GLProgram::GLProgram() : fResource(nullptr)
{
    for (auto& data : fData) {
        data.Reset();
    }
}

void GLProgram::Create(CPUResource* resource)
{
    fResource = static_cast<Program*>(resource);
}

void GLProgram::Update(CPUResource* resource)
{
    fResource = static_cast<Program*>(resource);
    for (int v = 0; v < Program::kNumVersions; ++v) {
        if (fData[v].fProgram) {
            Update(static_cast<Program::Version>(v), fData[v]);
            // The relinked program holds none of the values uploaded before:
            // forget their timestamps so that the next draws upload them again.
            for (U32& timestamp : fData[v].fTimestamps) {
                timestamp = 0;
            }
        }
    }
}

void GLProgram::Destroy()
{
    for (auto& data : fData) {
        if (data.fProgram) {
            // A shader that is still attached is only marked for deletion and goes away with its
            // program.
            glDeleteShader(data.fVertexShader);
            glDeleteShader(data.fFragmentShader);
            glDeleteProgram(data.fProgram);
        }
        data.Reset();
    }
}

void GLProgram::Bind(Program::Version version)
{
    if (version < 0 || version >= Program::kNumVersions) {
        version = Program::kMaskCount0;
    }
    VersionData& data = fData[version];
    // Building must come before glUseProgram below, because it ends with no program in use. With
    // no resource set, the name stays 0 and no program is bound.
    if (!data.fProgram && fResource) {
        Create(version, data);
    }
    glUseProgram(data.fProgram);
}

GLint GLProgram::GetUniformLocation(U32 slot, U32 version) const
{
    if (slot >= kNumUniformSlots) {
        return -1;
    }
    // A version out of range falls back to entry 0, as it does in the two timestamp methods, so
    // all three agree on the entry.
    return fData[version < Program::kNumVersions ? version : 0].fUniformLocations[slot];
}

U32 GLProgram::GetUniformTimestamp(U32 slot, U32 version) const
{
    if (slot >= kNumUniformSlots) {
        return 0;
    }
    return fData[version < Program::kNumVersions ? version : 0].fTimestamps[slot];
}

void GLProgram::SetUniformTimestamp(U32 slot, U32 version, U32 timestamp)
{
    if (slot < kNumUniformSlots) {
        fData[version < Program::kNumVersions ? version : 0].fTimestamps[slot] = timestamp;
    }
}

// The shaders stay attached for the life of the program, so a later Update can replace their
// source and relink under the same names.
void GLProgram::Create(Program::Version version, VersionData& data)
{
    data.fVertexShader = glCreateShader(GL_VERTEX_SHADER);
    data.fFragmentShader = glCreateShader(GL_FRAGMENT_SHADER);
    data.fProgram = glCreateProgram();
    glAttachShader(data.fProgram, data.fVertexShader);
    glAttachShader(data.fProgram, data.fFragmentShader);
    Update(version, data);
}

// Fills out with the five pieces of one shader in the order GL joins them: header, two defines,
// position precision, body. The pointers are borrowed from the program or from static strings, so
// nothing is to be freed. Missing text becomes an empty string, since each entry must be a valid
// string.
void GLProgram::ShaderStrings(const Program* program, U32 version, bool fragment, const char* out[5])
{
    static const char* const kHighp[2] = {
        "#define FRAGMENT_SHADER_SUPPORTS_HIGHP 0\n", "#define FRAGMENT_SHADER_SUPPORTS_HIGHP 1\n"};
    static const char* const kMaskCount[4] = {
        "#define MASK_COUNT 0\n", "#define MASK_COUNT 1\n", "#define MASK_COUNT 2\n", "#define MASK_COUNT 3\n"};

    const char* header = program->GetHeaderSource();
    out[0] = header ? header : "";
    out[1] = kHighp[CommandBuffer::GetGpuSupportsHighPrecisionFragmentShaders() ? 1 : 0];
    // Version 2 gives MASK_COUNT 2; a version outside 1 to 3 gives MASK_COUNT 0.
    out[2] = kMaskCount[(version >= 1 && version <= 3) ? version : 0];
    // Positions on a large screen need more than half precision: the vertex
    // stage, where highp always exists, computes them at full precision (the
    // fragment stage gets as many lines, so kernels start at the same line).
    out[3] = fragment ? "\n\n" : "#undef P_POSITION\n#define P_POSITION highp\n";
    const char* body;
    if (!fragment) {
        body = program->GetVertexShaderSource();
    } else if (version == Program::kWireframe) {
        // This version draws solid white and ignores the program's own fragment source.
        body = kWireframeFragment;
    } else {
        body = program->GetFragmentShaderSource();
    }
    out[4] = body ? body : "";
}

void GLProgram::UpdateShaderSource(Program* program, Program::Version version, VersionData& data)
{
    const char* strings[5];
    ShaderStrings(program, version, false, strings);
    glShaderSource(data.fVertexShader, 5, strings, nullptr);
    // Counts the lines of the four pieces ahead of the body. The vertex strings serve for both
    // stages, as the fourth piece has two lines in either. The count is used only in verbose
    // messages.
    if (program->IsCompilerVerbose()) {
        data.fHeaderNumLines = 0;
        for (int i = 0; i < 4; ++i) {
            data.fHeaderNumLines += Program::CountLines(strings[i]);
        }
    }
    ShaderStrings(program, version, true, strings);
    glShaderSource(data.fFragmentShader, 5, strings, nullptr);
}

static void ReportCompile(GLuint shader, bool verbose, const char* kind, U32 kernelStart)
{
    GLint status = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status) {
        return;
    }
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    // The extra zeroed byte keeps the log a valid string even when its length is 0.
    char* log = static_cast<char*>(calloc(size_t(length > 0 ? length : 0) + 1, 1));
    if (length > 0) {
        glGetShaderInfoLog(shader, length, nullptr, log);
    }
    if (verbose) {
        RendererPrintf("ERROR: An error occurred in the %s kernel.\n", kind);
        RendererPrintf("%s", log);
        RendererPrintf("\tNOTE: Kernel starts at line number (%d), so subtract that from the line numbers above.\n",
            int(kernelStart));
    }
    free(log);
}

void GLProgram::Update(Program::Version version, VersionData& data)
{
    Program* program = fResource;
    GLuint name = data.fProgram;
    // Attribute locations take effect at the next link, so they are set before glLinkProgram. The
    // numbers match the pointers set in GLGeometry.
    glBindAttribLocation(name, 0, "a_Position");
    glBindAttribLocation(name, 1, "a_TexCoord");
    glBindAttribLocation(name, 2, "a_ColorScale");
    glBindAttribLocation(name, 3, "a_UserData");

    UpdateShaderSource(program, version, data);

    bool verbose = program->IsCompilerVerbose();
    glCompileShader(data.fVertexShader);
    ReportCompile(data.fVertexShader, verbose, "vertex", data.fHeaderNumLines + program->GetVertexShellNumLines());
    glCompileShader(data.fFragmentShader);
    ReportCompile(
        data.fFragmentShader, verbose, "fragment", data.fHeaderNumLines + program->GetFragmentShellNumLines());

    glLinkProgram(name);
    GLint linked = GL_FALSE;
    glGetProgramiv(name, GL_LINK_STATUS, &linked);
    if (!linked) {
        if (verbose) {
            GLint length = 0;
            glGetProgramiv(name, GL_INFO_LOG_LENGTH, &length);
            char* log = static_cast<char*>(calloc(size_t(length > 0 ? length : 0) + 1, 1));
            if (length > 0) {
                glGetProgramInfoLog(name, length, nullptr, log);
            }
            RendererPrintf("%s", log);
            free(log);
        } else {
            RendererPrintf("ERROR: A shader failed to compile. To see errors, add the following to the top of "
                           "your main.lua:\n\tdisplay.setDefault( 'isShaderCompilerVerbose', true )\n");
        }
    }

    // Linking may move uniforms, so the locations are read again each time. A uniform the shaders
    // do not use gets -1.
    for (int slot = 0; slot < kNumUniformSlots; ++slot) {
        data.fUniformLocations[slot] = glGetUniformLocation(name, kUniformNames[slot]);
    }

    // glUniform1i writes to the program in use, so this one must be current first.
    glUseProgram(name);
    static const char* const kSamplers[] = {
        "u_FillSampler0", "u_FillSampler1", "u_MaskSampler0", "u_MaskSampler1", "u_MaskSampler2"};
    for (int i = 0; i < 5; ++i) {
        GLint location = glGetUniformLocation(name, kSamplers[i]);
        if (location >= 0) {
            // Sampler i reads texture unit i, so u_MaskSampler0 reads unit 2. The program keeps
            // these values until it is relinked, so draws need not set them.
            glUniform1i(location, i);
        }
    }
    // Leaves no program current, so a Bind must follow before drawing.
    glUseProgram(0);
}

} // namespace Vex
