// The front end through which the display model draws: draw requests become
// commands recorded into a command buffer (consecutive triangle strips that
// share all state merge into one draw from a pooled vertex buffer); Swap gives
// resources their back-end objects and exchanges the buffers; Render executes
// the recorded stream. No GL call happens while a frame is recorded.
//
// A frame:
//     renderer.BeginFrame(totalTime, deltaTime, xContentScale, yContentScale);
//     renderer.SetFrameBufferObject(nullptr);     // the screen
//     renderer.SetViewport(0, 0, width, height);
//     renderer.SetFrustum(view, projection);
//     renderer.Clear(r, g, b, a);
//     renderer.Insert(&renderData);  ...         // PushMask/PopMask around masked draws
//     renderer.EndFrame();
//     renderer.Swap();                             // GL context current from here on
//     renderer.Render();
//     surface->Flush();
//
// With a render worker (StartWorker), RenderOnWorker replaces the last two
// steps: the worker executes the stream and presents it while the caller
// records the next frame. Swap, Render and everything that needs the GL context
// claim it back first (see RenderWorker).
#pragma once

#include "Vex_Allocator.h"
#include "Vex_Array.h"
#include "Vex_Geometry.h"
#include "Vex_Program.h"
#include "Vex_RenderTypes.h"
#include "Vex_RenderWorker.h"

namespace Vex {

class CommandBuffer;
class CPUResource;
class FrameBufferObject;
class GPUResource;
class MCPUResourceObserver;
class Texture;
class Uniform;

// One draw. The renderer never owns what it points to.
struct RenderData {
    RenderData();

    void Log(const char* label) const;

    Geometry* fGeometry;
    Program* fProgram;
    Texture* fFillTexture0;
    Texture* fFillTexture1;
    Texture* fMaskTexture;
    Uniform* fMaskUniform;
    Uniform* fUserUniform0;
    Uniform* fUserUniform1;
    Uniform* fUserUniform2;
    Uniform* fUserUniform3;
    BlendMode fBlendMode;
    RenderTypes::BlendEquation fBlendEquation;
};

class Renderer {
public:
    // The most masks that apply at once (program versions 1-3).
    enum { kMaxMaskCount = 3 };
    // The largest batch geometry taken for demand (2.9 MB of vertices): a
    // batch draw names its vertices with 16-bit indices.
    enum : U32 { kMaxBatchVertices = 1u << 16 };

    struct Statistics {
        Statistics();
        void Log() const;

        float fResourceCreateTime;
        float fResourceUpdateTime;
        float fResourceDestroyTime;
        float fPreparationTime;
        float fRenderTimeCPU;
        float fRenderTimeGPU;
        U32 fDrawCallCount;
        U32 fTriangleCount;
        U32 fLineCount;
        U32 fGeometryBindCount;
        U32 fProgramBindCount;
        U32 fTextureBindCount;
        U32 fUniformBindCount;
    };

    explicit Renderer(Vex_Allocator* allocator);
    virtual ~Renderer();

    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Needs the GL context.
    virtual void Initialize();
    virtual void BeginFrame(float totalTime, float deltaTime, float xContentScale, float yContentScale);
    virtual void EndFrame();
    virtual GPUResource* Create(const CPUResource* resource) = 0;

    // Runs the create, update and destroy queues, then exchanges the buffers.
    void Swap();
    // Executes the recorded stream.
    void Render();

    // From now on frames may run on a worker thread that takes the GL context
    // from context. The context must be current on the calling thread.
    void StartWorker(const RenderWorker::Context& context);
    bool HasWorker() const { return fWorker != nullptr; }
    // True when the stream Swap made the front one can run on the worker:
    // there is one, and the stream needs nothing of the main thread's (shader
    // versions not built yet, camera textures taking their frames).
    bool CanRenderOnWorker() const;
    // Executes the front stream on the worker and presents it there, and
    // returns at once (when CanRenderOnWorker; otherwise it renders here and
    // presents nothing).
    void RenderOnWorker();
    // Waits for the frame on the worker, if any, and makes the GL context
    // current on the calling thread again.
    void ClaimContext();

    void Insert(const RenderData* data);
    // Inserts a four-vertex strip whose stage-space positions are not in its
    // geometry: positions (object space) go through srcToDst straight into
    // the batch, the rest of each vertex comes from the geometry. Only when
    // it joins the run of quads of its own state; false (nothing done)
    // otherwise.
    bool InsertMovedQuad(const RenderData* data, const Matrix& srcToDst, const Vertex2* positions);
    // The same for a quad whose geometry holds no vertices: quad (four
    // stage-space vertices in strip order) goes into the batch as it is.
    bool InsertQuad(const RenderData* data, const Geometry::Vertex* quad);

    void QueueCreate(CPUResource* resource);
    void QueueUpdate(CPUResource* resource);
    void QueueDestroy(GPUResource* resource);
    // Forgets a CPU resource that is being deleted (it leaves the queues).
    void Forget(CPUResource* resource);
    void DestroyQueuedGPUResources();
    // Drops every back-end object (context lost or released); they are made
    // again on next use.
    void ReleaseGPUResources();

    void SetCPUResourceObserver(MCPUResourceObserver* observer);
    MCPUResourceObserver* GetCPUResourceObserver() const { return fCPUResourceObserver; }

    void TallyTimeDependency(bool usesTime)
    {
        if (usesTime) {
            ++fTimeDependencyCount;
        }
    }
    S32 GetTimeDependencyCount() const { return fTimeDependencyCount; }

    void SetFrustum(const float* viewMatrix, const float* projMatrix);
    void GetFrustum(float* viewMatrix, float* projMatrix) const;
    void SetViewport(S32 x, S32 y, S32 width, S32 height);
    void GetViewport(S32& x, S32& y, S32& width, S32& height) const;
    void SetScissor(S32 x, S32 y, S32 width, S32 height);
    void GetScissor(S32& x, S32& y, S32& width, S32& height) const;
    void SetScissorEnabled(bool enabled);
    bool GetScissorEnabled() const { return fScissorEnabled; }
    void SetMultisampleEnabled(bool enabled);
    bool GetMultisampleEnabled() const { return fMultisampleEnabled; }
    void Clear(float r, float g, float b, float a);
    void SetFrameBufferObject(FrameBufferObject* fbo);
    FrameBufferObject* GetFrameBufferObject() const { return fFrameBufferObject; }
    void BindTexture(Texture* texture, U32 unit);
    void BindUniform(Uniform* uniform, U32 slot);

    void PushMask(Texture* maskTexture, Uniform* maskMatrix);
    void PopMask();
    void PushMaskCount();
    void PopMaskCount();
    U32 GetMaskCount() const { return fMaskCount[fMaskCountIndex]; }

    void SetWireframeEnabled(bool enabled) { fWireframeEnabled = enabled; }
    bool GetWireframeEnabled() const { return fWireframeEnabled; }
    void SetStatisticsEnabled(bool enabled) { fStatisticsEnabled = enabled; }
    bool GetStatisticsEnabled() const { return fStatisticsEnabled; }
    const Statistics& GetFrameStatistics() const { return fStatistics; }
    void SetMaximumRenderDataCount(U32 count) { fMaxRenderDataCount = count; }
    U32 GetMaximumRenderDataCount() const { return fMaxRenderDataCount; }

    static S32 GetMaxTextureSize();
    static const char* GetGlString(const char* name);
    static bool GetGpuSupportsHighPrecisionFragmentShaders();
    static S32 GetMaxVertexTextureUnits();

    // The buffer being recorded and the one Render executes (for inspection).
    CommandBuffer* GetBackCommandBuffer() const { return fBackCommandBuffer; }
    CommandBuffer* GetFrontCommandBuffer() const { return fFrontCommandBuffer; }
    GeometryPool* GetGeometryPool() const { return fGeometryPool; }
    Uniform* GetTotalTimeUniform() const { return fTotalTime; }

protected:
    Vex_Allocator* fAllocator;
    CommandBuffer* fFrontCommandBuffer;
    CommandBuffer* fBackCommandBuffer;

private:
    void CheckAndInsertDrawCommand();
    void UpdateBatch(bool keep, bool previousOnGPU, U32 vertexCount);
    void FlushBatch();
    void CopyVertexData(const Geometry* geometry, Geometry::Vertex* destination);
    // Vertices a geometry takes in the batch (four when batched as a quad).
    U32 NeededVertexCount(const Geometry* geometry, bool asQuad) const;
    bool IsBatchedQuad(const Geometry* geometry) const;
    // Whether a quad list is batched as compact quads (four vertices each).
    bool IsBatchedQuadList(const Geometry* geometry) const;
    // Batches a quad list as compact quads: appended to the run of quad lists
    // of its state when it fits, else a new run.
    void InsertQuadList(const Geometry* geometry, bool mayAppend, bool previousOnGPU);
    // Copies a geometry to the end of the batch draw being recorded.
    // Copies a geometry's vertices into the batch.
    void AppendToBatch(const Geometry* geometry, U32 needed, bool asQuad);
    // Appends four strip vertices to the run of quads, their positions
    // replaced by positions (object space) through srcToDst when given.
    void AppendQuad(const Geometry::Vertex* in, const Matrix* srcToDst, const Vertex2* positions);
    // The slot (44-byte vertex) after the run being batched.
    U32 RunEnd() const;
    // Whether one more quad fits the run of quads.
    bool QuadFits() const;
    // Whether a plain quad (no masks, no user uniforms, one fill texture)
    // joins the run of quads of its own state as it is, without the general
    // path's state comparisons.
    bool CanAppendQuadInSameState(const RenderData* data, Program::VertexFormat format) const;
    // The vertices a quad of program is batched as: the program's format,
    // but full vertices in wireframe and for a frame-format quad whose user
    // data are not all whole numbers below 65536 (quad null: not a quad).
    Program::VertexFormat QuadFormat(const Program* program, const Geometry::Vertex* quad) const;
    // Whether the run of quads being batched takes a quad of format.
    bool RunTakes(Program::VertexFormat format) const
    {
        return fBatchFormat == Program::kFullVertices || fBatchFormat == format;
    }
    // InsertMovedQuad and InsertQuad: appends in (positions through srcToDst
    // when given) when the quad joins the run of its state.
    bool JoinQuadRun(const RenderData* data, const Geometry::Vertex* in, const Matrix* srcToDst,
        const Vertex2* positions);
    // Rewrites the batch draw's quads in place as a triangle list (six
    // vertices each) so that other triangles may join it.
    void ExpandQuadRun();
    void RecordBindGeometry(Geometry* geometry);
    bool IsDirectPath(const Geometry* geometry) const;
    void WarnTooManyMasks();

    MCPUResourceObserver* fCPUResourceObserver;
    Array<CPUResource*> fCreateQueue;
    Array<CPUResource*> fUpdateQueue;
    Array<GPUResource*> fDestroyQueue;
    // Objects whose CPU resources died during the frame: destroyed once the
    // stream that may still name them has run.
    Array<GPUResource*> fPendingDestroyQueue;
    // Batch geometries of the frame being recorded; with a worker, the other
    // pool holds those of the frame the worker may be executing.
    GeometryPool* fGeometryPool;
    GeometryPool* fWorkerGeometryPool;
    RenderWorker* fWorker;
    class WorkerFrame;
    WorkerFrame* fWorkerFrame;
    Uniform* fViewProjectionMatrix;
    Uniform* fTotalTime;
    Uniform* fDeltaTime;
    Uniform* fTexelSize;
    Uniform* fContentScale;
    S32 fMaskCountIndex;
    Array<U32> fMaskCount;
    U32 fCurrentProgramMaskCount;
    bool fWireframeEnabled;
    bool fStatisticsEnabled;
    bool fWarnedMaskCount;
    Statistics fStatistics;
    U64 fStartTime;
    float fViewMatrix[16];
    float fProjMatrix[16];
    S32 fViewport[4];
    S32 fScissor[4];
    bool fScissorEnabled;
    bool fMultisampleEnabled;
    FrameBufferObject* fFrameBufferObject;
    RenderData fPrevious;
    // What each mask texture unit (2 to 4) and mask matrix slot (1 to 3) holds.
    enum { kMaskUnits = kMaxMaskCount + 2 };
    Texture* fBoundMaskTextures[kMaskUnits];
    Uniform* fBoundMaskUniforms[kMaskUnits];
    // The geometry whose back-end object the stream binds last.
    Geometry* fBoundGeometry;
    U32 fVertexOffset;
    U32 fVertexCount;
    U32 fIndexOffset;
    U32 fIndexCount;
    U32 fInsertionLimit;
    U32 fRenderDataCount;
    U32 fMaxRenderDataCount;
    U32 fCachedVertexOffset;
    U32 fCachedVertexCount;
    Geometry::Mode fPreviousPrimitiveType;
    // The batch draw being recorded holds four-vertex quads (drawn through the
    // quad indices) rather than a triangle list.
    bool fBatchQuads;
    // The vertices the run of quads is held as (compact or frame ones when its
    // program reads only what they carry): they take fewer 44-byte slots.
    Program::VertexFormat fBatchFormat;
    // The run holds quad lists as compact quads: each the four distinct
    // vertices of a quad list's six, drawn through the indices (0,1,2, 0,3,1).
    bool fBatchQuadList;
    // The vertices a run of quads started now would be held as.
    Program::VertexFormat fNextRunFormat;
    Geometry* fCurrentGeometry;
    // Vertices batched last frame and so far this frame: a new batch geometry
    // is sized for what the frame is expected to still need.
    U32 fBatchDemand;
    U32 fBatchedThisFrame;
    float fContentScaleX;
    float fContentScaleY;
    S32 fTimeDependencyCount;
};

// Matrices are float arrays in column-major order: element [column * size + row].
void Translation3x3(float tx, float ty, float* out);
void Scale3x3(float sx, float sy, float* out);
void Rotation3x3(float degrees, float* out);
void Multiply3x3(const float* a, const float* b, float* out);
void Multiply4x4(const float* a, const float* b, float* out);
void MultiplyVec3Mat3(const float* v, const float* m, float* out);
void MultiplyVec4Mat4(const float* v, const float* m, float* out);
void ClipToWindow(const float* clip, float width, float height, float* out);
void CreateViewMatrix(float eyeX, float eyeY, float eyeZ, float centerX, float centerY, float centerZ, float upX,
    float upY, float upZ, float* out);
void CreateOrthoMatrix(float left, float right, float bottom, float top, float zNear, float zFar, float* out);
void CreatePerspectiveMatrix(float fovy, float aspect, float zNear, float zFar, float* out);

} // namespace Vex

U64 Vex_GetPreciseAbsoluteTime();
U64 Vex_PreciseAbsoluteToMilliseconds(U64 t);
U64 Vex_PreciseAbsoluteToMicroseconds(U64 t);
