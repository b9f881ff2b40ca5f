/*
 * Draws the display's frame and paces the release of what the frames no longer need. Render
 * records the current stage and then the overlay into the renderer, swaps, and has the commands
 * executed on a worker or in the same call. When IsRenderSkippable allows it, all of that is left
 * out, but Collect still runs, so releases go on while the picture stands still. fIsValid links
 * the calls: Invalidate clears it, and a drawn frame sets it again unless the frame depends on
 * time.
 */
#include "Vex_Scene.h"

#include "Vex_PhysicsWorld.h"
#include "Vex_Runtime.h"

#include "Vex_CPUResource.h"
#include "Vex_Display.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_PlatformSurface.h"
#include "Vex_Profiling.h"
#include "Vex_Renderer.h"
#include "Vex_Runtime.h"
#include "Vex_StageObject.h"
#include "Vex_TextureFactory.h"

namespace Vex {

namespace {

// Shared by all scenes, and null until SetProxyInvalidator installs a function.
Scene::ProxyInvalidator sProxyInvalidator = nullptr;

// Adds a named entry to the open profile; without a profiling state it does nothing, so Render can
// call it unconditionally.
void Mark(ProfilingState* profiling, const char* name)
{
    if (profiling) {
        profiling->AddEntry(profiling->GetOpen(), Profiling::Entry(name));
    }
}

} // namespace

Scene::Scene(Vex_Allocator* allocator, Display& display)
    : fAllocator(allocator),
      fDisplay(display),
      fFrontQueue(new PtrArray<CPUResource>(allocator)),
      fBackQueue(new PtrArray<CPUResource>(allocator)),
      fCurrentStage(nullptr),
      fOffscreenRoot(nullptr),
      fOrphanage(nullptr),
      fHitTestOrphanage(nullptr),
      fOverlay(nullptr),
      fProxyQueue(allocator),
      fIsValid(false),
      fFrameCounter(0),
      fRenderCount(0),
      fUpdatables()
{
    // The stages are made in the body because each receives *this: by now the queues exist and the
    // stage pointers are null rather than undefined.
    fCurrentStage = new StageObject(allocator, *this);
    fOffscreenRoot = new StageObject(allocator, *this);
    fOrphanage = new StageObject(allocator, *this);
    fHitTestOrphanage = new StageObject(allocator, *this);
    fOverlay = new StageObject(allocator, *this);
}

Scene::~Scene()
{
    // The stages go before the queues, so a resource queued while a stage is being destroyed still
    // has a queue to land in. fUpdatables and fProxyQueue are plain members and outlive this body.
    delete fOverlay;
    fOverlay = nullptr;
    delete fHitTestOrphanage;
    fHitTestOrphanage = nullptr;
    delete fOrphanage;
    fOrphanage = nullptr;
    delete fCurrentStage;
    fCurrentStage = nullptr;
    delete fOffscreenRoot;
    fOffscreenRoot = nullptr;
    delete fBackQueue;
    fBackQueue = nullptr;
    delete fFrontQueue;
    fFrontQueue = nullptr;
}

bool Scene::IsRenderSkippable() const
{
    return fIsValid && fDisplay.GetDrawMode() != Display::kForceRender && fUpdatables.empty();
}

void Scene::ClearToBackground(Renderer& renderer) const
{
    const U32 color = fDisplay.GetDefaults().GetBackgroundColor();
    // k is 1/255: a channel of 255 becomes 1.0 and one of 128 about 0.502.
    const float k = 0.003921569f;
    renderer.Clear(DisplayDefaults::ColorChannel(color, 0) * k, DisplayDefaults::ColorChannel(color, 1) * k,
                   DisplayDefaults::ColorChannel(color, 2) * k, DisplayDefaults::ColorChannel(color, 3) * k);
}

void Scene::Render(Renderer& renderer, PlatformSurface& surface, ProfilingState* profiling)
{
    if (!IsRenderSkippable()) {
        const float total = float(fDisplay.GetRuntime().GetElapsedMS() / 1000.0);
        const float delta = fDisplay.GetDeltaTime();
        renderer.BeginFrame(total, delta, fDisplay.GetSx(), fDisplay.GetSy());
        Mark(profiling, "Scene: Begin Render");
        TextureFactory& textures = fDisplay.GetTextureFactory();
        textures.Preload(renderer);
        Mark(profiling, "Scene: Preload");
        textures.UpdateTextures(renderer);
        Mark(profiling, "Scene: UpdateTextures");
        renderer.SetMultisampleEnabled(fDisplay.IsMultisampleRequested());
        renderer.SetViewport(0, 0, fDisplay.GetViewportWidth(), fDisplay.GetViewportHeight());
        float view[16];
        float projection[16];
        fDisplay.GetViewProjectionMatrix(view, projection);
        renderer.SetFrustum(view, projection);
        Mark(profiling, "Scene: Setup");

        ClearToBackground(renderer);
        const Matrix identity;
        fCurrentStage->UpdateTransform(identity);
        fCurrentStage->Prepare(fDisplay);
        Mark(profiling, "Scene: Issue Clear Command");

        const int mode = fDisplay.GetDrawMode();
        // WillDraw and DidDraw bracket both the stage and the physics view. kHybrid satisfies both
        // mode tests, so it draws the stage first and the debug view over it.
        fCurrentStage->WillDraw(renderer);
        if (mode <= Display::kHybrid) {
            fDisplay.SetWireframe(mode == Display::kWireframe);
            fCurrentStage->Draw(renderer);
            // Wireframe is switched off again at once, so the overlay below is drawn normally.
            fDisplay.SetWireframe(false);
        }
        // Hybrid and debug modes add the physics world's debug view, which
        // draws nothing until a physics world exists.
        if (mode >= Display::kHybrid) {
            fDisplay.GetRuntime().GetPhysicsWorld().DebugDraw(renderer);
        }
        fCurrentStage->DidDraw(renderer);

        fOverlay->UpdateTransform(identity);
        fOverlay->Prepare(fDisplay);
        fOverlay->Draw(renderer);

        renderer.EndFrame();
        // A time-dependent effect leaves the scene invalid, which makes the next Render draw again
        // even if nobody calls Invalidate.
        fIsValid = renderer.GetTimeDependencyCount() == 0;
        Mark(profiling, "Scene: Issue Draw Commands");

        if (!renderer.HasWorker()) {
            surface.SetCurrent();
        }
        renderer.Swap();
        Mark(profiling, "Scene: Swap");
        // BeginWorkerFlush is asked only if the renderer can use a worker. If either refuses, the
        // frame just swapped is executed and flushed here instead, so it is not lost.
        if (renderer.CanRenderOnWorker() && surface.BeginWorkerFlush()) {
            // Executed and presented while the next frame is prepared.
            renderer.RenderOnWorker();
            Mark(profiling, "Scene: Render On Worker");
        } else {
            surface.SetCurrent();
            renderer.Render();
            Mark(profiling, "Scene: Process Render Commands");
            surface.Flush();
            Mark(profiling, "Scene: Flush");
        }
        ++fRenderCount;
    }
    Collect();
    Mark(profiling, "Scene: Collect");
}

void Scene::RenderObject(Renderer& renderer, PlatformSurface& surface, DisplayObject& object)
{
    // An object outside the current stage is ignored before the clear, so the bound target keeps
    // its contents.
    if (object.GetStage() != fCurrentStage) {
        return;
    }
    ClearToBackground(renderer);
    const Matrix identity;
    object.UpdateTransform(identity);
    object.Prepare(fDisplay);
    object.WillDraw(renderer);
    object.Draw(renderer);
    object.DidDraw(renderer);
    surface.Flush();
    fIsValid = true;
}

void Scene::Collect()
{
    // The counter is a U8 and wraps from 255 to 0; since 256 is a multiple of both 4 and 32, the
    // rhythm of the two tests below is unbroken.
    ++fFrameCounter;
    if ((fFrameCounter & 3) == 0) {
        // Two queues delay the release, so a resource is not dropped while a recent frame may
        // still use it. One queued after call 5 moves to the back queue in call 8 and is emptied
        // in call 12. The wait thus ends in the fifth to eighth Collect after queuing.
        fBackQueue->Empty();
        PtrArray<CPUResource>* t = fFrontQueue;
        fFrontQueue = fBackQueue;
        fBackQueue = t;
    }
    if ((fFrameCounter & 31) == 0) {
        lua_State* L = fDisplay.GetL();
        // The orphans are released first, so that proxies queued during that release are
        // invalidated in the same pass.
        GroupObject::ReleaseChildren(L, *this, *fOrphanage);
        InvalidateProxies(L);
    }
}

void Scene::InvalidateProxies(lua_State* L)
{
    if (sProxyInvalidator && L) {
        // Length is read again on each pass, so a proxy appended by the callback is handled too,
        // before the queue is emptied.
        for (S32 i = 0; i < fProxyQueue.Length(); ++i) {
            sProxyInvalidator(fProxyQueue[i], L);
        }
    }
    fProxyQueue.Empty();
}

void Scene::QueueRelease(CPUResource* resource)
{
    if (resource) {
        fFrontQueue->Append(resource);
    }
}

void Scene::QueueReleaseProxy(LuaUserdataProxy* proxy)
{
    if (proxy) {
        fProxyQueue.Append(proxy);
    }
}

S32 Scene::GetQueuedReleaseCount() const
{
    return fFrontQueue->Length() + fBackQueue->Length();
}

void Scene::QueueUpdatables()
{
    // A copy: an update may add or remove updatables.
    const std::set<MUpdatable*> current = fUpdatables;
    for (MUpdatable* object : current) {
        // The copy may still name an object that an earlier update removed; the lookup compares
        // its address without touching the object. Objects added during the loop wait for the next
        // call.
        if (fUpdatables.count(object)) {
            object->QueueUpdate();
        }
    }
}

void Scene::AddUpdatable(MUpdatable* object)
{
    if (object) {
        fUpdatables.insert(object);
    }
}

void Scene::RemoveUpdatable(MUpdatable* object)
{
    fUpdatables.erase(object);
}

void Scene::DidRemoveObject(const DisplayObject& object)
{
    // Iterating a copy lets an updatable remove itself from the set inside the callback.
    const std::set<MUpdatable*> current = fUpdatables;
    for (MUpdatable* updatable : current) {
        updatable->DidRemoveObject(object);
    }
}

void Scene::SetProxyInvalidator(ProxyInvalidator invalidator)
{
    sProxyInvalidator = invalidator;
}

} // namespace Vex
