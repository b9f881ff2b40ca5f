#include "Vex_PlatformNotifier.h"

#include "Vex_Event.h"
#include "Vex_LuaContext.h"
#include "Vex_Runtime.h"

#include "lua.h"
#include "lauxlib.h"

namespace Vex {

namespace {

// Calls table[name](table, ...) inside the protected call, so that an __index
// error of the listener is reported like any listener error.
int CallTableMethod(lua_State* L)
{
    lua_getfield(L, 1, lua_tostring(L, lua_upvalueindex(1)));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, 0);
    return 0;
}

// Pushes what to call for the listener reference: the function, or the method
// caller and the table. Returns the number of values pushed (0: nothing to call).
int PushListener(lua_State* L, int ref, const char* eventName)
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    if (lua_isfunction(L, -1)) {
        return 1;
    }
    if (lua_istable(L, -1)) {
        lua_pushstring(L, eventName ? eventName : "");
        lua_pushcclosure(L, CallTableMethod, 1);
        lua_insert(L, -2);
        return 2;
    }
    lua_pop(L, 1);
    return 0;
}

} // namespace

// ----------------------------------------------------------------------------
// DispatchTask

PlatformNotifier::DispatchTask::DispatchTask(const std::shared_ptr<Link>& link, MEvent* event, int refOverride,
                                             bool releaseOverride)
    : Task(false), fLink(link), fEvent(event), fRefOverride(refOverride), fReleaseOverride(releaseOverride)
{
}

PlatformNotifier::DispatchTask::~DispatchTask()
{
    // An override the task never handed to a listener would stay in the
    // registry for the life of the state.
    if (fRefOverride != kNoRef && fReleaseOverride) {
        if (lua_State* L = fLink->stateHandle.GetLuaState()) {
            luaL_unref(L, LUA_REGISTRYINDEX, fRefOverride);
        }
    }
    delete fEvent;
}

void PlatformNotifier::DispatchTask::operator()(Scheduler&)
{
    PlatformNotifier* notifier = fLink->notifier.load(std::memory_order_acquire);
    if (!notifier || !fEvent) {
        // The notifier is gone: the task is dropped.
        return;
    }
    const int saved = notifier->fListenerRef.load(std::memory_order_acquire);
    const bool overridden = fRefOverride != kNoRef;
    if (overridden) {
        notifier->fListenerRef.store(fRefOverride, std::memory_order_release);
    }
    notifier->CallListener(fEvent->Name(), *fEvent);
    // The listener may have deleted the notifier.
    notifier = fLink->notifier.load(std::memory_order_acquire);
    if (overridden) {
        if (notifier) {
            notifier->fListenerRef.store(saved, std::memory_order_release);
        }
        // A one-shot notifier released the override during the call; a
        // persistent one leaves it to its owner.
        fRefOverride = kNoRef;
    }
}

// ----------------------------------------------------------------------------
// PlatformNotifier

PlatformNotifier::PlatformNotifier(const LuaStateHolder& stateHandle, bool isPersistent)
    : fStateHandle(stateHandle),
      fListenerRef(kNoRef),
      fIsPersistent(isPersistent),
      fLink(std::make_shared<Link>(this, stateHandle))
{
}

PlatformNotifier::~PlatformNotifier()
{
    fLink->notifier.store(nullptr, std::memory_order_release);
    CleanupNotifier();
}

void PlatformNotifier::SetListenerRef(int index, lua_State* L)
{
    CleanupNotifier();
    lua_State* own = GetLuaState();
    if (!own) {
        return;
    }
    if (!L) {
        L = own;
    }
    const int type = lua_type(L, index);
    if (type == LUA_TFUNCTION || type == LUA_TTABLE) {
        lua_pushvalue(L, index);
        fListenerRef.store(luaL_ref(L, LUA_REGISTRYINDEX), std::memory_order_release);
    }
}

void PlatformNotifier::SetRawListenerRef(int ref)
{
    fListenerRef.store(ref, std::memory_order_release);
}

void PlatformNotifier::CleanupNotifier()
{
    const int ref = fListenerRef.exchange(kNoRef, std::memory_order_acq_rel);
    if (ref == kNoRef) {
        return;
    }
    if (lua_State* L = GetLuaState()) {
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
    }
}

void PlatformNotifier::CallListener(const char* eventName, const MEvent& event)
{
    lua_State* L = GetLuaState();
    const int ref = fListenerRef.load(std::memory_order_acquire);
    if (ref == kNoRef || !L) {
        return;
    }
    const int top = lua_gettop(L);
    const int nargs = PushListener(L, ref, eventName ? eventName : event.Name());
    // A one-shot notifier calls at most once, even if the listener re-enters.
    if (!fIsPersistent) {
        CleanupNotifier();
    }
    if (nargs > 0) {
        const int pushed = event.Push(L);
        LuaContext::DoCall(L, nargs - 1 + pushed, 0);
    }
    // A failed call leaves its (already reported) error object.
    lua_settop(L, top);
}

bool PlatformNotifier::Schedule(MEvent* event, int refOverride)
{
    lua_State* L = GetLuaState();
    Runtime* runtime = L ? LuaContext::GetRuntime(L) : nullptr;
    if (!runtime) {
        return false;
    }
    runtime->GetScheduler().Append(new DispatchTask(fLink, event, refOverride, !fIsPersistent));
    return true;
}

void PlatformNotifier::ScheduleDispatch(MEvent* event)
{
    if (!event) {
        return;
    }
    if (!HasListener() || !Schedule(event, kNoRef)) {
        delete event;
    }
}

void PlatformNotifier::ScheduleDispatchWithRef(MEvent* event, int ref)
{
    if (!event) {
        return;
    }
    if (!Schedule(event, ref)) {
        delete event;
    }
}

// ----------------------------------------------------------------------------
// PlatformMediaProviderBase

PlatformMediaProviderBase::PlatformMediaProviderBase(const LuaStateHolder& stateHandle)
    : PlatformNotifier(stateHandle, false), fRuntime(nullptr), fFlags(0), fSessions(0)
{
}

PlatformMediaProviderBase::~PlatformMediaProviderBase() = default;

void PlatformMediaProviderBase::SetFlag(U32 mask, bool on)
{
    U32 flags = (U32)fFlags;
    flags = on ? (flags | mask) : (flags & ~mask);
    fFlags = (S32)flags;
}

void PlatformMediaProviderBase::BeginSession(Runtime& runtime)
{
    if (!IsFlag(kDoNotSuspendFlag)) {
        runtime.Suspend(true);
    }
    fRuntime = &runtime;
    ++fSessions;
}

void PlatformMediaProviderBase::EndSession()
{
    if (!IsFlag(kDoNotSuspendFlag) && fRuntime) {
        fRuntime->Resume(true);
    }
    fRuntime = nullptr;
    CleanupNotifier();
}

void PlatformMediaProviderBase::DispatchCompletion(CompletionCallback callback, void* data)
{
    lua_State* L = GetLuaState();
    const int ref = GetListenerRef();
    const unsigned long session = fSessions;
    Runtime* suspended = !IsFlag(kDoNotSuspendFlag) ? fRuntime : nullptr;
    if (ref != kNoRef && L) {
        const int top = lua_gettop(L);
        const int nargs = PushListener(L, ref, CompletionEvent::kName);
        if (nargs > 0) {
            // One shot: released before the call.
            CleanupNotifier();
            CompletionEvent event;
            const int pushed = event.Push(L);
            if (callback && pushed > 0) {
                callback(L, data);
            }
            LuaContext::DoCall(L, nargs - 1 + pushed, 0);
        }
        lua_settop(L, top);
    }
    if (fSessions != session) {
        // The listener began the next session (a picker or video opened from
        // "completion"): its listener and Runtime stay; only this session's
        // suspension ends.
        if (suspended) {
            suspended->Resume(true);
        }
        return;
    }
    EndSession();
}

} // namespace Vex
