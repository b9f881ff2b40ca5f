// Bases of platform services that report to one Lua listener later: the
// notifier (listener reference, direct call, dispatch deferred to the next
// frame through the Runtime's Scheduler) and the media provider (suspends the
// Runtime while its native screen is shown, reports one "completion").
#pragma once

#include "Vex_Allocator.h"
#include "Vex_LuaContext.h"
#include "Vex_Scheduler.h"

#include <atomic>
#include <memory>

struct lua_State;

namespace Vex {

class MEvent;
class Runtime;

class PlatformNotifier {
public:
    static const int kNoRef = -2;

    // The tasks of a notifier reach it through this cell; the notifier
    // clears it when it dies, so its pending tasks are dropped, not run.
    struct Link {
        explicit Link(PlatformNotifier* n, const LuaStateHolder& holder) : notifier(n), stateHandle(holder) {}
        std::atomic<PlatformNotifier*> notifier;
        LuaStateHolder stateHandle;
    };

    // A deferred dispatch: calls the notifier's listener (or the override) on
    // the main thread during the Scheduler's run. Owns the event.
    class DispatchTask : public Task {
    public:
        DispatchTask(const std::shared_ptr<Link>& link, MEvent* event, int refOverride, bool releaseOverride);
        ~DispatchTask() override;

        void operator()(Scheduler& sender) override;

    private:
        std::shared_ptr<Link> fLink;
        MEvent* fEvent;
        int fRefOverride;
        bool fReleaseOverride;  // a dropped task frees the override reference
    };

public:
    PlatformNotifier(const LuaStateHolder& stateHandle, bool isPersistent);
    virtual ~PlatformNotifier() = 0;

    PlatformNotifier(const PlatformNotifier&) = delete;
    PlatformNotifier& operator=(const PlatformNotifier&) = delete;

    // Calls the listener with the event: a function with (event), a table's
    // method named after the event with (table, event). A one-shot notifier
    // releases its listener before the call.
    virtual void CallListener(const char* eventName, const MEvent& event);

    // Releases the current listener, then keeps a reference to the value at
    // index when it is a function or a table. L is the state (or coroutine)
    // whose stack holds the value; null means the notifier's own state.
    void SetListenerRef(int index, lua_State* L = nullptr);
    // Takes over a registry reference made by the caller.
    void SetRawListenerRef(int ref);
    bool HasListener() const { return fListenerRef.load(std::memory_order_acquire) != kNoRef; }
    int GetListenerRef() const { return fListenerRef.load(std::memory_order_acquire); }
    bool IsPersistent() const { return fIsPersistent; }
    // The state while the handle is valid, else null.
    lua_State* GetLuaState() const { return fStateHandle.GetLuaState(); }
    const LuaStateHolder& GetStateHandle() const { return fStateHandle; }
    // Releases the listener.
    void CleanupNotifier();

    // Queues a call of the listener with a heap-allocated event for the next
    // frame; the notifier owns the event in every case (it is destroyed at
    // once when there is no listener, no valid state or no Runtime). Callable
    // from any thread.
    void ScheduleDispatch(MEvent* event);
    // The same with a registry reference that replaces the listener for that
    // one call (the notifier need not have a listener of its own).
    void ScheduleDispatchWithRef(MEvent* event, int ref);

private:
    bool Schedule(MEvent* event, int refOverride);

    LuaStateHolder fStateHandle;
    std::atomic<int> fListenerRef;
    bool fIsPersistent;
    std::shared_ptr<Link> fLink;
};

// The base of native pickers and players: one-shot listener, a Runtime held
// suspended while the native screen is shown, and one "completion" event.
class PlatformMediaProviderBase : public PlatformNotifier {
public:
    // Flag bit 31: do not suspend the Runtime while the native screen is shown.
    static const U32 kDoNotSuspendFlag = 0x80000000u;
    // Flag bit 0: the video player shows its playback controls.
    static const U32 kShowControlsFlag = 0x1u;

    // Adds the event's fields to the "completion" table on the top.
    typedef void (*CompletionCallback)(lua_State* L, void* data);

public:
    explicit PlatformMediaProviderBase(const LuaStateHolder& stateHandle);
    ~PlatformMediaProviderBase() override;

    virtual void SetFlag(U32 mask, bool on);
    S32 GetFlags() const { return fFlags; }
    bool IsFlag(U32 mask) const { return ((U32)fFlags & mask) != 0; }

    // Suspends the Runtime (with events) unless bit 31 is set; records it.
    void BeginSession(Runtime& runtime);
    // Resumes the recorded Runtime unless bit 31 is set; releases the listener.
    void EndSession();
    // Calls the listener once with a "completion" event completed by the
    // callback, then ends the session.
    void DispatchCompletion(CompletionCallback callback, void* data);

    Runtime* GetSessionRuntime() const { return fRuntime; }

private:
    Runtime* fRuntime;
    S32 fFlags;
    unsigned long fSessions;  // sessions begun
};

} // namespace Vex
