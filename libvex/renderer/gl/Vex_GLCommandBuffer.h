// OpenGL ES 2.0 command buffer: a packed byte stream of records (a u32 opcode
// and its arguments) and the per-program uniform bookkeeping.
#pragma once

#include "Vex_CommandBuffer.h"
#include "Vex_GL.h"

namespace Vex {

class GLGeometry;

class GLProgram;
class GPUResource;
struct TimeTransform;

class GLCommandBuffer : public CommandBuffer {
public:
    enum { kNumUniformSlots = 12 };

    // Record opcodes of the stream.
    enum Opcode : U32 {
        kCommandBindFrameBufferObject = 0,
        kCommandUnBindFrameBufferObject,
        kCommandBindGeometry,
        kCommandBindTexture,
        kCommandBindProgram,
        kCommandApplyUniformScalar,      // 5 .. 10: location known when recorded
        kCommandApplyUniformVec2,
        kCommandApplyUniformVec3,
        kCommandApplyUniformVec4,
        kCommandApplyUniformMat3,
        kCommandApplyUniformMat4,
        kCommandApplyUniformFromPointerScalar, // 11 .. 16: location looked up at execution
        kCommandApplyUniformFromPointerVec2,
        kCommandApplyUniformFromPointerVec3,
        kCommandApplyUniformFromPointerVec4,
        kCommandApplyUniformFromPointerMat3,
        kCommandApplyUniformFromPointerMat4,
        kCommandEnableBlend,
        kCommandDisableBlend,
        kCommandSetBlendFunction,
        kCommandSetBlendEquation,
        kCommandSetViewport,
        kCommandEnableScissor,
        kCommandDisableScissor,
        kCommandSetScissorRegion,
        kCommandEnableMultisample,
        kCommandDisableMultisample,
        kCommandClear,
        kCommandDraw,
        kCommandDrawIndexed,
        kCommandDrawTriangleBatch,
        kCommandDrawQuadBatch,
        kCommandDrawCompactQuadBatch,
        kCommandDrawCompactQuadList,
        kCommandDrawFrameQuadBatch,

        kNumCommands
    };

    struct UniformUpdate {
        Uniform* uniform;
        U32 timestamp;
    };

    explicit GLCommandBuffer(Vex_Allocator* allocator);
    ~GLCommandBuffer() override;

    void Initialize() override;
    void Denitialize() override {}
    void ClearUserUniforms() override;
    void BindFrameBufferObject(FrameBufferObject* fbo) override;
    void BindGeometry(Geometry* geometry) override;
    void BindTexture(Texture* texture, U32 unit) override;
    void BindUniform(Uniform* uniform, U32 slot) override;
    void BindProgram(Program* program, Program::Version version) override;
    void SetBlendEnabled(bool enabled) override;
    void SetBlendFunction(const BlendMode& mode) override;
    void SetBlendEquation(RenderTypes::BlendEquation equation) override;
    void SetViewport(S32 x, S32 y, S32 width, S32 height) override;
    void SetScissorEnabled(bool enabled) override;
    void SetScissorRegion(S32 x, S32 y, S32 width, S32 height) override;
    void SetMultisampleEnabled(bool enabled) override;
    void Clear(float r, float g, float b, float a) override;
    void Draw(U32 offset, U32 count, Geometry::Mode mode) override;
    void DrawIndexed(U32 offset, U32 count, Geometry::Mode mode) override;
    void DrawTriangleBatch(U32 offset, U32 count) override;
    void DrawQuadBatch(U32 offset, U32 count) override;
    void DrawCompactQuadBatch(U32 byteOffset, U32 count) override;
    void DrawCompactQuadList(U32 byteOffset, U32 count) override;
    void DrawFrameQuadBatch(U32 byteOffset, U32 count) override;
    S32 GetCachedParam(S32 param) override;
    float Execute(bool measureGPU) override;
    void InitializeFBO() override;
    void InitializeCachedParams() override;
    void CacheQueryParam(S32 param) override;

    // The opcodes of the recorded stream, in order, and optionally the byte
    // offset of each record (for inspection).
    void GetOpcodes(Array<U32>& out, Array<U32>* offsets = nullptr) const;
    const UniformUpdate& GetUniformSlot(U32 slot) const { return fUniformUpdates[slot < kNumUniformSlots ? slot : 0]; }
    GLuint GetDefaultFrameBuffer() const { return fDefaultFBO; }

    // Value of the process-wide uniform timestamp counter.
    static U32 GetTimestampCounter();

    // Vertices drawn between flushes on a software rasteriser (0: never flush
    // inside a frame); set by Initialize from the GL renderer string.
    enum { kSoftwareFlushVertices = 16384 };
    // Flushed pieces a software rasteriser may hold at once (where the
    // context has fences): each holds its binned triangles until it is
    // rasterised, so issuing waits for the piece this many flushes back.
    enum { kPiecesInFlight = 2 };
    void SetFlushInterval(U32 vertices) { fFlushInterval = vertices; }
    U32 GetFlushInterval() const { return fFlushInterval; }

private:
    void ApplyUniforms(GPUResource* programObject);
    void ApplyUniform(GLProgram* program, U32 slot);
    void WriteUniform(const Uniform* uniform);
    // Records a batch draw (uniforms first): opcode, first vertex or byte, count.
    void WriteBatchDraw(U32 opcode, U32 offset, U32 count);
    // Records a command whose arguments are a rectangle (viewport, scissor region).
    void WriteRegionCommand(U32 command, S32 x, S32 y, S32 width, S32 height);
    // Bytes of the arguments of a record, read from the stream at p.
    static U32 ArgumentSize(U32 opcode);

    // Indices 0 to 65535 in a buffer of this context: batches draw through it,
    // so the rasteriser fetches and clips them in bounded pieces.
    void DrawThroughIdentityIndices(U32 first, U32 count);
    // Indices naming the two triangles (0,1,2 and 2,1,3) of each run of four
    // vertices, for batched quads stored as four vertices each.
    void DrawThroughQuadIndices(U32 first, U32 count);
    // Compact quads from byteOffset of the executed geometry: through the quad
    // indices (a run below 65536 vertices), or through the quad-list indices
    // in pieces, the attribute pointers moved to each piece. Frame vertices
    // (a run of quads) feed a_UserData too.
    void DrawCompactQuads(U32 byteOffset, U32 count, bool quadList, bool frame = false);
    // The index patterns of the static index buffers.
    enum IndexPattern { kIdentityPattern, kQuadPattern, kQuadListPattern };
    // Binds the static index buffer of this context (made on first use).
    void BindStaticIndices(GLuint& buffer, IndexPattern pattern);
    // Counts drawn vertices and flushes once the interval is reached, so a
    // software rasteriser's threads start on the frame's first pieces while
    // later ones are still shaded and binned.
    void Drawn(U32 vertices);
    // Ends a piece: a flush, and a fence waited for kPiecesInFlight pieces later.
    void FlushPiece();
    // Forgets the pieces' fences (at the end of a frame: presenting waits for them).
    void ReleasePieceFences();
    // Vertices of the next piece of a draw of whole primitives of unit
    // vertices each: what fits before the next flush (all of it without one).
    U32 NextPiece(U32 count, U32 unit) const;

    UniformUpdate fUniformUpdates[kNumUniformSlots];
    U32 fRecordVersion;
    U32 fExecuteVersion;
    Program* fCurrentProgram;
    GLuint fDefaultFBO;
    GLuint fIdentityIndices;
    GLuint fQuadIndices;
    GLuint fQuadListIndices;
    U32 fFlushInterval;
    U32 fDrawnSinceFlush;
    GLsync fPieceFences[kPiecesInFlight];
    U32 fNextPieceFence;
    // The geometry the last executed bind named.
    GLGeometry* fExecutedGeometry;
    float fGPUTime;
    TimeTransform* fTimeTransform;
    S32 fCachedQuery[kNumQueryableParams];
};

} // namespace Vex
