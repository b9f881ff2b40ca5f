// The CPU-side shader program of one effect (header, vertex and fragment
// sources) and the precision header of the shader language.
#pragma once

#include "Vex_CPUResource.h"

#include <cstddef>

namespace Vex {

class ShaderResource;

class Program : public CPUResource {
public:
    typedef enum _Version {
        kMaskCount0 = 0,
        kMaskCount1,
        kMaskCount2,
        kMaskCount3,
        kWireframe,

        kNumVersions
    } Version;

    typedef enum _Language {
        kOpenGLES = 0,
        kGLSL,

        kNumLanguages
    } Language;

    // Number of newline characters (0 for null).
    static U32 CountLines(const char* text);
    // Writes the header of the language into one static 256-byte buffer (each
    // call overwrites the previous result) and returns it.
    static const char* HeaderForLanguage(Language language, const struct ProgramHeader& header);

    explicit Program(Vex_Allocator* allocator);
    ~Program() override;

    ResourceType GetType() const override { return kProgram; }
    void Allocate() override {}
    void Deallocate() override;

    // Copy the given text; null leaves the current one.
    void SetVertexShaderSource(const char* source);
    void SetFragmentShaderSource(const char* source);
    void SetHeaderSource(const char* source);
    const char* GetVertexShaderSource() const { return fVertexShaderSource; }
    const char* GetFragmentShaderSource() const { return fFragmentShaderSource; }
    const char* GetHeaderSource() const { return fHeaderSource; }

    U32 GetVertexShellNumLines() const { return fVertexShellNumLines; }
    void SetVertexShellNumLines(U32 n) { fVertexShellNumLines = n; }
    U32 GetFragmentShellNumLines() const { return fFragmentShellNumLines; }
    void SetFragmentShellNumLines(U32 n) { fFragmentShellNumLines = n; }

    ShaderResource* GetShaderResource() const { return fShaderResource; }
    void SetShaderResource(ShaderResource* resource) { fShaderResource = resource; }

    bool IsCompilerVerbose() const { return fCompilerVerbose; }
    void SetCompilerVerbose(bool value) { fCompilerVerbose = value; }
    // The vertices the program's quads are batched as: full ones; compact
    // ones (CompactVertex: it reads only a_Position, a_TexCoord.xy and
    // a_ColorScale); or frame ones (FrameVertex: a_UserData too, taken as it
    // is when it holds whole numbers below 65536).
    enum VertexFormat : U8 { kFullVertices, kCompactVertices, kFrameVertices };
    VertexFormat GetVertexFormat() const { return fVertexFormat; }
    void SetVertexFormat(VertexFormat format) { fVertexFormat = format; }
    bool ReadsCompactVertices() const { return fVertexFormat == kCompactVertices; }
    void SetReadsCompactVertices(bool value) { fVertexFormat = value ? kCompactVertices : kFullVertices; }

private:
    static void Replace(char*& field, const char* source);

    char* fVertexShaderSource;
    char* fFragmentShaderSource;
    char* fHeaderSource;
    U32 fVertexShellNumLines;
    U32 fFragmentShellNumLines;
    ShaderResource* fShaderResource;
    bool fCompilerVerbose;
    VertexFormat fVertexFormat;
};

struct ProgramHeader {
    typedef enum _Precision {
        kLowp = 0,
        kMediump,
        kHighp,

        kNumPrecisions
    } Precision;

    typedef enum _Type {
        kDefault = 0,
        kRandom,
        kPosition,
        kNormal,
        kUV,
        kColor,

        kNumTypes
    } Type;

    static int TypeForString(const char* name);
    static int PrecisionForString(const char* name);
    static const char* StringForPrecision(int precision);

    ProgramHeader();

    void SetPrecision(int type, int precision);
    void SetPrecision(int precision);
    int GetPrecision(int type) const { return (type >= 0 && type < kNumTypes) ? fPrecisions[type] : -1; }

    // Writes the header text, truncated to size bytes (always terminated).
    void CopyHeaderSource(Program::Language language, char* buffer, size_t size) const;

    U8 fPrecisions[kNumTypes];
};

} // namespace Vex
