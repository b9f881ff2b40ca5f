/*
 * Keeps a program's shader sources as heap copies and generates the precision header placed before
 * them. ProgramHeader stores one precision for each P_ type and writes them out as macro
 * definitions. HeaderForLanguage formats that text into a shared buffer, from which
 * SetHeaderSource makes the program's own copy.
 */
#include "Vex_Program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Vex {

// Counts newline characters, so an unterminated last line is left out: "a\nb" gives 1. Null gives
// 0.
U32 Program::CountLines(const char* text)
{
    U32 n = 0;
    if (text) {
        for (const char* p = text; *p; ++p) {
            if (*p == '\n') {
                ++n;
            }
        }
    }
    return n;
}

// The result lasts until the next call, since all callers share one buffer; copy it before calling
// again, and do not call from two threads at once. Both header forms fit in well under 256
// characters.
const char* Program::HeaderForLanguage(Language language, const ProgramHeader& header)
{
    static char sBuffer[256];
    header.CopyHeaderSource(language, sBuffer, sizeof(sBuffer));
    return sBuffer;
}

Program::Program(Vex_Allocator* allocator)
    : CPUResource(allocator),
      fVertexShaderSource(nullptr),
      fFragmentShaderSource(nullptr),
      fHeaderSource(nullptr),
      fVertexShellNumLines(0),
      fFragmentShellNumLines(0),
      fShaderResource(nullptr),
      fCompilerVerbose(false),
      fVertexFormat(kFullVertices)
{
}

Program::~Program()
{
    Deallocate();
}

void Program::Deallocate()
{
    free(fVertexShaderSource);
    fVertexShaderSource = nullptr;
    free(fFragmentShaderSource);
    fFragmentShaderSource = nullptr;
    free(fHeaderSource);
    fHeaderSource = nullptr;
}

// A null source keeps the current text instead of clearing it. Copying before freeing means source
// may even be the field's own text.
void Program::Replace(char*& field, const char* source)
{
    if (!source) {
        return;
    }
    char* copy = strdup(source);
    free(field);
    field = copy;
}

void Program::SetVertexShaderSource(const char* source)
{
    Replace(fVertexShaderSource, source);
}

void Program::SetFragmentShaderSource(const char* source)
{
    Replace(fFragmentShaderSource, source);
}

void Program::SetHeaderSource(const char* source)
{
    Replace(fHeaderSource, source);
}

// ----------------------------------------------------------------------------

static const char* const kTypeNames[] = {"P_DEFAULT", "P_RANDOM", "P_POSITION", "P_NORMAL", "P_UV", "P_COLOR"};
// Indexed by the precision values themselves, so the order here must match the enumerators.
static const char* const kPrecisionNames[] = {"lowp", "mediump", "highp"};

// The match is exact and case-sensitive. The -1 for null or unknown names can go straight to
// SetPrecision, which ignores it.
int ProgramHeader::TypeForString(const char* name)
{
    if (name) {
        for (int i = 0; i < kNumTypes; ++i) {
            if (0 == strcmp(name, kTypeNames[i])) {
                return i;
            }
        }
    }
    return -1;
}

int ProgramHeader::PrecisionForString(const char* name)
{
    if (name) {
        for (int i = 0; i < kNumPrecisions; ++i) {
            if (0 == strcmp(name, kPrecisionNames[i])) {
                return i;
            }
        }
    }
    return -1;
}

const char* ProgramHeader::StringForPrecision(int precision)
{
    return (precision >= 0 && precision < kNumPrecisions) ? kPrecisionNames[precision] : nullptr;
}

// Values follow the order of kTypeNames: default and random are highp, position, normal and UV
// mediump, and colour lowp.
ProgramHeader::ProgramHeader()
    : fPrecisions{kHighp, kHighp, kMediump, kMediump, kMediump, kLowp}
{
}

// Out-of-range arguments are dropped, because CopyHeaderSource indexes kPrecisionNames with the
// stored values unchecked.
void ProgramHeader::SetPrecision(int type, int precision)
{
    if (type >= 0 && type < kNumTypes && precision >= 0 && precision < kNumPrecisions) {
        fPrecisions[type] = U8(precision);
    }
}

void ProgramHeader::SetPrecision(int precision)
{
    if (precision >= 0 && precision < kNumPrecisions) {
        for (int i = 0; i < kNumTypes; ++i) {
            fPrecisions[i] = U8(precision);
        }
    }
}

// Desktop GLSL 1.10 has no precision qualifiers, so that branch defines the qualifiers and the P_
// names as nothing and ignores the stored precisions. Other languages get each P_ name mapped to
// its qualifier, P_COLOR to lowp by default. Text too long for the buffer is cut.
void ProgramHeader::CopyHeaderSource(Program::Language language, char* buffer, size_t size) const
{
    if (!buffer || size == 0) {
        return;
    }
    if (language == Program::kGLSL) {
        static const char kDesktop[] =
            "#version 110\n\n#define lowp\n#define mediump\n#define highp\n\n"
            "#define P_DEFAULT\n#define P_RANDOM\n#define P_POSITION\n#define P_NORMAL\n"
            "#define P_UV\n#define P_COLOR\n\n";
        strncpy(buffer, kDesktop, size);
        // strncpy adds no terminator when the text fills the buffer, so the last byte is set by
        // hand; snprintf below terminates by itself.
        buffer[size - 1] = '\0';
        return;
    }
    snprintf(buffer, size,
        "\n#define P_DEFAULT\t%s\n#define P_RANDOM\t%s\n#define P_POSITION\t%s\n#define P_NORMAL\t%s\n"
        "#define P_UV\t\t%s\n#define P_COLOR\t%s\n\n",
        kPrecisionNames[fPrecisions[kDefault]], kPrecisionNames[fPrecisions[kRandom]],
        kPrecisionNames[fPrecisions[kPosition]], kPrecisionNames[fPrecisions[kNormal]],
        kPrecisionNames[fPrecisions[kUV]], kPrecisionNames[fPrecisions[kColor]]);
}

} // namespace Vex
