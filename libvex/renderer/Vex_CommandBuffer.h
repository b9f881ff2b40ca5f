// The renderer's recorded list of GPU commands: appended to while a frame is
// recorded, executed in one pass after Swap and emptied.
#pragma once

#include "Vex_Allocator.h"
#include "Vex_Geometry.h"
#include "Vex_Program.h"
#include "Vex_RenderTypes.h"

#include <cstring>

namespace Vex {

class FrameBufferObject;
class Texture;
class Uniform;

class CommandBuffer {
public:
    typedef enum _QueryableParams {
        kMaxTextureSize = 0,

        kNumQueryableParams
    } QueryableParams;

    // Static queries (cached after the first call; need a current GL context).
    static S32 GetMaxTextureSize();
    static const char* GetGlString(const char* name);
    static bool GetGpuSupportsHighPrecisionFragmentShaders();
    static S32 GetMaxVertexTextureUnits();

    explicit CommandBuffer(Vex_Allocator* allocator);
    virtual ~CommandBuffer();

    CommandBuffer(const CommandBuffer&) = delete;
    CommandBuffer& operator=(const CommandBuffer&) = delete;

    virtual void Initialize() = 0;
    virtual void Denitialize() = 0;
    virtual void ClearUserUniforms() = 0;
    virtual void BindFrameBufferObject(FrameBufferObject* fbo) = 0;
    virtual void BindGeometry(Geometry* geometry) = 0;
    virtual void BindTexture(Texture* texture, U32 unit) = 0;
    virtual void BindUniform(Uniform* uniform, U32 slot) = 0;
    virtual void BindProgram(Program* program, Program::Version version) = 0;
    virtual void SetBlendEnabled(bool enabled) = 0;
    virtual void SetBlendFunction(const BlendMode& mode) = 0;
    virtual void SetBlendEquation(RenderTypes::BlendEquation equation) = 0;
    virtual void SetViewport(S32 x, S32 y, S32 width, S32 height) = 0;
    virtual void SetScissorEnabled(bool enabled) = 0;
    virtual void SetScissorRegion(S32 x, S32 y, S32 width, S32 height) = 0;
    virtual void SetMultisampleEnabled(bool enabled) = 0;
    virtual void Clear(float r, float g, float b, float a) = 0;
    virtual void Draw(U32 offset, U32 count, Geometry::Mode mode) = 0;
    virtual void DrawIndexed(U32 offset, U32 count, Geometry::Mode mode) = 0;
    // Draws vertices [offset, offset + count) of the bound batch geometry (kept
    // in client memory, below 65536 vertices) as a triangle list.
    virtual void DrawTriangleBatch(U32 offset, U32 count) { Draw(offset, count, Geometry::kTriangles); }
    // Draws vertices [offset, offset + count) of the bound batch geometry as
    // quads of four vertices, each the strip (0, 1, 2), (2, 1, 3); offset and
    // count are multiples of four, offset + count at most 65536.
    virtual void DrawQuadBatch(U32 offset, U32 count) = 0;
    // Quads of compact vertices (CompactVertex) of the bound geometry, the
    // first at byteOffset in its vertex data.
    virtual void DrawCompactQuadBatch(U32 byteOffset, U32 count) = 0;
    // The same for frame vertices (FrameVertex).
    virtual void DrawFrameQuadBatch(U32 byteOffset, U32 count) = 0;
    // Quads of four compact vertices each of the bound geometry, the first at
    // byteOffset, each the triangles (0, 1, 2), (0, 3, 1); count (a multiple
    // of four) is not bounded by 16-bit indices.
    virtual void DrawCompactQuadList(U32 byteOffset, U32 count) = 0;
    virtual S32 GetCachedParam(S32 param) = 0;
    // Runs the recorded stream, then empties it. Returns the GPU time (0).
    virtual float Execute(bool measureGPU) = 0;
    virtual void InitializeFBO() = 0;
    virtual void InitializeCachedParams() = 0;
    virtual void CacheQueryParam(S32 param) = 0;

    U32 GetNumRecords() const { return fNumCommands; }
    // The stream recorded so far needs the main thread to run (it builds a
    // shader or takes a camera frame); cleared when it is executed.
    bool NeedsMainThread() const { return fNeedsMainThread; }
    U32 GetBytesUsed() const { return fBytesUsed; }
    U32 GetBytesAllocated() const { return fBytesAllocated; }
    const U8* GetBuffer() const { return fBuffer; }

protected:
    // Appends the bytes of value (the stream is packed: no alignment).
    template <typename T>
    void Write(const T& value)
    {
        Append(&value, sizeof(T));
    }
    void Append(const void* data, U32 size);

    // Reads the next value at the read position and advances it.
    template <typename T>
    T Read()
    {
        T value;
        memcpy(&value, fOffset, sizeof(T));
        fOffset += sizeof(T);
        return value;
    }

    Vex_Allocator* fAllocator;
    U8* fBuffer;
    const U8* fOffset;
    U32 fNumCommands;
    U32 fBytesAllocated;
    U32 fBytesUsed;
    bool fNeedsMainThread;
};

} // namespace Vex
