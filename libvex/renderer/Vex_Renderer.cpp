/*
 * Turns render data into commands for a back buffer, merges draws of equal state into batches, and
 * executes the finished stream on the calling thread or a worker. Insert copies vertices into the
 * current batch geometry and records state changes; CheckAndInsertDrawCommand closes the open
 * range as one draw. A frame runs through BeginFrame, Insert, EndFrame and Swap, then Render or
 * RenderOnWorker. GPU resources are queued while recording, created and updated in Swap, and
 * destroyed after the streams that may name them. The matrix helpers at the end are column-major.
 */
#include "Vex_Renderer.h"

#include "Vex_CommandBuffer.h"
#include "Vex_CPUResource.h"
#include "Vex_GL.h"
#include "Vex_Texture.h"
#include "Vex_Time.h"
#include "Vex_Uniform.h"

#include <cmath>
#include <cstring>

U64 Vex_GetPreciseAbsoluteTime()
{
    return Vex_GetAbsoluteTime();
}

U64 Vex_PreciseAbsoluteToMilliseconds(U64 t)
{
    return Vex_AbsoluteToMilliseconds(t);
}

U64 Vex_PreciseAbsoluteToMicroseconds(U64 t)
{
    return Vex_AbsoluteToMicroseconds(t);
}

namespace Vex {

// Goes through microseconds to keep the fraction: 1500 microseconds become 1.5, where whole
// milliseconds would give 1.
static float ElapsedMilliseconds(U64 start)
{
    return float(Vex_PreciseAbsoluteToMicroseconds(Vex_GetPreciseAbsoluteTime() - start)) / 1000.0f;
}

// ----------------------------------------------------------------------------

RenderData::RenderData()
    : fGeometry(nullptr),
      fProgram(nullptr),
      fFillTexture0(nullptr),
      fFillTexture1(nullptr),
      fMaskTexture(nullptr),
      fMaskUniform(nullptr),
      fUserUniform0(nullptr),
      fUserUniform1(nullptr),
      fUserUniform2(nullptr),
      fUserUniform3(nullptr),
      fBlendMode(),
      fBlendEquation(RenderTypes::kAddEquation)
{
}

void RenderData::Log(const char* label) const
{
    RendererPrintf("RenderData %s: geometry %p program %p fill0 %p fill1 %p mask %p maskUniform %p "
                   "user %p %p %p %p blend (%d, %d, %d, %d) equation %d\n",
        label ? label : "", (void*)fGeometry, (void*)fProgram, (void*)fFillTexture0, (void*)fFillTexture1,
        (void*)fMaskTexture, (void*)fMaskUniform, (void*)fUserUniform0, (void*)fUserUniform1, (void*)fUserUniform2,
        (void*)fUserUniform3, fBlendMode.fSrcColor, fBlendMode.fDstColor, fBlendMode.fSrcAlpha,
        fBlendMode.fDstAlpha, int(fBlendEquation));
    if (fGeometry && fGeometry->GetVertexData()) {
        const Geometry::Vertex* v = fGeometry->GetVertexData();
        for (U32 i = 0; i < fGeometry->GetVerticesUsed(); ++i) {
            RendererPrintf("\t[%u] pos (%g, %g, %g) uv (%g, %g, %g) color (%u, %u, %u, %u) user (%g, %g, %g, %g)\n", i,
                v[i].x, v[i].y, v[i].z, v[i].u, v[i].v, v[i].q, v[i].rs, v[i].gs, v[i].bs, v[i].as, v[i].ux, v[i].uy,
                v[i].uz, v[i].uw);
        }
    }
}

Renderer::Statistics::Statistics()
{
    // Zeroes all fields in one go, which requires the struct to stay plain data without members
    // that have constructors.
    memset(this, 0, sizeof(*this));
}

void Renderer::Statistics::Log() const
{
    RendererPrintf("Renderer statistics: create %.3f ms, update %.3f ms, destroy %.3f ms, prep %.3f ms, "
                   "cpu %.3f ms, gpu %.3f ms; draws %u, triangles %u, lines %u, geometry binds %u, "
                   "program binds %u, texture binds %u, uniform binds %u\n",
        fResourceCreateTime, fResourceUpdateTime, fResourceDestroyTime, fPreparationTime, fRenderTimeCPU,
        fRenderTimeGPU, fDrawCallCount, fTriangleCount, fLineCount, fGeometryBindCount, fProgramBindCount,
        fTextureBindCount, fUniformBindCount);
}

// ----------------------------------------------------------------------------

// The frame the worker executes and presents, and what it measured: read by
// the main thread after a claim only.
class Renderer::WorkerFrame : public RenderWorker::Job {
public:
    explicit WorkerFrame(const RenderWorker::Context& context)
        : fContext(context), fBuffer(nullptr), fMeasure(false), fTimeCPU(0.0f), fTimeGPU(0.0f), fFinished(false)
    {
    }

    void Run() override
    {
        // An earlier stream may have left another frame buffer bound, so the frame starts from the
        // screen.
        fContext.BindScreen();
        U64 start = fMeasure ? Vex_GetPreciseAbsoluteTime() : 0;
        fTimeGPU = fBuffer->Execute(fMeasure);
        fTimeCPU = fMeasure ? ElapsedMilliseconds(start) : 0.0f;
        fContext.Present();
        // A plain bool is enough: Swap reads it after Wait or Claim, and both pass through the
        // worker's mutex after the job has ended.
        fFinished = true;
    }

    const RenderWorker::Context& fContext;
    // Not owned. RenderOnWorker points it at the front command buffer before each Submit.
    CommandBuffer* fBuffer;
    bool fMeasure;
    float fTimeCPU;
    float fTimeGPU;
    bool fFinished;
};

// Both command buffers start as null and are not made here, but Initialize and BeginFrame use them
// without a check, so they must be set before either is called.
Renderer::Renderer(Vex_Allocator* allocator)
    : fAllocator(allocator),
      fFrontCommandBuffer(nullptr),
      fBackCommandBuffer(nullptr),
      fCPUResourceObserver(nullptr),
      fCreateQueue(allocator),
      fUpdateQueue(allocator),
      fDestroyQueue(allocator),
      fPendingDestroyQueue(allocator),
      fGeometryPool(new GeometryPool(allocator, 1024)),
      fWorkerGeometryPool(nullptr),
      fWorker(nullptr),
      fWorkerFrame(nullptr),
      fViewProjectionMatrix(new Uniform(allocator, Uniform::kMat4)),
      fTotalTime(new Uniform(allocator, Uniform::kScalar)),
      fDeltaTime(new Uniform(allocator, Uniform::kScalar)),
      fTexelSize(new Uniform(allocator, Uniform::kVec4)),
      fContentScale(new Uniform(allocator, Uniform::kVec2)),
      fMaskCountIndex(0),
      fMaskCount(allocator),
      fCurrentProgramMaskCount(0),
      fWireframeEnabled(false),
      fStatisticsEnabled(false),
      fWarnedMaskCount(false),
      fStatistics(),
      fStartTime(0),
      fViewMatrix{},
      fProjMatrix{},
      fViewport{},
      fScissor{},
      fScissorEnabled(false),
      fMultisampleEnabled(false),
      fFrameBufferObject(nullptr),
      fPrevious(),
      fBoundMaskTextures(),
      fBoundMaskUniforms(),
      fBoundGeometry(nullptr),
      fVertexOffset(0),
      fVertexCount(0),
      fIndexOffset(0),
      fIndexCount(0),
      fInsertionLimit(0),
      fRenderDataCount(0),
      fMaxRenderDataCount(0xFFFFFFFFu),
      fCachedVertexOffset(0),
      fCachedVertexCount(0),
      fPreviousPrimitiveType(Geometry::kTriangleStrip),
      fBatchQuads(false),
      fBatchFormat(Program::kFullVertices),
      fBatchQuadList(false),
      fNextRunFormat(Program::kFullVertices),
      fCurrentGeometry(nullptr),
      fBatchDemand(0),
      fBatchedThisFrame(0),
      fContentScaleX(1.0f),
      fContentScaleY(1.0f),
      fTimeDependencyCount(0)
{
    // Entry 0 is there from the start, so fMaskCount[fMaskCountIndex] is valid outside any
    // PushMaskCount.
    fMaskCount.Append(0);
}

Renderer::~Renderer()
{
    ClaimContext();
    // The thread ends first, because its job reads the command buffer and the pools deleted below.
    delete fWorker;
    fWorker = nullptr;
    delete fWorkerFrame;
    fWorkerFrame = nullptr;
    delete fWorkerGeometryPool;
    fWorkerGeometryPool = nullptr;
    delete fGeometryPool;
    // Comes after the pools, so that GPU objects queued while their geometries are deleted are
    // destroyed too.
    DestroyQueuedGPUResources();
    for (S32 i = 0; i < fPendingDestroyQueue.Length(); ++i) {
        fPendingDestroyQueue[i]->Destroy();
        delete fPendingDestroyQueue[i];
    }
    fPendingDestroyQueue.Empty();
    delete fBackCommandBuffer;
    delete fFrontCommandBuffer;
    delete fTotalTime;
    delete fDeltaTime;
    delete fTexelSize;
    delete fContentScale;
    delete fViewProjectionMatrix;
    delete fCPUResourceObserver;
}

void Renderer::Initialize()
{
    ClaimContext();
    fBackCommandBuffer->Initialize();
    fFrontCommandBuffer->Initialize();
}

// Starts a new recording with nothing taken as bound. Insert leaves out state that equals
// fPrevious, so anything carried over from the last frame would be missing from this stream.
void Renderer::BeginFrame(float totalTime, float deltaTime, float xContentScale, float yContentScale)
{
    fContentScaleX = xContentScale;
    fContentScaleY = yContentScale;
    fPrevious = RenderData();
    for (U32 i = 0; i < kMaskUnits; ++i) {
        fBoundMaskTextures[i] = nullptr;
        fBoundMaskUniforms[i] = nullptr;
    }

    fMaskCountIndex = 0;
    fVertexOffset = 0;
    fVertexCount = 0;
    fIndexOffset = 0;
    fIndexCount = 0;
    fInsertionLimit = 0;
    // Without a current geometry the first batched draw takes one from the pool, which is how a
    // frame gets its initial vertex storage.
    fCurrentGeometry = nullptr;
    fBoundGeometry = nullptr;
    // A frame of unknown demand took doubling geometries into this pool (a
    // large frame: about as many vertices again as it batched); its stream
    // has run, and frames of known demand take geometries sized by it.
    if (fBatchDemand > 0 && fGeometryPool->IsGuessed()) {
        fGeometryPool->Clear();
    }
    fMaskCount[0] = 0;
    // No draw has this many masks, so the next Insert binds its program whatever its count.
    fCurrentProgramMaskCount = 0xFFFFFFFFu;

    fStatistics = Statistics();
    fPreviousPrimitiveType = Geometry::kTriangleStrip;
    fBatchQuads = false;
    fBatchFormat = Program::kFullVertices;
    fBatchQuadList = false;
    fRenderDataCount = 0;

    fStartTime = fStatisticsEnabled ? Vex_GetPreciseAbsoluteTime() : 0;

    fTotalTime->SetValue(totalTime);
    // The uniform slots are fixed: 0 is the view-projection matrix, masks follow from 1, 4 is
    // total time, 5 delta time, 6 texel size, 7 content scale, and 8 to 11 are the user uniforms.
    fBackCommandBuffer->BindUniform(fTotalTime, 4);
    fContentScale->SetValue(xContentScale, yContentScale);
    fBackCommandBuffer->BindUniform(fContentScale, 7);
    fDeltaTime->SetValue(deltaTime);
    fBackCommandBuffer->BindUniform(fDeltaTime, 5);

    fBackCommandBuffer->ClearUserUniforms();
    // Records the blend state that the fresh fPrevious claims, so that Insert's comparisons begin
    // from what the stream really sets.
    fBackCommandBuffer->SetBlendEnabled(fPrevious.fBlendEquation != RenderTypes::kDisabledEquation);
    fBackCommandBuffer->SetBlendFunction(fPrevious.fBlendMode);
    fBackCommandBuffer->SetBlendEquation(fPrevious.fBlendEquation);

    fTimeDependencyCount = 0;
}

void Renderer::EndFrame()
{
    // The last range has no later state change to close it; without this call its draws would be
    // missing from the stream.
    CheckAndInsertDrawCommand();
    fStatistics.fPreparationTime = fStatisticsEnabled ? ElapsedMilliseconds(fStartTime) : 0.0f;
}

void Renderer::Swap()
{
    // The frame on the worker must have run; the context comes back here only
    // for GL work (in steady state there is none, and the worker keeps it).
    if (fWorker) {
        // The destroy queue is not counted, because below it only moves to the pending queue
        // without a GL call.
        const bool glWork = fPendingDestroyQueue.Length() || fCreateQueue.Length() || fUpdateQueue.Length();
        if (glWork) {
            fWorker->Claim();
        } else {
            fWorker->Wait();
        }
    }
    if (fWorkerFrame && fWorkerFrame->fFinished) {
        // The worker's times are those of the frame before.
        fWorkerFrame->fFinished = false;
        fStatistics.fRenderTimeCPU = fWorkerFrame->fTimeCPU;
        fStatistics.fRenderTimeGPU = fWorkerFrame->fTimeGPU;
    }
    // Objects of resources deleted in an earlier frame whose stream has run
    // on the worker, or never ran.
    for (S32 i = 0; i < fPendingDestroyQueue.Length(); ++i) {
        fPendingDestroyQueue[i]->Destroy();
        delete fPendingDestroyQueue[i];
    }
    fPendingDestroyQueue.Empty();

    U64 start = fStatisticsEnabled ? Vex_GetPreciseAbsoluteTime() : 0;
    for (S32 i = 0; i < fCreateQueue.Length(); ++i) {
        CPUResource* resource = fCreateQueue[i];
        // The GPU object may be gone since the resource was queued, and then there is nothing to
        // create.
        if (resource && resource->GetGPUResource()) {
            resource->GetGPUResource()->Create(resource);
        }
    }
    fCreateQueue.Empty();
    fStatistics.fResourceCreateTime = fStatisticsEnabled ? ElapsedMilliseconds(start) : 0.0f;

    // Updates follow creations, so a resource queued for both in one frame is created before it is
    // updated.
    start = fStatisticsEnabled ? Vex_GetPreciseAbsoluteTime() : 0;
    for (S32 i = 0; i < fUpdateQueue.Length(); ++i) {
        CPUResource* resource = fUpdateQueue[i];
        if (resource && resource->GetGPUResource()) {
            resource->GetGPUResource()->Update(resource);
        }
    }
    fUpdateQueue.Empty();
    fStatistics.fResourceUpdateTime = fStatisticsEnabled ? ElapsedMilliseconds(start) : 0.0f;

    // The stream about to run may still name objects queued this frame: they
    // are destroyed at the end of Render.
    start = fStatisticsEnabled ? Vex_GetPreciseAbsoluteTime() : 0;
    for (S32 i = 0; i < fDestroyQueue.Length(); ++i) {
        fPendingDestroyQueue.Append(fDestroyQueue[i]);
    }
    fDestroyQueue.Empty();
    fStatistics.fResourceDestroyTime = fStatisticsEnabled ? ElapsedMilliseconds(start) : 0.0f;

    CommandBuffer* tmp = fFrontCommandBuffer;
    fFrontCommandBuffer = fBackCommandBuffer;
    fBackCommandBuffer = tmp;
    fGeometryPool->Swap();
    if (fWorkerGeometryPool) {
        // The stream may run while the next frame is batched.
        GeometryPool* pool = fGeometryPool;
        fGeometryPool = fWorkerGeometryPool;
        fWorkerGeometryPool = pool;
    }
    // UpdateBatch sizes the geometries of the next frame by this number of vertex slots.
    fBatchDemand = fBatchedThisFrame;
    fBatchedThisFrame = 0;
}

// Executes the front stream here, so Swap must have run before. Objects that Swap moved to the
// pending queue can go right after it, as the stream that may name them has been executed.
void Renderer::Render()
{
    ClaimContext();
    U64 start = fStatisticsEnabled ? Vex_GetPreciseAbsoluteTime() : 0;
    fStatistics.fRenderTimeGPU = fFrontCommandBuffer->Execute(fStatisticsEnabled);
    fStatistics.fRenderTimeCPU = fStatisticsEnabled ? ElapsedMilliseconds(start) : 0.0f;

    U64 destroyStart = fStatisticsEnabled ? Vex_GetPreciseAbsoluteTime() : 0;
    for (S32 i = 0; i < fPendingDestroyQueue.Length(); ++i) {
        fPendingDestroyQueue[i]->Destroy();
        delete fPendingDestroyQueue[i];
    }
    fPendingDestroyQueue.Empty();
    if (fStatisticsEnabled) {
        // Added to, not set, since Swap has already stored its own share of the destroy time.
        fStatistics.fResourceDestroyTime += ElapsedMilliseconds(destroyStart);
    }
}

// From now on Swap alternates two geometry pools, so batching the next frame does not overwrite
// vertices the worker still draws. The context is kept by reference and must outlive the worker. A
// second call changes nothing.
void Renderer::StartWorker(const RenderWorker::Context& context)
{
    if (fWorker) {
        return;
    }
    fWorker = new RenderWorker(context);
    fWorkerFrame = new WorkerFrame(context);
    fWorkerGeometryPool = new GeometryPool(fAllocator, 1024);
}

// Looks at the front buffer, so the answer concerns the frame most recently swapped, not the one
// being recorded.
bool Renderer::CanRenderOnWorker() const
{
    return fWorker && !fFrontCommandBuffer->NeedsMainThread();
}

// Returns before the frame has run, so its times reach the statistics in a later Swap. The one
// WorkerFrame is reused for each frame and may only be written while no job is in flight; the wait
// in Swap provides for that.
void Renderer::RenderOnWorker()
{
    if (!CanRenderOnWorker()) {
        Render();
        return;
    }
    // Objects destroyed during this frame wait for the next Swap.
    fWorkerFrame->fBuffer = fFrontCommandBuffer;
    fWorkerFrame->fMeasure = fStatisticsEnabled;
    fWorker->Submit(*fWorkerFrame);
}

// Without a worker the renderer never hands the context away, so there is nothing to claim.
void Renderer::ClaimContext()
{
    if (fWorker) {
        fWorker->Claim();
    }
}

// Attaches the GPU object at once but leaves its Create call to Swap. Callers test GetGPUResource
// first, so the attached object also keeps a resource from being queued for creation twice. When
// no object is made, nothing is queued.
void Renderer::QueueCreate(CPUResource* resource)
{
    GPUResource* gpu = Create(resource);
    if (gpu) {
        resource->SetGPUResource(gpu);
        resource->SetRenderer(this);
        resource->AttachObserver(fCPUResourceObserver);
        fCreateQueue.Append(resource);
    }
}

void Renderer::QueueUpdate(CPUResource* resource)
{
    fUpdateQueue.Append(resource);
}

// Takes ownership: the object is destroyed and deleted later, after the stream being recorded has
// had its turn.
void Renderer::QueueDestroy(GPUResource* resource)
{
    fDestroyQueue.Append(resource);
}

// Removes the resource from both queues, going backwards so that Remove shifts only entries
// already visited. The loops go on after a match, because QueueUpdate accepts the same resource
// more than once.
void Renderer::Forget(CPUResource* resource)
{
    for (S32 i = fCreateQueue.Length() - 1; i >= 0; --i) {
        if (fCreateQueue[i] == resource) {
            fCreateQueue.Remove(i, 1);
        }
    }
    for (S32 i = fUpdateQueue.Length() - 1; i >= 0; --i) {
        if (fUpdateQueue[i] == resource) {
            fUpdateQueue.Remove(i, 1);
        }
    }
    if (fCurrentGeometry == resource) {
        fCurrentGeometry = nullptr;
    }
    // Otherwise a new geometry at the same address would be taken as already bound, and Insert
    // would leave out its bind command.
    if (fBoundGeometry == resource) {
        fBoundGeometry = nullptr;
    }
}

// Destroys at once instead of waiting for a stream as Swap does, so no stream that names these
// objects may be executed afterwards.
void Renderer::DestroyQueuedGPUResources()
{
    ClaimContext();
    for (S32 i = 0; i < fDestroyQueue.Length(); ++i) {
        fDestroyQueue[i]->Destroy();
        delete fDestroyQueue[i];
    }
    fDestroyQueue.Empty();
}

void Renderer::ReleaseGPUResources()
{
    ClaimContext();
    // The observer goes first, so that whatever it puts in the destroy queue is drained just
    // below.
    if (fCPUResourceObserver) {
        fCPUResourceObserver->ReleaseGPUResources();
    }
    DestroyQueuedGPUResources();
    for (S32 i = 0; i < fPendingDestroyQueue.Length(); ++i) {
        fPendingDestroyQueue[i]->Destroy();
        delete fPendingDestroyQueue[i];
    }
    fPendingDestroyQueue.Empty();
    // Unlinked resources must not be created or updated through stale objects.
    fCreateQueue.Empty();
    fUpdateQueue.Empty();
    GLExtensions::Reset();
}

// Takes ownership and deletes the previous observer, unless the same one is passed again.
void Renderer::SetCPUResourceObserver(MCPUResourceObserver* observer)
{
    if (observer != fCPUResourceObserver) {
        delete fCPUResourceObserver;
    }
    fCPUResourceObserver = observer;
}

// ----------------------------------------------------------------------------

void Renderer::SetFrustum(const float* viewMatrix, const float* projMatrix)
{
    // Vertices inserted so far belong to the old matrix, so their draw has to enter the stream
    // before the new one is bound.
    CheckAndInsertDrawCommand();
    memcpy(fViewMatrix, viewMatrix, sizeof(fViewMatrix));
    memcpy(fProjMatrix, projMatrix, sizeof(fProjMatrix));
    // Projection times view: a point goes through the view first.
    Multiply4x4(fProjMatrix, fViewMatrix, fViewProjectionMatrix->GetData());
    // The matrix was written through GetData, not SetValue, so the change must be announced
    // separately.
    fViewProjectionMatrix->Invalidate();
    fBackCommandBuffer->BindUniform(fViewProjectionMatrix, 0);
}

void Renderer::GetFrustum(float* viewMatrix, float* projMatrix) const
{
    memcpy(viewMatrix, fViewMatrix, sizeof(fViewMatrix));
    memcpy(projMatrix, fProjMatrix, sizeof(fProjMatrix));
}

void Renderer::SetViewport(S32 x, S32 y, S32 width, S32 height)
{
    CheckAndInsertDrawCommand();
    fViewport[0] = x;
    fViewport[1] = y;
    fViewport[2] = width;
    fViewport[3] = height;
    fBackCommandBuffer->SetViewport(x, y, width, height);
}

void Renderer::GetViewport(S32& x, S32& y, S32& width, S32& height) const
{
    x = fViewport[0];
    y = fViewport[1];
    width = fViewport[2];
    height = fViewport[3];
}

// Takes the rectangle in content units and converts two opposite corners to window pixels, so
// frustum and viewport must be set before. With an ortho range of 0 to 128 and a viewport 256
// wide, x = 32 and width = 32 give clip -0.5 and 0, so left 64, right 128 and width 64.
void Renderer::SetScissor(S32 x, S32 y, S32 width, S32 height)
{
    CheckAndInsertDrawCommand();
    // The values are kept as given, before conversion, so GetScissor returns content units.
    fScissor[0] = x;
    fScissor[1] = y;
    fScissor[2] = width;
    fScissor[3] = height;

    const float* viewProjection = fViewProjectionMatrix->GetData();
    float a[4] = {float(x), float(y), 0.0f, 1.0f};
    float b[4] = {float(x + width), float(y + height), 0.0f, 1.0f};
    MultiplyVec4Mat4(a, viewProjection, a);
    MultiplyVec4Mat4(b, viewProjection, b);
    float wa[2], wb[2];
    ClipToWindow(a, float(fViewport[2]), float(fViewport[3]), wa);
    ClipToWindow(b, float(fViewport[2]), float(fViewport[3]), wb);
    S32 left = S32(wa[0]);
    S32 right = S32(wb[0]);
    S32 ya = S32(wa[1]);
    S32 yb = S32(wb[1]);
    // A projection may flip y, which makes the second corner the lower one. The smaller value is
    // the bottom, and the height is the distance either way.
    S32 bottom = ya < yb ? ya : yb;
    S32 h = ya > yb ? ya - yb : yb - ya;
    fBackCommandBuffer->SetScissorRegion(left, bottom, right - left, h);
}

void Renderer::GetScissor(S32& x, S32& y, S32& width, S32& height) const
{
    x = fScissor[0];
    y = fScissor[1];
    width = fScissor[2];
    height = fScissor[3];
}

void Renderer::SetScissorEnabled(bool enabled)
{
    CheckAndInsertDrawCommand();
    fScissorEnabled = enabled;
    fBackCommandBuffer->SetScissorEnabled(enabled);
}

void Renderer::SetMultisampleEnabled(bool enabled)
{
    CheckAndInsertDrawCommand();
    fMultisampleEnabled = enabled;
    fBackCommandBuffer->SetMultisampleEnabled(enabled);
}

void Renderer::Clear(float r, float g, float b, float a)
{
    // Earlier draws must come before the clear in the stream, or they would show on top of it.
    CheckAndInsertDrawCommand();
    fBackCommandBuffer->Clear(r, g, b, a);
}

void Renderer::SetFrameBufferObject(FrameBufferObject* fbo)
{
    CheckAndInsertDrawCommand();
    fFrameBufferObject = fbo;
    FlushBatch();
    if (fbo) {
        // The texture is queued before the frame buffer object, and Swap creates in queue order,
        // so the attachment exists first.
        Texture* texture = fbo->GetTexture();
        if (texture && !texture->GetGPUResource()) {
            QueueCreate(texture);
        }
        if (!fbo->GetGPUResource()) {
            QueueCreate(fbo);
        }
    }
    fBackCommandBuffer->BindFrameBufferObject(fbo);
}

// Does not close the open batch, so a caller must have done that, or vertices already inserted
// would be drawn with this texture. The texture must not be null.
void Renderer::BindTexture(Texture* texture, U32 unit)
{
    if (!texture->GetGPUResource()) {
        QueueCreate(texture);
    }
    fBackCommandBuffer->BindTexture(texture, unit);
    if (fStatisticsEnabled) {
        ++fStatistics.fTextureBindCount;
    }
}

void Renderer::BindUniform(Uniform* uniform, U32 slot)
{
    if (!uniform->GetGPUResource()) {
        QueueCreate(uniform);
    }
    fBackCommandBuffer->BindUniform(uniform, slot);
    if (fStatisticsEnabled) {
        ++fStatistics.fUniformBindCount;
    }
}

// Prints once in the renderer's life, as BeginFrame does not reset the flag.
void Renderer::WarnTooManyMasks()
{
    if (!fWarnedMaskCount) {
        fWarnedMaskCount = true;
        RendererPrintf("WARNING: At most %d masks apply at once; further nested masks are ignored.\n",
            int(kMaxMaskCount));
    }
}

void Renderer::PushMask(Texture* maskTexture, Uniform* maskMatrix)
{
    CheckAndInsertDrawCommand();
    U32& count = fMaskCount[fMaskCountIndex];
    // Rises past the limit too, so that each PopMask still matches its push and the masks that
    // apply stay the outermost ones.
    ++count;
    if (count > U32(kMaxMaskCount)) {
        // No program version, texture unit or uniform slot exists for it.
        WarnTooManyMasks();
        return;
    }
    // The first mask takes texture unit 2 and uniform slot 1: units 0 and 1 hold the fill
    // textures, and slot 0 the view-projection matrix.
    BindTexture(maskTexture, count + 1);
    BindUniform(maskMatrix, count);
    // Remembered for each unit, so that Insert notices when a draw's own mask must be bound again
    // at another depth.
    fBoundMaskTextures[count + 1] = maskTexture;
    fBoundMaskUniforms[count] = maskMatrix;
    fPrevious.fMaskTexture = maskTexture;
    fPrevious.fMaskUniform = maskMatrix;
}

// Unbinds nothing, since the program version decides how many masks are read. If the bound version
// reads more masks than now apply, the count is made invalid and the next Insert binds the program
// again. Popping a mask beyond the limit leaves the bound version valid.
void Renderer::PopMask()
{
    U32& count = fMaskCount[fMaskCountIndex];
    if (count > 0) {
        --count;
    }
    U32 applied = count < U32(kMaxMaskCount) ? count : U32(kMaxMaskCount);
    if (applied < fCurrentProgramMaskCount) {
        fCurrentProgramMaskCount = 0xFFFFFFFFu;
    }
}

// Popping only lowers the index, so an entry left from an earlier push at this depth is set to
// zero and reused; the array grows only at a new depth.
void Renderer::PushMaskCount()
{
    ++fMaskCountIndex;
    if (fMaskCountIndex < fMaskCount.Length()) {
        fMaskCount[fMaskCountIndex] = 0;
    } else {
        fMaskCount.Append(0);
    }
}

void Renderer::PopMaskCount()
{
    // Entry 0 stays, so an extra pop does no harm.
    if (fMaskCountIndex > 0) {
        --fMaskCountIndex;
    }
}

// ----------------------------------------------------------------------------

bool Renderer::IsDirectPath(const Geometry* geometry) const
{
    // Wireframe lines are made on the CPU by CopyVertexData, so even geometry stored on the GPU
    // goes through the batch.
    if (fWireframeEnabled) {
        return false;
    }
    // Indexed geometry is never batched: the batch copies no indices.
    return geometry->GetStoredOnGPU() || geometry->GetPrimitiveType() == Geometry::kIndexedTriangles;
}

// The primitive a geometry takes in the batch: strips are copied as triangle
// lists (like a strip joined by degenerate triangles, but the rasteriser's
// clipper then works triangle by triangle).
static Geometry::Mode BatchedMode(Geometry::Mode mode)
{
    return mode == Geometry::kTriangleStrip ? Geometry::kTriangles : mode;
}

// A four-vertex strip (images, rectangles, sprites) is batched as its four
// vertices, drawn through indices that name the strip's two triangles.
bool Renderer::IsBatchedQuad(const Geometry* geometry) const
{
    return !fWireframeEnabled && geometry->GetPrimitiveType() == Geometry::kTriangleStrip
        && geometry->GetVerticesUsed() == 4;
}

// Depends on fNextRunFormat, which Insert sets from the program beforehand. The count must be a
// multiple of six, because InsertQuadList reads six vertices for each quad.
bool Renderer::IsBatchedQuadList(const Geometry* geometry) const
{
    return !fWireframeEnabled && fNextRunFormat == Program::kCompactVertices && geometry->IsQuadList()
        && geometry->GetPrimitiveType() == Geometry::kTriangles && geometry->GetVerticesUsed() % 6 == 0;
}

namespace {

inline U32 VertexSize(Program::VertexFormat format)
{
    switch (format) {
    case Program::kCompactVertices: return U32(sizeof(CompactVertex));
    case Program::kFrameVertices: return U32(sizeof(FrameVertex));
    default: return U32(sizeof(Geometry::Vertex));
    }
}

// The 44-byte slots that count vertices of format take.
inline U32 Slots(U32 count, Program::VertexFormat format)
{
    const U32 size = VertexSize(format);
    // Rounds up to whole slots. For a format of 20 bytes, say, four vertices are 80 bytes, and (80
    // + 43) / 44 gives 2 slots.
    return (count * size + U32(sizeof(Geometry::Vertex)) - 1) / U32(sizeof(Geometry::Vertex));
}

// Two units meet here: slot counts full vertices, while the compact vertices lie packed from that
// point, so an index added to the result counts compact ones. FrameRun does the same for its
// format.
inline CompactVertex* CompactRun(Geometry& geometry, U32 slot)
{
    return reinterpret_cast<CompactVertex*>(geometry.GetVertexData() + slot);
}

inline FrameVertex* FrameRun(Geometry& geometry, U32 slot)
{
    return reinterpret_cast<FrameVertex*>(geometry.GetVertexData() + slot);
}

template <typename T>
inline void WriteCompact(T& out, const Geometry::Vertex& v)
{
    out.x = v.x;
    out.y = v.y;
    out.u = v.u;
    out.v = v.v;
    out.rs = v.rs;
    out.gs = v.gs;
    out.bs = v.bs;
    out.as = v.as;
}

// A user value a frame vertex keeps as it is.
inline bool IsFrameValue(float value)
{
    // The range is tested before the cast, because converting a float outside the range of U16 is
    // undefined. 3.0 passes, 3.5 comes back as 3 and fails, and NaN already fails the first
    // comparison.
    return value >= 0.0f && value <= 65535.0f && float(U16(value)) == value;
}

// The user values must have passed IsFrameValue, which QuadFormat checks; otherwise the casts
// would lose fractions.
inline void WriteFrame(FrameVertex& out, const Geometry::Vertex& v)
{
    WriteCompact(out, v);
    out.box[0] = U16(v.ux);
    out.box[1] = U16(v.uy);
    out.box[2] = U16(v.uz);
    out.box[3] = U16(v.uw);
}

} // namespace

// Stores each quad of a triangle list as four compact vertices, extending the open run or starting
// a new one. Runs of this kind get their own flag and draw command, as their corner order differs
// from that of a strip.
void Renderer::InsertQuadList(const Geometry* geometry, bool mayAppend, bool previousOnGPU)
{
    const U32 quads = geometry->GetVerticesUsed() / 6;
    // The run's whole length is worked out anew from its start, since packed vertices may continue
    // inside a slot that is already partly used.
    const bool append = fCurrentGeometry && mayAppend && fVertexCount > 0
        && fVertexOffset + Slots(fVertexCount + 4 * quads, Program::kCompactVertices)
            <= fCurrentGeometry->GetVerticesAllocated();
    if (!append) {
        const U32 slots = Slots(4 * quads, Program::kCompactVertices);
        const bool room = fCurrentGeometry
            && fCurrentGeometry->GetVerticesUsed() + slots <= fCurrentGeometry->GetVerticesAllocated();
        UpdateBatch(room, previousOnGPU, slots);
        fVertexOffset = fCurrentGeometry->GetVerticesUsed();
        // Set after UpdateBatch, which puts the format and the quad-list flag back to their
        // defaults.
        fBatchQuads = false;
        fBatchFormat = Program::kCompactVertices;
        fBatchQuadList = true;
    }
    const U32 used = fCurrentGeometry->GetVerticesUsed();
    const Geometry::Vertex* in = geometry->GetVertexData();
    CompactVertex* out = CompactRun(*fCurrentGeometry, fVertexOffset) + fVertexCount;
    for (U32 q = 0; q < quads; ++q, in += 6, out += 4) {
        // Vertices 3 and 5 are left out as repeats of corners already kept, which holds only for
        // lists whose IsQuadList is true.
        const Geometry::Vertex* corners[4] = {in, in + 1, in + 2, in + 4};
        for (U32 i = 0; i < 4; ++i) {
            WriteCompact(out[i], *corners[i]);
        }
    }
    fVertexCount += 4 * quads;
    const U32 end = fVertexOffset + Slots(fVertexCount, Program::kCompactVertices);
    // Counts only newly taken slots: vertices that fit in the tail of the last slot add nothing to
    // the demand.
    fBatchedThisFrame += end - used;
    fCurrentGeometry->SetVerticesUsed(end);
}

// Room must have been checked before. For anything but a quad, needed has to equal the number of
// vertices CopyVertexData writes, or the used mark and the contents drift apart.
void Renderer::AppendToBatch(const Geometry* geometry, U32 needed, bool asQuad)
{
    if (asQuad) {
        AppendQuad(geometry->GetVertexData(), nullptr, nullptr);
        return;
    }
    U32 used = fCurrentGeometry->GetVerticesUsed();
    CopyVertexData(geometry, fCurrentGeometry->GetVertexData() + used);
    fVertexCount += needed;
    fBatchedThisFrame += needed;
    fCurrentGeometry->SetVerticesUsed(used + needed);
    fBatchQuads = false;
    fBatchFormat = Program::kFullVertices;
}

// Writes four vertices at the end of the run in the run's own format. in supplies all fields; when
// positions is given, those points moved by srcToDst replace its coordinates, and srcToDst must
// not be null then.
void Renderer::AppendQuad(const Geometry::Vertex* in, const Matrix* srcToDst, const Vertex2* positions)
{
    const U32 used = fCurrentGeometry->GetVerticesUsed();
    if (fVertexCount == 0) {
        // Only an empty run may take a new format, because vertices already in it are packed at
        // the old size.
        fBatchFormat = fNextRunFormat;
        fVertexOffset = used;
    }
    U32 end;
    if (fBatchFormat != Program::kFullVertices) {
        Geometry::Vertex placed[4];
        if (positions) {
            Geometry::Vertex::WritePositions(placed, positions, 4, *srcToDst);
        }
        const Geometry::Vertex* at = positions ? placed : in;
        if (fBatchFormat == Program::kFrameVertices) {
            FrameVertex* out = FrameRun(*fCurrentGeometry, fVertexOffset) + fVertexCount;
            for (U32 i = 0; i < 4; ++i) {
                WriteFrame(out[i], in[i]);
                // Replaces the position WriteFrame has just copied, which matters when the quad is
                // moved: at then points to the placed vertices.
                out[i].x = at[i].x;
                out[i].y = at[i].y;
            }
        } else {
            CompactVertex* out = CompactRun(*fCurrentGeometry, fVertexOffset) + fVertexCount;
            for (U32 i = 0; i < 4; ++i) {
                WriteCompact(out[i], in[i]);
                out[i].x = at[i].x;
                out[i].y = at[i].y;
            }
        }
        end = fVertexOffset + Slots(fVertexCount + 4, fBatchFormat);
    } else {
        Geometry::Vertex* out = fCurrentGeometry->GetVertexData() + used;
        memcpy(out, in, 4 * sizeof(Geometry::Vertex));
        if (positions) {
            // Follows the copy, which would otherwise put the unmoved positions back.
            Geometry::Vertex::WritePositions(out, positions, 4, *srcToDst);
        }
        end = used + 4;
    }
    fVertexCount += 4;
    fBatchedThisFrame += end - used;
    fCurrentGeometry->SetVerticesUsed(end);
    fBatchQuads = true;
}

// The first slot after the run, whatever its format; UpdateBatch starts the next run there.
U32 Renderer::RunEnd() const
{
    return fVertexOffset + Slots(fVertexCount, fBatchFormat);
}

bool Renderer::QuadFits() const
{
    const U32 used = fCurrentGeometry->GetVerticesUsed();
    if (fBatchFormat != Program::kFullVertices) {
        // Indices count from the run's first vertex.
        return fVertexOffset + Slots(fVertexCount + 4, fBatchFormat) <= fCurrentGeometry->GetVerticesAllocated()
            && fVertexCount + 4 <= kMaxBatchVertices;
    }
    // A full-vertex run is drawn from its vertex offset in the geometry, so quads must sit on
    // multiples of four and end within kMaxBatchVertices. Packed runs above are drawn from a byte
    // offset, and only their own length counts against that limit.
    const U32 end = used + 4;
    return (used & 3u) == 0 && end <= fCurrentGeometry->GetVerticesAllocated() && end <= kMaxBatchVertices;
}

// Joins a quad whose corners have moved, without rewriting its geometry: colours and texture
// coordinates still come from the geometry's vertices. False means that the draw must go through
// Insert.
bool Renderer::InsertMovedQuad(const RenderData* data, const Matrix& srcToDst, const Vertex2* positions)
{
    return data->fGeometry && JoinQuadRun(data, data->fGeometry->GetVertexData(), &srcToDst, positions);
}

// quad replaces the vertices of data's geometry, yet that geometry is still required, since its
// primitive type and vertex count decide whether the draw may join.
bool Renderer::InsertQuad(const RenderData* data, const Geometry::Vertex* quad)
{
    return JoinQuadRun(data, quad, nullptr, nullptr);
}

// Adds a quad to the open run if no state has to change. A false result leaves the renderer as it
// was, so the caller can pass the same draw to Insert.
bool Renderer::JoinQuadRun(const RenderData* data, const Geometry::Vertex* in, const Matrix* srcToDst,
    const Vertex2* positions)
{
    if (!data->fGeometry || !data->fProgram) {
        return false;
    }
    const Program::VertexFormat format = QuadFormat(data->fProgram, in);
    if (!CanAppendQuadInSameState(data, format)) {
        return false;
    }
    fNextRunFormat = format;
    // Counted only after the quad is accepted, so a refused one is not counted here and again in
    // Insert.
    const U32 k = fRenderDataCount++;
    if (k > fMaxRenderDataCount) {
        // Over the limit the quad is dropped but reported as taken, which keeps the caller from
        // inserting it another way.
        return true;
    }
    fPrevious.fGeometry = data->fGeometry;
    AppendQuad(in, srcToDst, positions);
    ++fInsertionLimit;
    return true;
}

// Chooses the format for this one quad, not only for its program. A frame-vertex program falls
// back to full vertices if any of the sixteen user values is not a whole number within 16 bits:
// one value of 0.5 is enough. A null quad does the same, while a compact program needs no look at
// the vertices.
Program::VertexFormat Renderer::QuadFormat(const Program* program, const Geometry::Vertex* quad) const
{
    if (fWireframeEnabled) {
        return Program::kFullVertices;
    }
    const Program::VertexFormat format = program->GetVertexFormat();
    if (format != Program::kFrameVertices) {
        return format;
    }
    if (!quad) {
        return Program::kFullVertices;
    }
    for (U32 i = 0; i < 4; ++i) {
        if (!IsFrameValue(quad[i].ux) || !IsFrameValue(quad[i].uy) || !IsFrameValue(quad[i].uz)
            || !IsFrameValue(quad[i].uw)) {
            return Program::kFullVertices;
        }
    }
    return format;
}

bool Renderer::CanAppendQuadInSameState(const RenderData* data, Program::VertexFormat format) const
{
    // The common case of a sprite scene, decided without the general path's
    // state comparisons: a plain quad (no masks, no user uniforms, one fill
    // texture) whose state is the run of quads being batched.
    const Geometry* geometry = data->fGeometry;
    if (!fBatchQuads || !fCurrentGeometry || !IsBatchedQuad(geometry) || geometry->GetStoredOnGPU()
        || fPreviousPrimitiveType != Geometry::kTriangles) {
        return false;
    }
    // A null fill texture counts as a change here if the previous draw had one, unlike in Insert.
    // That only sends the draw down the general path.
    if (data->fProgram != fPrevious.fProgram || data->fFillTexture0 != fPrevious.fFillTexture0
        || !(data->fBlendMode == fPrevious.fBlendMode) || data->fBlendEquation != fPrevious.fBlendEquation) {
        return false;
    }
    if (data->fFillTexture1 || data->fMaskTexture || data->fMaskUniform || fPrevious.fMaskTexture
        || fPrevious.fMaskUniform || data->fUserUniform0 || data->fUserUniform1 || data->fUserUniform2
        || data->fUserUniform3) {
        return false;
    }
    const U32 maskCount = fMaskCount[fMaskCountIndex];
    const U32 appliedMasks = maskCount < U32(kMaxMaskCount) ? maskCount : U32(kMaxMaskCount);
    // Also fails while fCurrentProgramMaskCount holds its invalid value after PopMask or
    // BeginFrame, so that Insert binds the program.
    if (appliedMasks != fCurrentProgramMaskCount || maskCount > U32(kMaxMaskCount)) {
        return false;
    }
    if (fPrevious.fGeometry && fPrevious.fGeometry->GetStoredOnGPU()) {
        return false;
    }
    return RunTakes(format) && QuadFits();
}

// Rewrites the open run in place as a full triangle list: three quads grow from 12 vertices to 18.
// Insert first checks that there is room and that the run ends at the used mark, as later vertices
// would be overwritten.
void Renderer::ExpandQuadRun()
{
    // From the last quad back: each quad's six vertices end at or past where
    // its own four (read first) and every later quad's began.
    Geometry::Vertex* run = fCurrentGeometry->GetVertexData() + fVertexOffset;
    const CompactVertex* compact
        = fBatchFormat == Program::kCompactVertices ? CompactRun(*fCurrentGeometry, fVertexOffset) : nullptr;
    const FrameVertex* frame
        = fBatchFormat == Program::kFrameVertices ? FrameRun(*fCurrentGeometry, fVertexOffset) : nullptr;
    const U32 quads = fVertexCount / 4;
    const U32 before = fCurrentGeometry->GetVerticesUsed();
    auto expand = [](Geometry::Vertex& out, const auto& c) {
        out.Zero();
        out.x = c.x;
        out.y = c.y;
        out.u = c.u;
        out.v = c.v;
        out.q = 1.0f;
        out.rs = c.rs;
        out.gs = c.gs;
        out.bs = c.bs;
        out.as = c.as;
    };
    for (U32 q = quads; q-- > 0;) {
        // All four corners are read before any is written: in a full-vertex run, quad 0 writes
        // slots 0 to 5 over its own slots 0 to 3.
        Geometry::Vertex v[4];
        for (U32 i = 0; i < 4; ++i) {
            // The program reads nothing the compact vertices dropped: the
            // full vertices take the constant values of the compact draw.
            if (compact) {
                expand(v[i], compact[4 * q + i]);
                v[i].uw = 1.0f;
            } else if (frame) {
                const FrameVertex& f = frame[4 * q + i];
                expand(v[i], f);
                v[i].ux = f.box[0];
                v[i].uy = f.box[1];
                v[i].uz = f.box[2];
                v[i].uw = f.box[3];
            } else {
                v[i] = run[4 * q + i];
            }
        }
        // The strip's triangles are 0 1 2 and 2 1 3, the same order and winding CopyVertexData
        // gives a four-vertex strip.
        Geometry::Vertex* out = run + 6 * q;
        out[0] = v[0];
        out[1] = v[1];
        out[2] = v[2];
        out[3] = v[2];
        out[4] = v[1];
        out[5] = v[3];
    }
    fCurrentGeometry->SetVerticesUsed(fVertexOffset + 6 * quads);
    fBatchedThisFrame += fVertexOffset + 6 * quads - before;
    fVertexCount = 6 * quads;
    fBatchQuads = false;
    fBatchFormat = Program::kFullVertices;
}

// Must agree with what CopyVertexData writes, as the batch advances by this number. Without
// wireframe, a strip of 5 needs 3 * 3 = 9 vertices. In wireframe, a strip or fan of 4 has five
// edges, so 4 * 4 - 6 = 10, and a triangle list needs six per whole triangle, so 7 vertices give
// 12.
U32 Renderer::NeededVertexCount(const Geometry* geometry, bool asQuad) const
{
    U32 used = geometry->GetVerticesUsed();
    Geometry::Mode mode = geometry->GetPrimitiveType();
    if (!fWireframeEnabled) {
        if (asQuad) {
            return 4;
        }
        if (mode == Geometry::kTriangleStrip) {
            return used >= 3 ? 3 * (used - 2) : 0;
        }
        return used;
    }
    switch (mode) {
    case Geometry::kTriangleStrip:
    case Geometry::kTriangleFan: return used >= 2 ? 4 * used - 6 : 0;
    case Geometry::kTriangles: return 2 * (used - used % 3);
    case Geometry::kIndexedTriangles: {
        U32 indices = geometry->GetIndexData() ? geometry->GetIndicesUsed() : 0;
        return 2 * (indices - indices % 3);
    }
    default: return used;
    }
}

// fBoundGeometry follows the stream's binding; Insert uses it to skip repeated binds, and the draw
// command to tell batch geometry from other geometry.
void Renderer::RecordBindGeometry(Geometry* geometry)
{
    fBackCommandBuffer->BindGeometry(geometry);
    fBoundGeometry = geometry;
}

// Handles one draw in three steps: compare its state with fPrevious, place its vertices, record
// the state that changed. The order matters, because placing the vertices closes the previous
// range when the state differs, and that draw must precede the new bindings in the stream.
void Renderer::Insert(const RenderData* data)
{
    U32 k = fRenderDataCount++;
    if (k > fMaxRenderDataCount) {
        return;
    }
    Geometry* geometry = data->fGeometry;
    if (!geometry || !data->fProgram) {
        return;
    }
    // Only a batched quad passes its vertices, as QuadFormat reads four of them.
    fNextRunFormat = QuadFormat(data->fProgram, IsBatchedQuad(geometry) ? geometry->GetVertexData() : nullptr);
    if (CanAppendQuadInSameState(data, fNextRunFormat)) {
        fPrevious.fGeometry = geometry;
        AppendToBatch(geometry, 4, true);
        ++fInsertionLimit;
        return;
    }

    U32 maskCount = fMaskCount[fMaskCountIndex];
    U32 appliedMasks = maskCount < U32(kMaxMaskCount) ? maskCount : U32(kMaxMaskCount);

    bool blendDirty = data->fBlendMode != fPrevious.fBlendMode;
    // A draw without a fill texture leaves the earlier one bound, so null is not a change, and
    // returning to that texture needs no new binding.
    bool fill0Dirty = data->fFillTexture0 && data->fFillTexture0 != fPrevious.fFillTexture0;
    bool fill1Dirty = data->fFillTexture1 && data->fFillTexture1 != fPrevious.fFillTexture1;
    bool programDirty = data->fProgram != fPrevious.fProgram || appliedMasks != fCurrentProgramMaskCount;
    bool equationDirty = data->fBlendEquation != fPrevious.fBlendEquation;
    // A draw's own mask goes to the unit and slot after the pushed masks: the
    // same mask at another depth must be bound there again.
    const U32 ownMaskSlot = maskCount + 1;
    const bool ownMaskFits = ownMaskSlot <= U32(kMaxMaskCount);
    bool maskTextureDirty = data->fMaskTexture != fPrevious.fMaskTexture
        || (data->fMaskTexture && ownMaskFits && fBoundMaskTextures[ownMaskSlot + 1] != data->fMaskTexture);
    bool maskUniformDirty = data->fMaskUniform != fPrevious.fMaskUniform
        || (data->fMaskUniform && ownMaskFits && fBoundMaskUniforms[ownMaskSlot] != data->fMaskUniform);
    Uniform* const userUniforms[4] = {data->fUserUniform0, data->fUserUniform1, data->fUserUniform2, data->fUserUniform3};
    Uniform** const previousUniforms[4] = {
        &fPrevious.fUserUniform0, &fPrevious.fUserUniform1, &fPrevious.fUserUniform2, &fPrevious.fUserUniform3};
    bool userDirty[4];
    bool anyUserDirty = false;
    for (int n = 0; n < 4; ++n) {
        // A null user uniform likewise keeps what its slot already holds and does not split the
        // batch.
        userDirty[n] = userUniforms[n] && userUniforms[n] != *previousUniforms[n];
        anyUserDirty = anyUserDirty || userDirty[n];
    }


    if (!IsDirectPath(geometry)) {
        bool sameState = !(blendDirty || fill0Dirty || fill1Dirty || programDirty || equationDirty
            || maskTextureDirty || maskUniformDirty || anyUserDirty);
        // Read before fPrevious.fGeometry is replaced below, because UpdateBatch has to know about
        // the draw before this one.
        bool previousOnGPU = fPrevious.fGeometry && fPrevious.fGeometry->GetStoredOnGPU();
        // Strips and triangle lists are batched as one triangle list; a run of
        // quads as four vertices each. A quad joins a triangle list as its two
        // triangles; anything else joining a run of quads first turns the run
        // into a triangle list, so one state stays one draw.
        Geometry::Mode batchMode = BatchedMode(geometry->GetPrimitiveType());
        const bool isQuad = IsBatchedQuad(geometry);
        const bool isQuadList = IsBatchedQuadList(geometry);
        // Runs of quad lists take nothing else, nor join anything else.
        bool mayAppend = sameState && fPreviousPrimitiveType == Geometry::kTriangles
            && batchMode == Geometry::kTriangles && !previousOnGPU && fBatchQuadList == isQuadList;
        fPrevious.fGeometry = geometry;

        bool appended = false;
        if (isQuadList) {
            InsertQuadList(geometry, mayAppend, previousOnGPU);
            appended = true;
        } else if (fCurrentGeometry && mayAppend) {
            // A quad keeps its four vertices only in a run of quads or an empty run; among plain
            // triangles it is copied as six.
            const bool asQuad = isQuad && (fBatchQuads || fVertexCount == 0);
            const U32 needed = NeededVertexCount(geometry, asQuad);
            const U32 used = fCurrentGeometry->GetVerticesUsed();
            const U32 allocated = fCurrentGeometry->GetVerticesAllocated();
            // Other triangles joining a run of quads turn it into a triangle
            // list of six vertices a quad first.
            const bool expand = fBatchQuads && !asQuad && fVertexCount > 0;
            bool fits;
            if (asQuad && fBatchQuads && fVertexCount > 0) {
                fits = RunTakes(fNextRunFormat) && QuadFits();
            } else if (asQuad) {
                fits = used + 4 <= allocated && used + 4 <= kMaxBatchVertices && (used & 3u) == 0;
            } else {
                // Half the count times three turns four vertices a quad into six: a run of 8
                // becomes 12, and the new triangles follow.
                const U32 end = expand ? fVertexOffset + fVertexCount / 2 * 3 + needed : used + needed;
                // The expansion grows in place, so the run must also be the last thing in the
                // geometry.
                fits = end <= allocated && (!expand || RunEnd() == used);
            }
            if (fits) {
                if (expand) {
                    ExpandQuadRun();
                }
                AppendToBatch(geometry, needed, asQuad);
                appended = true;
            }
        }
        if (!appended) {
            const U32 needed = NeededVertexCount(geometry, isQuad);
            if (fCurrentGeometry) {
                // A run of quads starts on a multiple of four, within reach of
                // the 16-bit quad indices.
                U32 used = fCurrentGeometry->GetVerticesUsed();
                // Rounds up to a multiple of four: 5, 6 and 7 become 8, and 8 stays.
                U32 start = isQuad ? (used + 3u) & ~3u : used;
                bool room = start + needed <= fCurrentGeometry->GetVerticesAllocated()
                    && (!isQuad || start + needed <= kMaxBatchVertices);
                UpdateBatch(room, previousOnGPU, needed);
            } else {
                UpdateBatch(false, previousOnGPU, needed);
            }
            U32 used = fCurrentGeometry->GetVerticesUsed();
            if (isQuad && (used & 3u)) {
                // Repeats the rounding on the geometry UpdateBatch settled on, which may be
                // another one: a used count of 6 gets 2 unused slots. They count as demand too, so
                // that the next frame's size has room for them.
                U32 pad = 4u - (used & 3u);
                fCurrentGeometry->SetVerticesUsed(used + pad);
                fVertexOffset = used + pad;
                fBatchedThisFrame += pad;
            }
            AppendToBatch(geometry, needed, isQuad);
        }

        fPreviousPrimitiveType = batchMode;
        // CopyVertexData has written pairs of line ends, so the range is drawn as lines; a line
        // loop is copied unchanged and keeps its mode.
        if (fWireframeEnabled) {
            if (fPreviousPrimitiveType != Geometry::kLineLoop) {
                fPreviousPrimitiveType = Geometry::kLines;
            }
            if (geometry->GetStoredOnGPU() && !geometry->GetGPUResource()) {
                QueueCreate(geometry);
            }
        }
    } else {
        // This draw reads the geometry's own buffers, so the open batch range is closed first and
        // cannot be mixed with it.
        FlushBatch();
        // The geometry actually bound, not the previous draw's: the batch may
        // have been re-bound since (render-target switches, flushes).
        if (geometry != fBoundGeometry) {
            if (!geometry->GetGPUResource()) {
                QueueCreate(geometry);
            }
            RecordBindGeometry(geometry);
        }
        fPrevious.fGeometry = geometry;
        // The batch position is set aside, since the offset and count now describe this geometry;
        // UpdateBatch returns to it when told that the previous draw was stored on the GPU.
        fCachedVertexOffset = fVertexOffset;
        fCachedVertexCount = fVertexCount;
        fVertexOffset = 0;
        fVertexCount = geometry->GetVerticesUsed();
        fIndexCount = geometry->GetIndicesUsed();
        fPreviousPrimitiveType = geometry->GetPrimitiveType();
        fBatchQuads = false;
        fBatchFormat = Program::kFullVertices;
        fBatchQuadList = false;
    }

    // Any value but zero means that the open range holds something to draw;
    // CheckAndInsertDrawCommand tests it and resets it.
    ++fInsertionLimit;

    if (blendDirty) {
        fBackCommandBuffer->SetBlendFunction(data->fBlendMode);
        fPrevious.fBlendMode = data->fBlendMode;
    }

    if (equationDirty) {
        // The equations differ here, so blending is switched only on entering or leaving the
        // disabled state; a change from add to subtract leaves it on.
        if (fPrevious.fBlendEquation == RenderTypes::kDisabledEquation) {
            fBackCommandBuffer->SetBlendEnabled(true);
        } else if (data->fBlendEquation == RenderTypes::kDisabledEquation) {
            fBackCommandBuffer->SetBlendEnabled(false);
        }
        fBackCommandBuffer->SetBlendEquation(data->fBlendEquation);
        fPrevious.fBlendEquation = data->fBlendEquation;
    }

    Texture* const fills[2] = {data->fFillTexture0, data->fFillTexture1};
    bool fillDirty[2] = {fill0Dirty, fill1Dirty};
    Texture** const previousFills[2] = {&fPrevious.fFillTexture0, &fPrevious.fFillTexture1};
    for (U32 unit = 0; unit < 2; ++unit) {
        if (!fillDirty[unit]) {
            continue;
        }
        Texture* texture = fills[unit];
        if (!texture->GetGPUResource()) {
            QueueCreate(texture);
        }
        fBackCommandBuffer->BindTexture(texture, unit);
        *previousFills[unit] = texture;
        if (fStatisticsEnabled) {
            ++fStatistics.fTextureBindCount;
        }
        // The size of one texel in texture coordinates, zero for an empty dimension. For a retina
        // texture the second pair is divided by the content scale: 256 by 128 at scale 2 gives
        // 1/256, 1/128, 1/512 and 1/256.
        float w = texture->GetWidth() ? 1.0f / float(texture->GetWidth()) : 0.0f;
        float h = texture->GetHeight() ? 1.0f / float(texture->GetHeight()) : 0.0f;
        float s = w, t = h;
        if (texture->IsRetina()) {
            s = fContentScaleX != 0.0f ? s / fContentScaleX : s;
            t = fContentScaleY != 0.0f ? t / fContentScaleY : t;
        }
        fTexelSize->SetValue(w, h, s, t);
        fBackCommandBuffer->BindUniform(fTexelSize, 6);
        if (fStatisticsEnabled) {
            ++fStatistics.fUniformBindCount;
        }
    }

    // A mask on the draw itself counts as one more than those pushed, and so selects the next
    // program version.
    U32 drawMaskCount = maskCount + (data->fMaskTexture ? 1 : 0);
    U32 drawAppliedMasks = drawMaskCount < U32(kMaxMaskCount) ? drawMaskCount : U32(kMaxMaskCount);
    if (drawMaskCount > U32(kMaxMaskCount) && data->fMaskTexture) {
        WarnTooManyMasks();
    }

    if (data->fProgram != fPrevious.fProgram || drawAppliedMasks != fCurrentProgramMaskCount) {
        Program* program = data->fProgram;
        if (!program->GetGPUResource()) {
            QueueCreate(program);
        }
        // Wireframe has a single version, used whatever the number of masks.
        Program::Version version
            = fWireframeEnabled ? Program::kWireframe : static_cast<Program::Version>(drawAppliedMasks);
        fBackCommandBuffer->BindProgram(program, version);
        fPrevious.fProgram = program;
        if (fStatisticsEnabled) {
            ++fStatistics.fProgramBindCount;
        }
        fCurrentProgramMaskCount = drawAppliedMasks;
    }

    // The draw's own mask uses the next unit and slot, when one is left.
    bool ownMaskApplies = drawMaskCount <= U32(kMaxMaskCount);
    // The numbering is that of PushMask: with one mask pushed, the draw's own is the second and
    // takes unit 3 and slot 2.
    if (maskTextureDirty && data->fMaskTexture && ownMaskApplies) {
        BindTexture(data->fMaskTexture, drawMaskCount + 1);
        fBoundMaskTextures[drawMaskCount + 1] = data->fMaskTexture;
    }
    // Stored even when null or not applied, so that the next draw is compared with this one's
    // mask.
    fPrevious.fMaskTexture = data->fMaskTexture;

    if (maskUniformDirty && data->fMaskUniform && ownMaskApplies) {
        BindUniform(data->fMaskUniform, drawMaskCount);
        fBoundMaskUniforms[drawMaskCount] = data->fMaskUniform;
    }
    fPrevious.fMaskUniform = data->fMaskUniform;

    for (U32 n = 0; n < 4; ++n) {
        if (userDirty[n]) {
            BindUniform(userUniforms[n], 8 + n);
            *previousUniforms[n] = userUniforms[n];
        }
    }
}

// Closes the open range and begins an empty one, in the current geometry if keep is set and
// otherwise in one from the pool with room for at least vertexCount. keep requires a current
// geometry. After a draw stored on the GPU, the position comes from the cached values, and a kept
// batch geometry is bound again.
void Renderer::UpdateBatch(bool keep, bool previousOnGPU, U32 vertexCount)
{
    CheckAndInsertDrawCommand();
    // Taken before the format is reset, since the length of a packed run depends on it.
    const U32 runEnd = RunEnd();
    fBatchFormat = Program::kFullVertices;
    fBatchQuadList = false;

    if (!previousOnGPU || fWireframeEnabled) {
        fVertexOffset = runEnd;
        fVertexCount = 0;
        fIndexCount = 0;
        if (keep) {
            return;
        }
    } else {
        fVertexOffset = fCachedVertexOffset;
        fVertexCount = fCachedVertexCount;
        if (keep) {
            RecordBindGeometry(fCurrentGeometry);
            fVertexOffset += fVertexCount;
            fVertexCount = 0;
            fIndexCount = 0;
            return;
        }
        fVertexOffset = fCachedVertexOffset + fCachedVertexCount;
        fVertexCount = 0;
        fIndexCount = 0;
    }

    // Sized by demand, so a frame of one texture is one draw: at most
    // kMaxBatchVertices at a time, and never less than this draw needs. Past
    // the previous frame's demand the size doubles with what this frame has
    // batched so far.
    U32 remaining = fBatchDemand > fBatchedThisFrame ? fBatchDemand - fBatchedThisFrame : fBatchedThisFrame;
    // With a demand of 1000 and 300 slots batched, 700 are asked for; with 1500 batched, the
    // demand is passed and the request is another 1500.
    if (remaining > kMaxBatchVertices) {
        remaining = kMaxBatchVertices;
    }
    // Marks sizes found by doubling, so that BeginFrame can clear the pool once a real demand is
    // known.
    if (fBatchDemand == 0 && fBatchedThisFrame > 0) {
        fGeometryPool->MarkGuessed();
    }
    fCurrentGeometry = fGeometryPool->GetOrCreate(vertexCount > remaining ? vertexCount : remaining);
    if (!fCurrentGeometry->GetGPUResource()) {
        QueueCreate(fCurrentGeometry);
    }
    fVertexOffset = 0;
    RecordBindGeometry(fCurrentGeometry);
    if (fStatisticsEnabled) {
        ++fStatistics.fGeometryBindCount;
    }
}

// Closes the range while staying in the current geometry. If there is none yet, one is taken from
// the pool, although no vertices wait for it.
void Renderer::FlushBatch()
{
    bool previousOnGPU = fPrevious.fGeometry && fPrevious.fGeometry->GetStoredOnGPU();
    UpdateBatch(fCurrentGeometry != nullptr, previousOnGPU, 0);
}

// Records the open range as one draw and does nothing when no geometry has been inserted since the
// last one, so it can be called ahead of any state change.
void Renderer::CheckAndInsertDrawCommand()
{
    if (!fInsertionLimit) {
        return;
    }
    if (fPreviousPrimitiveType == Geometry::kIndexedTriangles) {
        fBackCommandBuffer->DrawIndexed(fIndexOffset, fIndexCount, fPreviousPrimitiveType);
    } else if (fPreviousPrimitiveType == Geometry::kTriangles && fBatchQuadList) {
        // Packed runs pass their start in bytes, because their vertices are not full ones: slot 10
        // lies at 440. Full-vertex draws below pass a vertex index.
        fBackCommandBuffer->DrawCompactQuadList(fVertexOffset * U32(sizeof(Geometry::Vertex)), fVertexCount);
    } else if (fPreviousPrimitiveType == Geometry::kTriangles && fBatchQuads
               && fBatchFormat == Program::kFrameVertices) {
        fBackCommandBuffer->DrawFrameQuadBatch(fVertexOffset * U32(sizeof(Geometry::Vertex)), fVertexCount);
    } else if (fPreviousPrimitiveType == Geometry::kTriangles && fBatchQuads
               && fBatchFormat == Program::kCompactVertices) {
        fBackCommandBuffer->DrawCompactQuadBatch(fVertexOffset * U32(sizeof(Geometry::Vertex)), fVertexCount);
    } else if (fPreviousPrimitiveType == Geometry::kTriangles && fBatchQuads) {
        fBackCommandBuffer->DrawQuadBatch(fVertexOffset, fVertexCount);
    } else if (fPreviousPrimitiveType == Geometry::kTriangles && fBoundGeometry == fCurrentGeometry
               && fVertexOffset + fVertexCount <= kMaxBatchVertices) {
        // Only for triangles in the batch geometry that end within kMaxBatchVertices; triangles
        // drawn from a geometry's own buffers use the plain draw.
        fBackCommandBuffer->DrawTriangleBatch(fVertexOffset, fVertexCount);
    } else {
        fBackCommandBuffer->Draw(fVertexOffset, fVertexCount, fPreviousPrimitiveType);
    }
    if (fStatisticsEnabled) {
        ++fStatistics.fDrawCallCount;
        U32 count = fVertexCount;
        switch (fPreviousPrimitiveType) {
        case Geometry::kTriangleStrip:
        case Geometry::kTriangleFan:
            if (count >= 2) {
                fStatistics.fTriangleCount += count - 2;
            }
            break;
        case Geometry::kTriangles:
            // Four stored vertices make two triangles in a run of quads, so 12 vertices count as 6
            // triangles there, but as 4 in a plain list.
            fStatistics.fTriangleCount += fBatchQuads || fBatchQuadList ? fVertexCount / 2 : fVertexCount / 3;
            break;
        case Geometry::kIndexedTriangles: fStatistics.fTriangleCount += fIndexCount / 3; break;
        case Geometry::kLineLoop: fStatistics.fLineCount += fVertexCount; break;
        case Geometry::kLines: fStatistics.fLineCount += fVertexCount / 2; break;
        default: break;
        }
    }
    fInsertionLimit = 0;
}

static inline void CopyPair(Geometry::Vertex*& out, const Geometry::Vertex& a, const Geometry::Vertex& b)
{
    *out++ = a;
    *out++ = b;
}

// Writes the geometry in the form the batch draws. The destination must have room for
// NeededVertexCount(geometry, false) vertices; without vertex data nothing is written.
void Renderer::CopyVertexData(const Geometry* geometry, Geometry::Vertex* destination)
{
    const Geometry::Vertex* v = geometry->GetVertexData();
    U32 n = geometry->GetVerticesUsed();
    if (!v || n == 0) {
        return;
    }
    Geometry::Vertex* out = destination;
    Geometry::Mode mode = geometry->GetPrimitiveType();

    if (fWireframeEnabled) {
        switch (mode) {
        case Geometry::kTriangleStrip:
            if (n >= 2) {
                // Each step adds two edges and the last pair closes the strip, so no edge is drawn
                // twice: four vertices give 0-1, 0-2, 1-2, 1-3 and 2-3.
                for (U32 i = 0; i + 2 < n; ++i) {
                    CopyPair(out, v[i], v[i + 1]);
                    CopyPair(out, v[i], v[i + 2]);
                }
                CopyPair(out, v[n - 2], v[n - 1]);
            }
            return;
        case Geometry::kTriangleFan:
            if (n >= 2) {
                // Edges shared by neighbouring triangles appear once: four vertices give 0-1, 1-2,
                // 0-2, 2-3 and finally 0-3.
                for (U32 j = 1; j + 1 < n; ++j) {
                    CopyPair(out, v[0], v[j]);
                    CopyPair(out, v[j], v[j + 1]);
                }
                CopyPair(out, v[0], v[n - 1]);
            }
            return;
        case Geometry::kTriangles:
            // Stops before an incomplete triangle, in line with the rounding in NeededVertexCount.
            for (U32 i = 0; i + 2 < n; i += 3) {
                CopyPair(out, v[i], v[i + 1]);
                CopyPair(out, v[i + 1], v[i + 2]);
                CopyPair(out, v[i + 2], v[i]);
            }
            return;
        case Geometry::kIndexedTriangles: {
            const Geometry::Index* idx = geometry->GetIndexData();
            U32 count = idx ? geometry->GetIndicesUsed() : 0;
            for (U32 i = 0; i + 2 < count; i += 3) {
                // An index beyond the vertices used reads vertex 0 instead.
                const Geometry::Vertex& a = v[idx[i] < n ? idx[i] : 0];
                const Geometry::Vertex& b = v[idx[i + 1] < n ? idx[i + 1] : 0];
                const Geometry::Vertex& c = v[idx[i + 2] < n ? idx[i + 2] : 0];
                CopyPair(out, a, b);
                CopyPair(out, b, c);
                CopyPair(out, c, a);
            }
            return;
        }
        default: break;
        }
        memcpy(out, v, sizeof(Geometry::Vertex) * n);
        return;
    }

    if (mode == Geometry::kTriangleStrip) {
        // Batched as a triangle list, in the strip's own order and winding.
        for (U32 i = 0; i + 2 < n; ++i) {
            // Every second triangle of a strip winds the other way, so its first two vertices are
            // swapped: five vertices give 0 1 2, 2 1 3 and 2 3 4.
            const bool odd = (i & 1) != 0;
            *out++ = v[odd ? i + 1 : i];
            *out++ = v[odd ? i : i + 1];
            *out++ = v[i + 2];
        }
        return;
    }
    memcpy(out, v, sizeof(Geometry::Vertex) * n);
}

S32 Renderer::GetMaxTextureSize()
{
    return CommandBuffer::GetMaxTextureSize();
}

const char* Renderer::GetGlString(const char* name)
{
    return CommandBuffer::GetGlString(name);
}

bool Renderer::GetGpuSupportsHighPrecisionFragmentShaders()
{
    return CommandBuffer::GetGpuSupportsHighPrecisionFragmentShaders();
}

S32 Renderer::GetMaxVertexTextureUnits()
{
    return CommandBuffer::GetMaxVertexTextureUnits();
}

// ----------------------------------------------------------------------------

void Translation3x3(float tx, float ty, float* out)
{
    // Stored column by column, so the translation stands in elements 6 and 7 and acts on points
    // whose third component is 1.
    const float m[9] = {1, 0, 0, 0, 1, 0, tx, ty, 1};
    memcpy(out, m, sizeof(m));
}

void Scale3x3(float sx, float sy, float* out)
{
    const float m[9] = {sx, 0, 0, 0, sy, 0, 0, 0, 1};
    memcpy(out, m, sizeof(m));
}

// Positive angles turn the x axis towards the y axis: 90 degrees takes (1, 0) to (0, 1), up to
// rounding.
void Rotation3x3(float degrees, float* out)
{
    float radians = degrees * float(M_PI) / 180.0f;
    float c = cosf(radians), s = sinf(radians);
    const float m[9] = {c, s, 0, -s, c, 0, 0, 0, 1};
    memcpy(out, m, sizeof(m));
}

// Gives a times b, so b acts on a point first: a move by 10 times a scale by 2 takes x = 3 to 6
// and then 16. The result is built in a local array, so out may be a or b.
void Multiply3x3(const float* a, const float* b, float* out)
{
    float r[9];
    for (int col = 0; col < 3; ++col) {
        for (int row = 0; row < 3; ++row) {
            float sum = 0;
            for (int k = 0; k < 3; ++k) {
                sum += a[k * 3 + row] * b[col * 3 + k];
            }
            r[col * 3 + row] = sum;
        }
    }
    memcpy(out, r, sizeof(r));
}

// The same order and the same allowance for out as in Multiply3x3.
void Multiply4x4(const float* a, const float* b, float* out)
{
    float r[16];
    for (int col = 0; col < 4; ++col) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k) {
                sum += a[k * 4 + row] * b[col * 4 + k];
            }
            r[col * 4 + row] = sum;
        }
    }
    memcpy(out, r, sizeof(r));
}

void MultiplyVec3Mat3(const float* v, const float* m, float* out)
{
    float r[3];
    for (int row = 0; row < 3; ++row) {
        r[row] = m[0 * 3 + row] * v[0] + m[1 * 3 + row] * v[1] + m[2 * 3 + row] * v[2];
    }
    memcpy(out, r, sizeof(r));
}

// Treats v as a column vector. SetScissor passes one array as both v and out, which works because
// the result is built in r first.
void MultiplyVec4Mat4(const float* v, const float* m, float* out)
{
    float r[4];
    for (int row = 0; row < 4; ++row) {
        r[row] = m[0 * 4 + row] * v[0] + m[1 * 4 + row] * v[1] + m[2 * 4 + row] * v[2] + m[3 * 4 + row] * v[3];
    }
    memcpy(out, r, sizeof(r));
}

// Divides by w, which must not be zero, and maps -1 to 0, 0 to the middle and 1 to the full size.
// y grows in the same direction as in clip space.
void ClipToWindow(const float* clip, float width, float height, float* out)
{
    float x = (clip[0] / clip[3] * 0.5f + 0.5f) * width;
    float y = (clip[1] / clip[3] * 0.5f + 0.5f) * height;
    out[0] = x;
    out[1] = y;
}

static void Normalize3(float* v)
{
    float len = sqrtf(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector stays zero instead of becoming NaN.
    if (len > 0.0f) {
        v[0] /= len;
        v[1] /= len;
        v[2] /= len;
    }
}

static void Cross3(const float* a, const float* b, float* out)
{
    float r[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    memcpy(out, r, sizeof(r));
}

// Builds a right-handed view that looks along negative z. The up vector must not be parallel to
// the view direction, or the side axis becomes zero and the matrix collapses. For an eye at (0, 0,
// 0.5) looking at the origin with y up, the axes stay as they are and z shifts by -0.5.
void CreateViewMatrix(float eyeX, float eyeY, float eyeZ, float centerX, float centerY, float centerZ, float upX,
    float upY, float upZ, float* out)
{
    float f[3] = {centerX - eyeX, centerY - eyeY, centerZ - eyeZ};
    Normalize3(f);
    float up[3] = {upX, upY, upZ};
    Normalize3(up);
    float s[3];
    Cross3(f, up, s);
    Normalize3(s);
    float u[3];
    Cross3(s, f, u);
    const float eye[3] = {eyeX, eyeY, eyeZ};
    float m[16] = {
        s[0], u[0], -f[0], 0,
        s[1], u[1], -f[1], 0,
        s[2], u[2], -f[2], 0,
        -(s[0] * eye[0] + s[1] * eye[1] + s[2] * eye[2]),
        -(u[0] * eye[0] + u[1] * eye[1] + u[2] * eye[2]),
        (f[0] * eye[0] + f[1] * eye[1] + f[2] * eye[2]),
        1,
    };
    memcpy(out, m, sizeof(m));
}

// Maps left and bottom to -1 and right and top to 1, so exchanging bottom and top flips the
// picture. No pair of bounds may be equal, as their difference is a divisor. With near 0 and far
// 1, z = -0.5 lands at depth 0.
void CreateOrthoMatrix(float left, float right, float bottom, float top, float zNear, float zFar, float* out)
{
    float m[16] = {};
    m[0] = 2.0f / (right - left);
    m[5] = 2.0f / (top - bottom);
    m[10] = -2.0f / (zFar - zNear);
    m[12] = -(right + left) / (right - left);
    m[13] = -(top + bottom) / (top - bottom);
    m[14] = -(zFar + zNear) / (zFar - zNear);
    m[15] = 1.0f;
    memcpy(out, m, sizeof(m));
}

// fovy is the full vertical angle in radians, and aspect is width over height. zNear and zFar must
// differ.
void CreatePerspectiveMatrix(float fovy, float aspect, float zNear, float zFar, float* out)
{
    float t = tanf(fovy / 2.0f);
    float m[16] = {};
    m[0] = 1.0f / (t * aspect);
    m[5] = 1.0f / t;
    m[10] = -(zNear + zFar) / (zFar - zNear);
    // Puts -z into w, so the later division shrinks distant points; at z = -zNear the depth comes
    // out as -1, and at z = -zFar as 1.
    m[11] = -1.0f;
    m[14] = -2.0f * zFar * zNear / (zFar - zNear);
    memcpy(out, m, sizeof(m));
}

} // namespace Vex
