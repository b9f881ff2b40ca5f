/*
 * Runs one Lua game by tying together the Lua state, display, physics world, scheduler, frame
 * timer and audio player. After construction, LoadApplication opens the archive, reads the config,
 * initializes the display and queues the main script or starts the shell. BeginRunLoop then starts
 * the timer, and a frame runs queued tasks, updates and renders. Frames and events are bracketed
 * by the platform's BeginRuntime and EndRuntime. Suspending stops the timer and keeps the pause
 * out of the elapsed time. Cached resources are found through a table in the Lua registry and
 * ordered by use in a ring.
 */
#include "Vex_Runtime.h"

#include "Vex_PhysicsWorld.h"

#include "Vex_Archive.h"
#include "Vex_ConfigCheck.h"
#include "Vex_Console.h"
#include "Vex_EmbeddedModules.h"
#include "Vex_Event.h"
#include "Vex_Lua.h"
#include "Vex_LuaContext.h"
#include "Vex_MPlatform.h"
#include "Vex_PlatformOpenALPlayer.h"
#include "Vex_RuntimeDelegate.h"
#include "Vex_RuntimeDisplay.h"
#include "Vex_RuntimeEvents.h"
#include "Vex_Time.h"

#include "lua.h"
#include "lauxlib.h"

namespace Vex {

namespace {

const char kArchiveName[] = "resource.tavrin-archive";

// Replaces dofile, load and loadfile: the upvalue is the global's name.
int LoaderStub(lua_State* L)
{
    Vex_Printf("Error: %s() is not available because the parser is not loaded",
               lua_tostring(L, lua_upvalueindex(1)));
    return 0;
}

} // namespace

// ----------------------------------------------------------------------------
// CachedResource

CachedResource::CachedResource(MCachedResourceLibrary& library, const char* key)
    : fCount(0), fLibrary(library), fKey(library.GetAllocator()), fPrev(this), fNext(this)
{
    // Starting linked to itself makes unlinking valid before the resource joins a ring. A null
    // key, as the sentinel has, keeps it out of the library's table.
    if (key) {
        fKey.Set(key);
        fLibrary.SetResource(this, key);
    }
}

CachedResource::~CachedResource()
{
    // Leaves the ring and becomes self-linked before SetResource(nullptr) is called, because that
    // call looks up the key, can find this object again and repeats the unlinking, which then
    // changes nothing.
    fPrev->fNext = fNext;
    fNext->fPrev = fPrev;
    fPrev = fNext = this;
    if (fKey.GetString()) {
        fLibrary.SetResource(nullptr, fKey.GetString());
    }
}

void CachedResource::Release()
{
    // The count starts at 0, so a creator has to Retain to own a reference. At a count of 2 the
    // first Release leaves 1 and the second deletes; a Release without a Retain deletes at once.
    const S32 count = fCount--;
    if (count <= 1) {
        delete this;
    }
}

// ----------------------------------------------------------------------------
// RuntimeGuard

RuntimeGuard::RuntimeGuard(Runtime& runtime) : fRuntime(runtime)
{
    fRuntime.Platform().BeginRuntime(fRuntime);
}

RuntimeGuard::~RuntimeGuard()
{
    fRuntime.GetDisplay().Collect();
    fRuntime.Platform().EndRuntime(fRuntime);
}

// ----------------------------------------------------------------------------
// Construction and destruction

Runtime::Runtime(const MPlatform& platform, MCallback* callback)
    : fLaunchAnalytics(platform.GetAllocator()),
      fAllocator(platform.GetAllocator()),
      fPlatform(platform),
      fStartTime(Vex_GetAbsoluteTime()),
      fSuspendedTime(0),
      fSuspendStart(0),
      fCacheSentinel(nullptr),
      fDisplay(nullptr),
      fVMContext(nullptr),
      fTimer(nullptr),
      fScheduler(nullptr),
      fArchive(nullptr),
      fPhysicsWorld(nullptr),
      fFPS(30),
      fIsSuspended(kNotStarted),
      fProperties(0),
      fSuspendOverride(0),
      fFrame(0),
      fLaunchArgsRef(LUA_NOREF),
      fDelegate(nullptr),
      fClock(nullptr),
      fIsHandlingError(false),
      fAudioPlayer(nullptr)
{
    fCacheSentinel = new CachedResource(*this, nullptr);
    fPhysicsWorld = new PhysicsWorld(fAllocator);
    fDisplay = new RuntimeDisplay(*this);
    fVMContext = LuaContext::New(fAllocator, platform, this);
    fTimer = platform.CreateTimerWithCallback(callback ? *callback : *this);
    fScheduler = new Scheduler(*this);
    // -2 marks that no launch arguments table exists yet; PushLaunchArgs, LoadMain and
    // ReleaseLaunchArgs test for it.
    fLaunchArgsRef = -2;
    fCacheSentinel->Retain();

    // A failure is reported but the object still exists; IsValid then turns LoadApplication,
    // BeginRunLoop and the frame call into early returns.
    if (!fVMContext) {
        platform.RaiseError(0, "Could not create the Lua state: not enough memory.");
    } else if (!fTimer) {
        platform.RaiseError(0, "Could not create the frame timer.");
    }
}

Runtime::~Runtime()
{
    // No collision event is built while the runtime is torn down.
    fPhysicsWorld->RemoveContactListener();
    if (fDelegate) {
        fDelegate->WillDestroy(*this);
    }
    if (fVMContext) {
        // Handlers of the exit event still find the display, scheduler and Lua state, so this must
        // precede the deletions below. The event is dropped if LoadApplication never succeeded.
        DispatchSystemEvent(SystemEvent::kOnAppExit);
    }
    if (fAudioPlayer) {
        fAudioPlayer->ReleaseChannelListeners();
        PlatformOpenALPlayer::ReleaseInstance();
        fAudioPlayer = nullptr;
    }

    delete fArchive;
    fArchive = nullptr;
    delete fScheduler;
    fScheduler = nullptr;

    if (fTimer) {
        fTimer->Stop();
        delete fTimer;
        fTimer = nullptr;
    }

    fDisplay->TeardownExternalTextures();
    fPlatform.ReleasePluginObjects();

    if (fVMContext) {
        ReleaseLaunchArgs();
        delete fVMContext;
        // From here L() is null, so resources destroyed later still leave the ring, but
        // SetResource returns before it touches the registry table, which went with the state.
        fVMContext = nullptr;
    }
    SetProperty(kIsMainLoading, false);

    fPhysicsWorld->ReleaseDisplayResources();
    delete fDisplay;
    fDisplay = nullptr;

    // Last: the display's objects have let go of their bodies.
    delete fPhysicsWorld;
    fPhysicsWorld = nullptr;

    // Other resources may have the sentinel as a neighbour and write to its links when destroyed,
    // so it goes after them.
    fCacheSentinel->Release();
    fCacheSentinel = nullptr;
}

bool Runtime::IsValid() const
{
    return fVMContext != nullptr && fTimer != nullptr;
}

lua_State* Runtime::L() const
{
    return fVMContext ? fVMContext->L() : nullptr;
}

// ----------------------------------------------------------------------------
// Loading

Archive* Runtime::ArchiveOfState(lua_State* L)
{
    Runtime* runtime = LuaContext::GetRuntime(L);
    return runtime ? runtime->GetArchive() : nullptr;
}

int Runtime::LoadApplication(int launchFlags, int orientation)
{
    LoadParameters parameters;
    parameters.launchFlags = launchFlags;
    parameters.orientation = orientation;
    return LoadApplication(parameters);
}

// Returns 0 once the main script is queued or the shell has run, 1 on failure. The delegate must
// be set beforehand: without one, neither step is taken and the result stays 1.
int Runtime::LoadApplication(const LoadParameters& parameters)
{
    if (!IsValid()) {
        return 1;
    }

    String archivePath(fAllocator);
    fPlatform.PathForFile(kArchiveName, MPlatform::kSystemResourceDir, MPlatform::kDefaultPathFlags, archivePath);

    fVMContext->Initialize(fPlatform, this);
    lua_State* L = fVMContext->L();

    if (!IsProperty(kKeepLoaders)) {
        DisableLoaders(L);
    }

    if (!IsProperty(kLoadFromFileSystem)) {
        if (archivePath.IsEmpty()) {
            return 1;
        }
        fArchive = new Archive(fAllocator, archivePath.GetString());
        if (!fArchive->HasResource("main.lu")) {
            Vex_Printf("ERROR: %s holds no main.lu: the game cannot start", archivePath.GetString());
            return 1;
        }
        Archive::SetLoaderLookup(ArchiveOfState);
        Archive::SetProtectedCall(LuaContext::DoCall);
        Lua::InsertPackageLoader(L, Archive::LuaLoader, 1, fArchive);
    }

    if (PushConfig(L)) {
        CheckConfigContent(L, -1);
        if (fDelegate) {
            fDelegate->WillReadConfig(*this, L);
        }
        ReadConfig(L);
    } else {
        // An empty table stands in for the content, since the display and the size fields below
        // need a table at contentIndex. ReadConfig is skipped, so the frame rate stays at 30.
        lua_createtable(L, 0, 2);
    }
    const int contentIndex = lua_gettop(L);

    if (!(parameters.launchFlags & kLaunchNoAudio) && !fAudioPlayer) {
        // Fetched after ReadConfig, which sets the playback frequency and the source limit.
        fAudioPlayer = PlatformOpenALPlayer::SharedInstance();
        fAudioPlayer->SetNotifier(PlatformOpenALPlayer::CreateNotifier(L));
    }

    // A size from the launch parameters replaces the config's width and height, but as a pair: 320
    // by 0 leaves both as configured.
    if (parameters.contentWidth > 0 && parameters.contentHeight > 0) {
        lua_pushinteger(L, parameters.contentWidth);
        lua_setfield(L, contentIndex, "width");
        lua_pushinteger(L, parameters.contentHeight);
        lua_setfield(L, contentIndex, "height");
    }

    int result = 1;
    {
        RuntimeGuard guard(*this);
        fDisplay->Initialize(L, contentIndex, parameters.orientation);
        if (fDelegate) {
            fDelegate->DidInitializeDisplay(*this, L);
        }

        lua_getglobal(L, "sendLaunchAnalytics");
        // The function is optional, and a result other than a string is dropped. After a failed
        // call, the lua_settop below clears what is left.
        if (lua_isfunction(L, -1)) {
            if (Lua::DoCall(L, 0, 1) == 0) {
                if (lua_type(L, -1) == LUA_TSTRING) {
                    fLaunchAnalytics.Set(lua_tostring(L, -1));
                }
                lua_pop(L, 1);
            }
        } else {
            lua_pop(L, 1);
        }
        lua_settop(L, contentIndex - 1);
        // The config has been used by now; clearing the global keeps main.lu from finding it.
        lua_pushnil(L);
        lua_setglobal(L, "application");

        SetProperty(kLaunchOption, (parameters.launchFlags & kLaunchOption1) != 0);

        if (fDelegate) {
            // The shell decides when the game starts: main is not queued here but by
            // OnShellComplete, which the shell receives as onShellComplete.
            if (parameters.launchFlags & kLaunchRunShell) {
                result = RunShell() ? 0 : 1;
            } else {
                fScheduler->Append(new LoadMainTask());
                result = 0;
            }
        }
    }

    if (result == 0) {
        SetProperty(kIsApplicationLoaded, true);
    }
    return result;
}

void Runtime::DisableLoaders(lua_State* L)
{
    static const char* const kNames[] = {"dofile", "load", "loadfile"};
    for (const char* name : kNames) {
        lua_pushstring(L, name);
        lua_pushcclosure(L, LoaderStub, 1);
        lua_setglobal(L, name);
    }
}

// On true, the content table is left on top of the stack. On false there is no result, and a
// failed load clears the stack entirely, so callers must not keep values below.
bool Runtime::PushConfig(lua_State* L)
{
    int status = 0;
    if (IsProperty(kLoadFromFileSystem)) {
        String path(fAllocator);
        fPlatform.PathForFile("config.lua", MPlatform::kResourceDir, MPlatform::kTestFileExists, path);
        if (!path.IsEmpty()) {
            status = LuaContext::RunFile(L, path.GetString(), 0, true);
        } else {
            lua_pushnil(L);
            status = LUA_ERRFILE;
        }
    } else {
        status = fArchive->DoResource(L, "config.lu", 0);
    }
    if (status != 0) {
        lua_settop(L, 0);
        return false;
    }

    if (fDelegate) {
        fDelegate->DidLoadConfig(*this, L);
    }

    lua_getglobal(L, "application");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_getfield(L, -1, "showRuntimeErrors");
    // Records that the setting is present, apart from its value: an explicit false sets this flag
    // but not kShowRuntimeErrors.
    SetProperty(kShowRuntimeErrorsSet, !lua_isnil(L, -1));
    if (lua_toboolean(L, -1)) {
        SetProperty(kShowRuntimeErrors, true);
    }
    lua_pop(L, 1);

    lua_getfield(L, -1, "content");
    if (lua_istable(L, -1)) {
        lua_remove(L, -2);
        return true;
    }
    lua_pop(L, 2);
    return false;
}

void Runtime::ReadConfig(lua_State* L)
{
    const int index = lua_gettop(L);

    lua_getfield(L, index, "multisample");
    if (lua_toboolean(L, -1)) {
        fDisplay->SetMultisampleRequested(true);
    }
    lua_pop(L, 1);

    lua_getfield(L, index, "fps");
    // Just two rates exist: 60 is accepted, and other values such as 45 leave the default 30.
    if (lua_tointeger(L, -1) == 60) {
        fFPS = 60;
    }
    lua_pop(L, 1);

    lua_getfield(L, index, "audioPlayFrequency");
    PlatformOpenALPlayer::SetFrequency((U32)lua_tointeger(L, -1));
    lua_pop(L, 1);

    lua_getfield(L, index, "maxSources");
    PlatformOpenALPlayer::SetMaxSources((int)lua_tointeger(L, -1));
    lua_pop(L, 1);

    lua_getfield(L, index, "exitOnError");
    if (lua_toboolean(L, -1)) {
        SetProperty(kShouldExitOnError, true);
    }
    lua_pop(L, 1);
}

int Runtime::PushShellArgs(lua_State* L)
{
    lua_createtable(L, 0, 2);
    lua_pushcfunction(L, OnShellComplete);
    lua_setfield(L, -2, "onShellComplete");
    return 1;
}

int Runtime::OnShellComplete(lua_State* L)
{
    Runtime* runtime = LuaContext::GetRuntime(L);
    // The runtime is found through the Lua state, since the function has no upvalue. fScheduler is
    // null once the destructor has deleted it, while the Lua state is still alive.
    if (runtime && runtime->fScheduler) {
        runtime->fScheduler->Append(new LoadMainTask());
    }
    return 0;
}

bool Runtime::RunShell()
{
    lua_State* L = fVMContext->L();
    const int top = lua_gettop(L);
    const int status = fVMContext->DoBuffer(luaload_shell, PushShellArgs);
    lua_settop(L, top);
    return status == 0;
}

void Runtime::LoadMainTask::operator()(Scheduler& sender)
{
    sender.GetOwner().LoadMain();
}

void Runtime::LoadMain()
{
    lua_State* L = fVMContext->L();
    SetProperty(kIsMainLoading, true);

    if (fDelegate) {
        Lua::StackGuard guard(L, "WillLoadMain()");
        fDelegate->WillLoadMain(*this);
    }

    const int top = lua_gettop(L);
    // The launch arguments become the main chunk's single argument, or nil if none were created.
    if (fLaunchArgsRef != -2) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, fLaunchArgsRef);
    } else {
        lua_pushnil(L);
    }

    if (IsProperty(kLoadFromFileSystem)) {
        String path(fAllocator);
        fPlatform.PathForFile("main.lua", MPlatform::kResourceDir, MPlatform::kDefaultPathFlags, path);
        if (!path.IsEmpty()) {
            LuaContext::RunFile(L, path.GetString(), 1, true);
        } else {
            Vex_Printf("ERROR: Could not find main.lua in the resource directory");
        }
    } else {
        const int status = fArchive->DoResource(L, "main.lu", 1);
        if (status != 0 && status != LUA_ERRRUN && lua_type(L, -1) == LUA_TSTRING) {
            // The chunk could not be loaded: nothing reported it yet.
            LuaContext::HandleError(L, LuaContext::KindForStatus(status), false);
        }
    }
    lua_settop(L, top);

    // Sent after a failed load of main as well. LoadMain runs as a scheduler task within a frame,
    // so the BeginRuntime and EndRuntime calls of this dispatch nest inside the frame's own.
    DispatchSystemEvent(SystemEvent::kOnAppStart);

    if (fDelegate) {
        Lua::StackGuard guard(L, "DidLoadMain()");
        fDelegate->DidLoadMain(*this);
    }
}

void Runtime::BeginRunLoop()
{
    if (!IsValid()) {
        return;
    }
    // Integer division rounds the timer interval down: 33 ms at 30 fps, 16 ms at 60. The physics
    // interval is a fraction of a second instead, about 0.0333 at 30 fps.
    const U32 interval = 1000 / fFPS;
    fDisplay->SetDelegate(this);
    fDisplay->StartRunLoop();
    fPhysicsWorld->SetFrameInterval(1.0f / (float)fFPS);
    fTimer->SetInterval(interval);
    // If Suspend came before the run loop, the state is kSuspended and the timer is left for
    // CoreResume to start.
    if (fIsSuspended == kNotStarted) {
        fTimer->Start();
        fIsSuspended = kRunning;
    }
    if (!IsProperty(kDeferFirstFrame)) {
        (*this)();
    }
}

int Runtime::PushLaunchArgs(bool create)
{
    lua_State* L = this->L();
    if (!L) {
        return 0;
    }
    if (fLaunchArgsRef == -2) {
        if (!create) {
            lua_pushnil(L);
            return 1;
        }
        lua_newtable(L);
        // luaL_ref pops the value it stores, so a second copy stays behind for the caller.
        lua_pushvalue(L, -1);
        fLaunchArgsRef = luaL_ref(L, LUA_REGISTRYINDEX);
        return 1;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, fLaunchArgsRef);
    return 1;
}

void Runtime::ReleaseLaunchArgs()
{
    lua_State* L = this->L();
    if (L && fLaunchArgsRef != -2) {
        luaL_unref(L, LUA_REGISTRYINDEX, fLaunchArgsRef);
    }
    fLaunchArgsRef = -2;
}

// ----------------------------------------------------------------------------
// Frames, events, suspension

void Runtime::operator()()
{
    if (!IsValid()) {
        return;
    }
    fPlatform.BeginRuntime(*this);
    const S8 was = fIsSuspended;
    fScheduler->Run();
    // A task may suspend the runtime during Run(). That frame skips the update and is not counted,
    // but rendering is not held back; a frame called while already suspended does update, because
    // the state did not change during it.
    const bool suspendedByTask = (was == kRunning || was == kNotStarted) && fIsSuspended == kSuspended;
    if (!suspendedByTask) {
        fDisplay->Update();
        ++fFrame;
    }
    if (!IsProperty(kSkipRender)) {
        fDisplay->Render();
    }
    fDisplay->Collect();
    fPlatform.EndRuntime(*this);
}

void Runtime::Render()
{
    RuntimeGuard guard(*this);
    fDisplay->Render();
}

void Runtime::DispatchEvent(const MEvent& event)
{
    if (!fVMContext) {
        return;
    }
    fPlatform.BeginRuntime(*this);
    event.Dispatch(fVMContext->L(), *this);
    fDisplay->Collect();
    fPlatform.EndRuntime(*this);
}

void Runtime::DispatchSystemEvent(int type)
{
    // Events sent before LoadApplication succeeds are dropped here; DispatchInternalSystemEvent
    // has no such check.
    if (IsProperty(kIsApplicationLoaded)) {
        SystemEvent event((SystemEvent::Type)type);
        DispatchEvent(event);
    }
}

void Runtime::DispatchInternalSystemEvent(int type)
{
    InternalSystemEvent event((SystemEvent::Type)type);
    DispatchEvent(event);
}

void Runtime::Suspend(bool dispatchEvents)
{
    const S8 was = fIsSuspended;
    if (was == kRunning && fDelegate) {
        fDelegate->WillSuspend(*this);
    }
    // The state is read again after the callbacks, since a delegate or event handler may itself
    // suspend or resume the runtime.
    if (dispatchEvents && fIsSuspended == kRunning) {
        DispatchSystemEvent(SystemEvent::kOnAppSuspend);
        DispatchInternalSystemEvent(SystemEvent::kOnAppSuspend);
    }
    if (fIsSuspended == kRunning && fTimer) {
        fTimer->Stop();
    }
    if (fIsSuspended == kRunning || fIsSuspended == kNotStarted) {
        fIsSuspended = kSuspended;
        fSuspendStart = GetAbsoluteTime();
    }
    // Override bits hold back parts of the suspension: kBackgroundAudio keeps the player from
    // being suspended, and any set bit skips the platform's Suspend.
    if (fAudioPlayer && (fSuspendOverride & kBackgroundAudio) == 0) {
        fAudioPlayer->Suspend();
    }
    if (fSuspendOverride == 0) {
        fPlatform.Suspend();
    }
    if (was == kRunning && fDelegate && fIsSuspended == kSuspended) {
        fDelegate->DidSuspend(*this);
    }
}

void Runtime::CoreResume()
{
    const S8 was = fIsSuspended;
    if (was == kSuspended) {
        if (fDelegate) {
            fDelegate->WillResume(*this);
        }
        if (fIsSuspended == kSuspended) {
            const U64 now = GetAbsoluteTime();
            // Adds the pause to the total: suspended at tick 500 and resumed at 800 adds 300. A
            // clock that reads earlier than the start adds nothing instead of wrapping.
            if (now > fSuspendStart) {
                fSuspendedTime += now - fSuspendStart;
            }
            fSuspendStart = 0;
            if (fTimer) {
                fTimer->Start();
            }
            fIsSuspended = kRunning;
        }
    }
    if (fAudioPlayer) {
        if (fAudioPlayer->IsSuspended()) {
            fAudioPlayer->Resume();
        } else if (fAudioPlayer->IsInInterruption()) {
            fAudioPlayer->EndInterruption();
        }
    }
    fPlatform.Resume();
    if (was == kSuspended && fDelegate && fIsSuspended == kRunning) {
        fDelegate->DidResume(*this);
    }
}

void Runtime::Resume(bool dispatchEvents)
{
    CoreResume();
    // Overrides last for one suspension and must be set again before the next.
    fSuspendOverride = 0;
    if (dispatchEvents && fIsSuspended == kRunning) {
        DispatchInternalSystemEvent(SystemEvent::kOnAppResume);
        DispatchSystemEvent(SystemEvent::kOnAppResume);
    }
}

void Runtime::SetSuspendOverrideProperty(U32 mask, bool value)
{
    if (value) {
        fSuspendOverride |= mask;
    } else {
        fSuspendOverride &= ~mask;
    }
}

void Runtime::Collect()
{
    if (fVMContext) {
        fVMContext->Collect();
    }
    fDisplay->Collect();
}

void Runtime::SetOrientation(int orientation)
{
    fDisplay->SetOrientation(orientation);
}

// ----------------------------------------------------------------------------
// Time

U64 Runtime::GetAbsoluteTime() const
{
    return fClock ? fClock->GetAbsoluteTime() : Vex_GetAbsoluteTime();
}

void Runtime::SetClock(const MRuntimeClock* clock)
{
    // The clock is kept by pointer and must outlive its use; null goes back to
    // Vex_GetAbsoluteTime. Ticks of two clocks cannot be compared, so elapsed time restarts at 0
    // on the new one.
    fClock = clock;
    fStartTime = GetAbsoluteTime();
    fSuspendedTime = 0;
    fSuspendStart = fIsSuspended == kSuspended ? fStartTime : 0;
}

U64 Runtime::GetElapsedTime() const
{
    // While suspended, time stands still at fSuspendStart. With a start at 100, 300 ticks of past
    // suspensions and now at 1000, the result is 900 - 300 = 600.
    const U64 end = fIsSuspended == kSuspended ? fSuspendStart : GetAbsoluteTime();
    const U64 d = end > fStartTime ? end - fStartTime : 0;
    return fSuspendedTime < d ? d - fSuspendedTime : d;
}

double Runtime::GetElapsedMS() const
{
    // A custom clock must count in the same ticks as Vex_GetAbsoluteTime, because this conversion
    // is applied to both.
    return (double)Vex_AbsoluteToMicroseconds(GetElapsedTime()) / 1000.0;
}

// ----------------------------------------------------------------------------
// Properties

void Runtime::SetProperty(U16 mask, bool value)
{
    if (value) {
        fProperties |= mask;
    } else {
        fProperties &= (U16)~mask;
    }
}

// ----------------------------------------------------------------------------
// Resource cache

CachedResource* Runtime::GetResource(const char* key) const
{
    lua_State* L = this->L();
    if (!L || !key) {
        return nullptr;
    }
    // The cache table sits in the registry under the runtime's own address. It holds bare
    // pointers, so a lookup takes no reference, and a resource removes its entry in its
    // destructor.
    lua_pushlightuserdata(L, const_cast<Runtime*>(this));
    lua_rawget(L, LUA_REGISTRYINDEX);
    CachedResource* result = nullptr;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, key);
        result = static_cast<CachedResource*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return result;
}

void Runtime::SetResource(CachedResource* resource, const char* key)
{
    lua_State* L = this->L();
    if (!key) {
        return;
    }
    // A null resource removes the key: the current holder leaves the ring here, and the nil stored
    // below erases the entry.
    if (!resource) {
        CachedResource* current = GetResource(key);
        if (current) {
            current->fPrev->fNext = current->fNext;
            current->fNext->fPrev = current->fPrev;
            current->fPrev = current->fNext = current;
        }
    }
    if (!L) {
        return;
    }
    lua_pushlightuserdata(L, this);
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_newtable(L);
        lua_pushlightuserdata(L, this);
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    if (resource) {
        lua_pushlightuserdata(L, resource);
    } else {
        lua_pushnil(L);
    }
    lua_setfield(L, -2, key);
    lua_pop(L, 1);
    if (resource) {
        MarkRecentlyUsed(*resource);
    }
}

void Runtime::MarkRecentlyUsed(CachedResource& resource)
{
    if (!fCacheSentinel || &resource == fCacheSentinel) {
        return;
    }
    // The sentinel's fPrev is the most recently used end. Marking A in the ring S, A, B gives S,
    // B, A; the old last element must be linked before the sentinel's fPrev is overwritten.
    resource.fPrev->fNext = resource.fNext;
    resource.fNext->fPrev = resource.fPrev;
    resource.fNext = fCacheSentinel;
    resource.fPrev = fCacheSentinel->fPrev;
    fCacheSentinel->fPrev->fNext = &resource;
    fCacheSentinel->fPrev = &resource;
}

// ----------------------------------------------------------------------------
// Interfaces

void Runtime::Begin() const
{
    fPlatform.BeginRuntime(*this);
}

void Runtime::End() const
{
    fPlatform.EndRuntime(*this);
}

void Runtime::WillDispatchFrameEvent(const RuntimeDisplay&)
{
    // Elapsed time leaves out suspensions, so the time passed to the physics does not jump after a
    // resume.
    fPhysicsWorld->Step(GetElapsedMS());
}

} // namespace Vex
