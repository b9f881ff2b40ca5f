// The object that drives one application: loading (archive, Lua context,
// configuration, display, shell, main chunk), the frame, the scheduler,
// suspension and resumption with an elapsed-time clock that skips suspended
// intervals, event dispatch and ordered shut-down.
#pragma once

#include "Vex_Allocator.h"
#include "Vex_PlatformTimer.h"
#include "Vex_Scheduler.h"
#include "Vex_String.h"

struct lua_State;

namespace Vex {

class Archive;
class CachedResource;
class LuaContext;
class MEvent;
class MPlatform;
class MRuntimeDelegate;
class PhysicsWorld;
class Display;
class PlatformOpenALPlayer;
// The display the Runtime owns: the display model's Vex::Display.
typedef Display RuntimeDisplay;

// Storage of cached resources (textures, fonts) by key.
class MCachedResourceLibrary {
public:
    // The resource stored under key, or null.
    virtual CachedResource* GetResource(const char* key) const = 0;
    // Stores resource under key; a null resource unlinks and clears the entry.
    virtual void SetResource(CachedResource* resource, const char* key) = 0;
    virtual Vex_Allocator* GetAllocator() const = 0;
    virtual void MarkRecentlyUsed(CachedResource& resource) = 0;

protected:
    virtual ~MCachedResourceLibrary() = default;
};

// Brackets listener calls (the platform's begin and end of a runtime section).
class MCriticalSection {
public:
    virtual void Begin() const = 0;
    virtual void End() const = 0;

protected:
    virtual ~MCriticalSection() = default;
};

// Told just before each "enterFrame" dispatch.
class MDisplayFrameDelegate {
public:
    virtual void WillDispatchFrameEvent(const RuntimeDisplay& display) = 0;

protected:
    virtual ~MDisplayFrameDelegate() = default;
};

// The time source of the Runtime's clock (absolute-time ticks).
class MRuntimeClock {
public:
    virtual U64 GetAbsoluteTime() const = 0;

protected:
    virtual ~MRuntimeClock() = default;
};

// A reference-counted record of the Runtime's resource cache, kept in a list
// from least to most recently used.
class CachedResource {
public:
    // With a key, registers itself with the library.
    CachedResource(MCachedResourceLibrary& library, const char* key);

    CachedResource(const CachedResource&) = delete;
    CachedResource& operator=(const CachedResource&) = delete;

    void Retain() { ++fCount; }
    // Destroys the record when the count was 1 or less.
    void Release();

    const char* GetKey() const { return fKey.GetString(); }
    S32 GetCount() const { return fCount; }

protected:
    virtual ~CachedResource();

private:
    friend class Runtime;

    S32 fCount;
    MCachedResourceLibrary& fLibrary;
    String fKey;
    CachedResource* fPrev;
    CachedResource* fNext;
};

class Runtime : public MCallback,
                public MCachedResourceLibrary,
                public MCriticalSection,
                public MDisplayFrameDelegate {
public:
    enum Property : U16 {
        kIsOrientationLocked = 0x1,
        kLaunchOption = 0x2,
        kIsApplicationLoaded = 0x4,
        kIsMainLoading = 0x8,
        kShouldExitOnError = 0x20,
        kShowRuntimeErrors = 0x40,
        kKeepLoaders = 0x80,
        kPlatformReserved100 = 0x100,
        kDeferFirstFrame = 0x200,
        kSkipRender = 0x400,
        kLoadFromFileSystem = 0x800,
        kPlatformReserved1000 = 0x1000,
        kShowRuntimeErrorsSet = 0x4000,
    };

    enum SuspendOverride : U32 {
        kBackgroundAudio = 0x1,
        kBackgroundLocation = 0x2,
        kBackgroundVoIP = 0x8,
    };

    enum LaunchFlags {
        kLaunchDefault = 0x0,
        kLaunchOption1 = 0x1,
        kLaunchRunShell = 0x2,
        kLaunchNoAudio = 0x4,
    };

    enum SuspendState : S8 {
        kNotStarted = -1,
        kRunning = 0,
        kSuspended = 1,
    };

    struct LoadParameters {
        LoadParameters() : launchFlags(kLaunchRunShell), orientation(1), contentWidth(-1), contentHeight(-1) {}

        int launchFlags;
        int orientation;
        int contentWidth;
        int contentHeight;
    };

    // The main chunk as a scheduler task: runs once, in the first frame or
    // when the shell completes.
    class LoadMainTask : public Task {
    public:
        void operator()(Scheduler& sender) override;
    };

public:
    // The timer calls callback, or the Runtime itself when it is null. When the
    // Lua context or the timer cannot be made, the platform's RaiseError is
    // called and IsValid() answers false: the caller must not load.
    Runtime(const MPlatform& platform, MCallback* callback = nullptr);
    ~Runtime() override;

    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    bool IsValid() const;

    // 0 on success, 1 on failure.
    int LoadApplication(const LoadParameters& parameters);
    int LoadApplication(int launchFlags, int orientation);
    void BeginRunLoop();

    // One frame.
    void operator()() override;

    void DispatchEvent(const MEvent& event);
    void DispatchSystemEvent(int type);
    void DispatchInternalSystemEvent(int type);

    void Suspend(bool dispatchEvents = true);
    void Resume(bool dispatchEvents = true);
    void CoreResume();
    void SetSuspendOverrideProperty(U32 mask, bool value);
    U32 GetSuspendOverrideProperties() const { return fSuspendOverride; }

    // Full Lua collection, then the display's orphaned objects.
    void Collect();
    // Renders once without updating.
    void Render();

    // Elapsed time since construction without suspended intervals.
    U64 GetElapsedTime() const;
    double GetElapsedMS() const;

    // Replaces the monotonic clock (null restores it) and restarts the
    // elapsed-time clock at the new source's now. Call before loading.
    void SetClock(const MRuntimeClock* clock);
    U64 GetAbsoluteTime() const;

    void SetProperty(U16 mask, bool value);
    bool IsProperty(U16 mask) const { return (fProperties & mask) != 0; }
    U16 GetProperties() const { return fProperties; }

    int PushLaunchArgs(bool create);
    void ReleaseLaunchArgs();

    void SetDelegate(const MRuntimeDelegate* delegate) { fDelegate = delegate; }
    const MRuntimeDelegate* GetDelegate() const { return fDelegate; }

    Vex_Allocator* GetAllocator() const override { return fAllocator; }
    const MPlatform& Platform() const { return fPlatform; }
    RuntimeDisplay& GetDisplay() const { return *fDisplay; }
    LuaContext& VMContext() const { return *fVMContext; }
    lua_State* L() const;
    Scheduler& GetScheduler() const { return *fScheduler; }
    // The shared audio player; null before loading and with kLaunchNoAudio.
    PlatformOpenALPlayer* GetAudioPlayer() const { return fAudioPlayer; }
    Archive* GetArchive() const { return fArchive; }
    PhysicsWorld& GetPhysicsWorld() const { return *fPhysicsWorld; }
    PlatformTimer* GetTimer() const { return fTimer; }
    U8 GetFPS() const { return fFPS; }
    U32 GetFrame() const { return fFrame; }
    S8 GetSuspendState() const { return fIsSuspended; }
    bool IsSuspended() const { return fIsSuspended == kSuspended; }
    const char* GetLaunchAnalytics() const { return fLaunchAnalytics.GetString(); }

    // Passes a device orientation change to the display.
    void SetOrientation(int orientation);
    void WindowDidResize(int orientation) { SetOrientation(orientation); }

    // The script-error recursion guard (the error path sets and clears it).
    bool IsHandlingError() const { return fIsHandlingError; }
    void SetHandlingError(bool value) { fIsHandlingError = value; }

    // MCachedResourceLibrary
    CachedResource* GetResource(const char* key) const override;
    void SetResource(CachedResource* resource, const char* key) override;
    void MarkRecentlyUsed(CachedResource& resource) override;

    // MCriticalSection
    void Begin() const override;
    void End() const override;

    // MDisplayFrameDelegate
    void WillDispatchFrameEvent(const RuntimeDisplay& display) override;

private:
    bool PushConfig(lua_State* L);
    void ReadConfig(lua_State* L);
    bool RunShell();
    void LoadMain();
    void DisableLoaders(lua_State* L);

    static int PushShellArgs(lua_State* L);
    static int OnShellComplete(lua_State* L);
    static Archive* ArchiveOfState(lua_State* L);

private:
    String fLaunchAnalytics;
    Vex_Allocator* fAllocator;
    const MPlatform& fPlatform;
    U64 fStartTime;
    U64 fSuspendedTime;
    U64 fSuspendStart;
    CachedResource* fCacheSentinel;
    RuntimeDisplay* fDisplay;
    LuaContext* fVMContext;
    PlatformTimer* fTimer;
    Scheduler* fScheduler;
    Archive* fArchive;
    PhysicsWorld* fPhysicsWorld;
    U8 fFPS;
    S8 fIsSuspended;
    U16 fProperties;
    U32 fSuspendOverride;
    U32 fFrame;
    int fLaunchArgsRef;
    const MRuntimeDelegate* fDelegate;
    const MRuntimeClock* fClock;
    bool fIsHandlingError;
    PlatformOpenALPlayer* fAudioPlayer;
};

// BeginRuntime on entry; the display's collection and EndRuntime on exit.
class RuntimeGuard {
public:
    explicit RuntimeGuard(Runtime& runtime);
    ~RuntimeGuard();

    RuntimeGuard(const RuntimeGuard&) = delete;
    RuntimeGuard& operator=(const RuntimeGuard&) = delete;

private:
    Runtime& fRuntime;
};

} // namespace Vex
