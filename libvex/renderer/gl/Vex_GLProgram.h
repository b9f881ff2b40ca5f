// OpenGL ES back-end object of a Program: one GL program per version (mask
// counts 0-3 and wireframe), each compiled at its first bind.
#pragma once

#include "Vex_CPUResource.h"
#include "Vex_GL.h"
#include "Vex_Program.h"

namespace Vex {

class GLProgram : public GPUResource {
public:
    enum { kNumUniformSlots = 12 };

    struct VersionData {
        GLuint fProgram;
        GLuint fVertexShader;
        GLuint fFragmentShader;
        GLint fUniformLocations[kNumUniformSlots];
        U32 fTimestamps[kNumUniformSlots];
        U32 fHeaderNumLines;

        void Reset();
    };

    GLProgram();

    void Create(CPUResource* resource) override;
    void Update(CPUResource* resource) override;
    void Destroy() override;
    void Bind(Program::Version version);

    // A version outside 0-4 reads as version 0.
    GLint GetUniformLocation(U32 slot, U32 version) const;
    U32 GetUniformTimestamp(U32 slot, U32 version) const;
    void SetUniformTimestamp(U32 slot, U32 version, U32 timestamp);
    bool IsBuilt(U32 version) const { return version < Program::kNumVersions && fData[version].fProgram != 0; }
    GLuint GetName(U32 version) const { return version < Program::kNumVersions ? fData[version].fProgram : 0; }
    U32 GetHeaderNumLines(U32 version) const { return version < Program::kNumVersions ? fData[version].fHeaderNumLines : 0; }

    // The five source strings that make a version's shader (for inspection).
    static void ShaderStrings(const Program* program, U32 version, bool fragment, const char* out[5]);

private:
    void Create(Program::Version version, VersionData& data);
    void Update(Program::Version version, VersionData& data);
    void UpdateShaderSource(Program* program, Program::Version version, VersionData& data);

    VersionData fData[Program::kNumVersions];
    Program* fResource;
};

} // namespace Vex
