// The display's five stages, the deferred release of render resources and
// userdata proxies, and the objects updated every frame. A frame is drawn
// only when something was invalidated, the draw mode forces it, updatables
// exist or the last frame drew a time-dependent effect.
#pragma once

#include "Vex_Allocator.h"
#include "Vex_Array.h"

#include <set>

struct lua_State;

namespace Vex {

class CPUResource;
class Display;
class DisplayObject;
class LuaUserdataProxy;
class PlatformSurface;
class ProfilingState;
class Renderer;
class StageObject;

// An object that advances every frame (emitters, particle systems).
class MUpdatable {
public:
    virtual void QueueUpdate() = 0;
    // object (and what it holds) was just taken out of the display tree.
    virtual void DidRemoveObject(const DisplayObject& object) {}

protected:
    virtual ~MUpdatable() = default;
};

class Scene {
public:
    // Invalidates a userdata proxy with the Lua state (installed by the
    // userdata-proxy module; without it queued proxies are only forgotten).
    typedef void (*ProxyInvalidator)(LuaUserdataProxy* proxy, lua_State* L);

    Scene(Vex_Allocator* allocator, Display& display);
    ~Scene();

    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // Draws the frame when needed, then collects (every case).
    void Render(Renderer& renderer, PlatformSurface& surface, ProfilingState* profiling);
    // Draws one object of the current stage into the bound target.
    void RenderObject(Renderer& renderer, PlatformSurface& surface, DisplayObject& object);
    // Advances the frame counter; empties the release queues every 4th
    // call, finalizes the orphanage and invalidates queued proxies every 32nd.
    void Collect();

    void QueueRelease(CPUResource* resource);
    void QueueReleaseProxy(LuaUserdataProxy* proxy);
    void Invalidate() { fIsValid = false; }
    bool IsValid() const { return fIsValid; }
    // No drawing needed: valid, no forced draw mode, no updatables.
    bool IsRenderSkippable() const;

    void QueueUpdatables();
    void AddUpdatable(MUpdatable* object);
    void RemoveUpdatable(MUpdatable* object);
    // Tells every updatable that object was removed from the tree.
    void DidRemoveObject(const DisplayObject& object);
    size_t GetUpdatableCount() const { return fUpdatables.size(); }

    StageObject& GetCurrentStage() const { return *fCurrentStage; }
    StageObject& GetOffscreenRoot() const { return *fOffscreenRoot; }
    StageObject& GetOrphanage() const { return *fOrphanage; }
    StageObject& GetHitTestOrphanage() const { return *fHitTestOrphanage; }
    StageObject& GetOverlay() const { return *fOverlay; }
    Display& GetDisplay() const { return fDisplay; }
    Vex_Allocator* GetAllocator() const { return fAllocator; }

    U8 GetFrameCounter() const { return fFrameCounter; }
    // Frames drawn so far (recorded, swapped and executed).
    U32 GetRenderCount() const { return fRenderCount; }
    S32 GetQueuedReleaseCount() const;
    S32 GetQueuedProxyCount() const { return fProxyQueue.Length(); }

    static void SetProxyInvalidator(ProxyInvalidator invalidator);

private:
    void ClearToBackground(Renderer& renderer) const;
    void InvalidateProxies(lua_State* L);

    Vex_Allocator* fAllocator;
    Display& fDisplay;
    PtrArray<CPUResource>* fFrontQueue;
    PtrArray<CPUResource>* fBackQueue;
    StageObject* fCurrentStage;
    StageObject* fOffscreenRoot;
    StageObject* fOrphanage;
    StageObject* fHitTestOrphanage;
    StageObject* fOverlay;
    Array<LuaUserdataProxy*> fProxyQueue;
    bool fIsValid;
    U8 fFrameCounter;
    U32 fRenderCount;
    std::set<MUpdatable*> fUpdatables;
};

} // namespace Vex
