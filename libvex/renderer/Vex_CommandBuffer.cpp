/*
 * Holds the growable byte store behind a command buffer and answers questions about the GL
 * implementation. Append adds raw bytes at the end, enlarging the block when needed. The static
 * queries claim the GL context before calling GL, and the numeric limits and precision answer are
 * cached for the whole process.
 */
#include "Vex_CommandBuffer.h"

#include "Vex_GL.h"
#include "Vex_RenderWorker.h"

#include <cstdlib>

namespace Vex {

CommandBuffer::CommandBuffer(Vex_Allocator* allocator)
    : fAllocator(allocator), fBuffer(nullptr), fOffset(nullptr), fNumCommands(0), fBytesAllocated(0), fBytesUsed(0),
      fNeedsMainThread(false)
{
}

CommandBuffer::~CommandBuffer()
{
    free(fBuffer);
}

void CommandBuffer::Append(const void* data, U32 size)
{
    if (fBytesUsed + size > fBytesAllocated) {
        // Doubles the bytes in use, or takes the exact need if that is larger: a first append of
        // 10 bytes allocates 10, and 3 more then allocate 20.
        U32 grown = fBytesUsed ? 2 * fBytesUsed : 4;
        if (grown < fBytesUsed + size) {
            grown = fBytesUsed + size;
        }
        U8* buffer = static_cast<U8*>(malloc(grown));
        if (fBytesUsed) {
            memcpy(buffer, fBuffer, fBytesUsed);
        }
        // The old block goes away here, so pointers into it, including data, must not be used
        // across a growth.
        free(fBuffer);
        fBuffer = buffer;
        fBytesAllocated = grown;
    }
    memcpy(fBuffer + fBytesUsed, data, size);
    fBytesUsed += size;
}

S32 CommandBuffer::GetMaxTextureSize()
{
    static S32 sMaxTextureSize = 0;
    if (sMaxTextureSize == 0) {
        RenderWorker::ClaimContext();
        GLint value = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
        // The 1024 fallback is cached too, so a failed query is not repeated.
        sMaxTextureSize = value > 0 ? value : 1024;
    }
    return sMaxTextureSize;
}

S32 CommandBuffer::GetMaxVertexTextureUnits()
{
    // Starts at -1 so that an answer of 0 also counts as cached.
    static S32 sUnits = -1;
    if (sUnits < 0) {
        RenderWorker::ClaimContext();
        GLint value = 0;
        glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &value);
        sUnits = value;
    }
    return sUnits;
}

const char* CommandBuffer::GetGlString(const char* name)
{
    static const struct {
        const char* name;
        GLenum value;
    } kNames[] = {
        {"GL_VENDOR", GL_VENDOR},
        {"GL_RENDERER", GL_RENDERER},
        {"GL_VERSION", GL_VERSION},
        {"GL_SHADING_LANGUAGE_VERSION", GL_SHADING_LANGUAGE_VERSION},
        {"GL_EXTENSIONS", GL_EXTENSIONS},
    };
    // A null or unlisted name gives an empty string without claiming the context.
    if (name) {
        for (const auto& entry : kNames) {
            if (0 == strcmp(name, entry.name)) {
                RenderWorker::ClaimContext();
                const char* result = reinterpret_cast<const char*>(glGetString(entry.value));
                return result ? result : "";
            }
        }
    }
    return "";
}

bool CommandBuffer::GetGpuSupportsHighPrecisionFragmentShaders()
{
    static bool sQueried = false;
    static bool sSupported = false;
    if (!sQueried) {
        RenderWorker::ClaimContext();
        GLint range[2] = {0, 0};
        GLint precision = 0;
        glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_LOW_FLOAT, range, &precision);
        glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_MEDIUM_FLOAT, range, &precision);
        glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        // The high-precision query ran last, so its values are tested; GL reports zeros for an
        // unsupported format.
        sSupported = range[0] != 0 || range[1] != 0 || precision != 0;
        sQueried = true;
    }
    return sSupported;
}

} // namespace Vex
