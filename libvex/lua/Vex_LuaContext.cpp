/*
 * Creates a Lua state for the engine, opens its libraries, runs the init chunk and sends protected
 * calls and script errors down one path. A UserData record goes to lua_newstate as the allocator's
 * user data, so the static getters can find the runtime, platform and caches from a bare
 * lua_State. New leaves the state without libraries; Initialize then sets the module search paths,
 * opens the libraries and runs the chunk. DoCall installs OnError as the message handler, and
 * OnError passes to HandleError, which logs, dispatches unhandledError and may end the process.
 * Failures that bypass the handler are reported by DoCall's callers here.
 */
#include "Vex_LuaContext.h"

#include "Vex_BundledModules.h"

#include "Vex_Console.h"
#include "Vex_Display.h"
#include "Vex_EmbeddedModules.h"
#include "Vex_Lua.h"
#include "Vex_LuaLibAudio.h"
#include "Vex_LuaLibMedia.h"
#include "Vex_LuaProxy.h"
#include "Vex_LuaLibCrypto.h"
#include "Vex_LuaLibStore.h"
#include "Vex_LuaLibDisplay.h"
#include "Vex_LuaLibGraphics.h"
#include "Vex_LuaLibPhysics.h"
#include "Vex_LuaLibNative.h"
#include "Vex_LuaLibSystem.h"
#include "Vex_MPlatform.h"
#include "Vex_PlatformMedia.h"
#include "Vex_Runtime.h"
#include "Vex_RuntimeDelegate.h"
#include "Vex_StageObject.h"
#include "Vex_String.h"

#include "TavrinLibrary.h"
#include "lauxlib.h"
#include "lualib.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace Vex {

const char LuaContext::kThreadKey[] = "_tavrin.thread.libvex/Vex_Lua";
const char LuaContext::kCriticalSectionKey[] = "_tavrin.criticalSection.libvex/Vex_Lua";

// The allocator user data of a state: how any C function finds its engine.
struct LuaContext::UserData {
    // Kept for GetAllocator; Alloc itself serves Lua from malloc, realloc and free.
    Vex_Allocator* allocator = nullptr;
    const MPlatform* platform = nullptr;
    Runtime* runtime = nullptr;
    LuaContext* context = nullptr;
    // Both caches live inside this record and are handed out by address, so a pointer from
    // GetPlaceCache or GetProxyCache dies with the context.
    LuaPlaceCache places;
    LuaProxy::StateCache proxies;
};

namespace {

const char kRuntimeErrorKind[] = "Runtime error";
const char kSyntaxErrorKind[] = "Syntax error";

// Runs when an error is raised outside a protected call. Returning gives control back to Lua,
// which then ends the process.
int Panic(lua_State*)
{
    return 0;
}

// Coroutines share the allocator settings of their main state, so this works from them too. The
// function pointer is compared before the cast because lua_getallocf fills ud for foreign states
// as well, with a pointer of another type.
LuaContext::UserData* UserDataOf(lua_State* L)
{
    void* ud = nullptr;
    if (!L) {
        return nullptr;
    }
    // Only a context's own states carry its record.
    if (lua_getallocf(L, &ud) != LuaContext::AllocFunction()) {
        return nullptr;
    }
    return static_cast<LuaContext::UserData*>(ud);
}

// Restarts the collector on every way out of the library opening.
class CollectorRestart {
public:
    explicit CollectorRestart(lua_State* L) : fL(L) {}
    ~CollectorRestart() { lua_gc(fL, LUA_GCRESTART, 0); }

private:
    lua_State* fL;
};

// A directory's path, or the empty string.
std::string DirectoryPath(const MPlatform& platform, MPlatform::Directory kind)
{
    String path(platform.GetAllocator());
    platform.PathForFile(nullptr, kind, MPlatform::kDefaultPathFlags, path);
    const char* text = path.GetString();
    return text ? std::string(text) : std::string();
}

} // namespace

// The record has to exist first, since lua_newstate calls Alloc at once and keeps the pointer.
// Null comes back when the record or the state can't be made. The platform is stored by address,
// so it must outlive the context.
LuaContext* LuaContext::New(Vex_Allocator* allocator, const MPlatform& platform, Runtime* runtime)
{
    UserData* userData = new (std::nothrow) UserData;
    if (!userData) {
        return nullptr;
    }
    userData->allocator = allocator;
    userData->platform = &platform;
    userData->runtime = runtime;

    lua_State* L = lua_newstate(Alloc, userData);
    if (!L) {
        delete userData;
        return nullptr;
    }
    lua_pushlightuserdata(L, L);
    lua_setfield(L, LUA_REGISTRYINDEX, kThreadKey);

    LuaContext* context = new LuaContext(L, userData);
    userData->context = context;

    // The cast to the MCriticalSection base comes before the pointer turns into void*, because a
    // base subobject may sit at another address than the Runtime. Readers of this key must cast
    // back to MCriticalSection, not to Runtime.
    lua_pushlightuserdata(L, runtime ? const_cast<MCriticalSection*>(static_cast<const MCriticalSection*>(runtime))
                                     : nullptr);
    lua_setfield(L, LUA_REGISTRYINDEX, kCriticalSectionKey);
    return context;
}

LuaContext::LuaContext(lua_State* L, UserData* userData) : fL(L), fHolder(), fUserData(userData)
{
    ValidityToken token;
    token.Create();
    fHolder = LuaStateHolder(token, L);
}

LuaContext::~LuaContext()
{
    // Closing comes first: finalizers that run now may still call the static getters, and Lua
    // frees its memory through Alloc, so the record must be alive. Only then is the token
    // invalidated, for the holders copied from fHolder, and the record deleted.
    lua_close(fL);
    ValidityToken token = fHolder.GetToken();
    token.Invalidate();
    delete fUserData;
}

// Follows Lua's allocator contract: size 0 frees, a null block is new, growth goes through
// realloc. A smaller size returns the same block untouched, so shrinking from 64 to 32 bytes can't
// fail, which Lua relies on.
void* LuaContext::Alloc(void*, void* ptr, size_t osize, size_t nsize)
{
    if (nsize == 0) {
        std::free(ptr);
        return nullptr;
    }
    if (!ptr || osize == 0) {
        return std::malloc(nsize);
    }
    if (nsize > osize) {
        return std::realloc(ptr, nsize);
    }
    return ptr;
}

Runtime* LuaContext::GetRuntime(lua_State* L)
{
    UserData* ud = UserDataOf(L);
    return ud ? ud->runtime : nullptr;
}

const MPlatform* LuaContext::GetPlatform(lua_State* L)
{
    UserData* ud = UserDataOf(L);
    return ud ? ud->platform : nullptr;
}

Vex_Allocator* LuaContext::GetAllocator(lua_State* L)
{
    UserData* ud = UserDataOf(L);
    return ud ? ud->allocator : nullptr;
}

LuaContext* LuaContext::GetContext(lua_State* L)
{
    UserData* ud = UserDataOf(L);
    return ud ? ud->context : nullptr;
}

LuaPlaceCache* LuaContext::GetPlaceCache(lua_State* L)
{
    UserData* ud = UserDataOf(L);
    return ud ? &ud->places : nullptr;
}

LuaProxy::StateCache* LuaContext::GetProxyCache(lua_State* L)
{
    UserData* ud = UserDataOf(L);
    return ud ? &ud->proxies : nullptr;
}

lua_Alloc LuaContext::AllocFunction()
{
    return Alloc;
}

// Works through environment variables, which the package library reads when it is opened, so this
// has to run before OpenLibraries. The change is visible to the whole process and overwrites
// earlier values.
void LuaContext::SetPackagePaths(const MPlatform& platform)
{
    const std::string resourceDir = DirectoryPath(platform, MPlatform::kResourceDir);
    const std::string bundleDir = DirectoryPath(platform, MPlatform::kSystemResourceDir);
    const std::string pluginsDir = DirectoryPath(platform, MPlatform::kPluginsDir);
    const bool hasPlugins = !pluginsDir.empty() && platform.FileExists(pluginsDir.c_str());

    // Earlier entries win. With plugins in /p, resources in /r and the bundle in /b, the result is
    // "/p/?.lua;/r/?.lua;/b/?.lua;". The single semicolon at the end adds nothing; Lua inserts its
    // default path only for a double one.
    std::string path = resourceDir + "/?.lua;" + bundleDir + "/?.lua;";
    // Native modules come from the application's own folders only, never from
    // the current working directory.
    std::string cpath = bundleDir + "/?.so;";
    if (hasPlugins) {
        path = pluginsDir + "/?.lua;" + path;
        cpath = pluginsDir + "/?.so;" + cpath;
    }
    setenv("LUA_PATH", path.c_str(), 1);
    setenv("LUA_CPATH", cpath.c_str(), 1);
}

void LuaContext::OpenLibraries(lua_State* L)
{
    luaL_openlibs(L);
    Vex_LuaOpenBaseLib(L);
    lua_pop(L, 1);
    TavrinLibraryProviderDefine(L, "native.popup");
    RegisterEmbeddedPreloads(L);
    PreloadEngineModules(L);
}

void LuaContext::InitializeEngineLibraries(lua_State* L, Runtime& runtime)
{
    LuaProxy::Initialize(L);
    LuaProxyConstant::Initialize(L);
    LuaLibSystem::Open(L);
    LuaLibDisplay::Initialize(L, runtime.GetDisplay());
    LuaLibGraphics::Initialize(L, runtime.GetDisplay());
    LuaLibPhysics::Initialize(L);
    LuaLibAudio::Open(L);
    LuaLibMedia::Open(L);
    LuaLibNative::Open(L);
    LuaLibCrypto::Initialize(L, runtime.Platform().GetCrypto());
    LuaLibStore::Initialize(L);
    PlatformData::Initialize(L);
}

void LuaContext::Initialize(const MPlatform& platform, Runtime* runtime)
{
    lua_State* L = fL;
    lua_atpanic(L, Panic);
    SetPackagePaths(platform);
    // No collection runs while the libraries are being set up. The guard below turns the collector
    // on again at the end of its block, including on the early return taken without a runtime.
    lua_gc(L, LUA_GCSTOP, 0);
    {
        CollectorRestart restart(L);
        OpenLibraries(L);
        if (!runtime) {
            return;
        }
        InitializeEngineLibraries(L, *runtime);
    }

    // The delegate is called between the engine libraries and the init chunk, so whatever it
    // registers is already there when the chunk runs.
    if (const MRuntimeDelegate* delegate = runtime->GetDelegate()) {
        delegate->DidInitLuaLibraries(*runtime);
    }

    const int top = lua_gettop(L);
    const int status = luaload_init(L);
    if (status == 0) {
        const int callStatus = DoCall(L, 0, 0);
        // OnError has already reported a LUA_ERRRUN failure; reporting it here again would log it
        // twice. The other statuses have not been through HandleError's full path, so they are
        // handled now, without an event.
        if (callStatus != 0 && !lua_isnil(L, -1) && callStatus != LUA_ERRRUN) {
            HandleError(L, KindForStatus(callStatus), false);
        }
    }
    lua_settop(L, top);

    if (StageObject* stage = runtime->GetDisplay().GetStage()) {
        stage->PushProxy(L);
        SetRuntimeStage();
    }
}

void LuaContext::Collect()
{
    lua_gc(fL, LUA_GCCOLLECT, 0);
}

void LuaContext::SetRuntimeStage()
{
    // Starts with the stage on top. After the push the stack is stage, Runtime; the copy of the
    // stage goes into Runtime._stage, and the final pop removes both, even when Runtime is not a
    // table.
    Lua::PushRuntime(fL);
    if (lua_istable(fL, -1)) {
        lua_pushvalue(fL, -2);
        lua_setfield(fL, -2, "_stage");
    }
    lua_pop(fL, 2);
}

int LuaContext::DoBuffer(lua_CFunction loader, lua_CFunction pusher)
{
    return DoBuffer(this, loader, pusher);
}

// Expects the function below its nargs arguments. With the function at 5 and two arguments, the
// top is 7 and base is 5; the handler is inserted at 5 and the function moves to 6. Removing base
// afterwards shifts the results, or the error object, down to where the function was.
int LuaContext::DoCall(lua_State* L, int nargs, int nresults)
{
    const int topBefore = lua_gettop(L);
    const int base = topBefore - nargs;
    lua_pushcfunction(L, OnError);
    lua_insert(L, base);
    int status;
    {
        Lua::InterruptScope interruptible(L);
        status = lua_pcall(L, nargs, nresults, base);
    }
    lua_remove(L, base);
    if (status != 0) {
        if (nargs == topBefore) {
            Vex_Printf("Lua Runtime Error: lua_pcall failed with status: %d, error message is: %s\n", status,
                       lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)");
        }
        // A full collection frees what the aborted call left unreachable; the error object
        // survives because it is still on the stack.
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    return status;
}

int LuaContext::DoBuffer(LuaContext* context, lua_CFunction loader, lua_CFunction pusher)
{
    lua_State* L = context->L();
    int status = loader(L);
    // The count pusher returns must match the values it pushed, since DoCall uses it to find the
    // chunk beneath them.
    const int nargs = pusher ? pusher(L) : 0;
    if (status != 0) {
        return status;
    }
    status = DoCall(L, nargs, 0);
    if (status != 0 && !lua_isnil(L, -1)) {
        if (status != LUA_ERRRUN) {
            HandleError(L, KindForStatus(status), false);
        }
        lua_pop(L, 1);
    }
    return status;
}

int LuaContext::RunFile(lua_State* L, const char* path, int nargs, bool clear)
{
    int status = luaL_loadfile(L, path);
    if (status == 0) {
        // The chunk was loaded on top of its arguments but must lie below them. With two
        // arguments, index -3 turns a, b, chunk into chunk, a, b.
        lua_insert(L, -(nargs + 1));
        status = DoCall(L, nargs, clear ? 0 : LUA_MULTRET);
    }
    if (status != 0 && status != LUA_ERRRUN && !lua_isnil(L, -1)) {
        HandleError(L, KindForStatus(status), false);
        lua_pop(L, 1);
    }
    return status;
}

int LuaContext::OnError(lua_State* L)
{
    return HandleError(L, kRuntimeErrorKind, true);
}

// Callers here filter out LUA_ERRRUN first, so the default covers statuses such as an unreadable
// file or an error inside the message handler.
const char* LuaContext::KindForStatus(int status)
{
    switch (status) {
    case LUA_ERRSYNTAX:
        return kSyntaxErrorKind;
    case LUA_ERRMEM:
        return "Out of Memory error";
    default:
        return "Generic error";
    }
}

int LuaContext::HandleError(lua_State* L, const char* kind, bool dispatch)
{
    const int top = lua_gettop(L);

    // A non-string error object is reported by its type.
    std::string message;
    // Numbers count as strings here, and lua_tostring converts the error object in place, so a
    // numeric error is a string from now on.
    if (lua_isstring(L, -1)) {
        message = lua_tostring(L, -1);
    } else {
        message = std::string("(error object is a ") + luaL_typename(L, -1) + " value)";
    }

    // Scripts can replace or clear the debug global, so both lookups are checked before the call;
    // on a miss, the error object is returned as it came.
    lua_getglobal(L, "debug");
    if (!lua_istable(L, -1)) {
        lua_settop(L, top);
        return 1;
    }
    lua_getfield(L, -1, "traceback");
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return 1;
    }
    lua_pushlstring(L, message.data(), message.size());
    // Level 1 would be the running handler itself; level 2 starts the trace at the function that
    // raised the error.
    lua_pushinteger(L, 2);
    lua_call(L, 2, 1);
    std::string traceback = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    // debug.traceback puts the message in front of its text, and the log prints the message
    // separately. For "a.lua:3: boom" only the part from "\nstack traceback:" on is kept, and a
    // bare header with no frames is dropped below.
    if (traceback.compare(0, message.size(), message) == 0) {
        traceback.erase(0, message.size());
    }
    if (traceback == "\nstack traceback:") {
        traceback.clear();
    }
    lua_settop(L, top);

    Vex_Printf("ERROR: %s\n%s%s\n", kind, message.c_str(), traceback.c_str());

    Runtime* runtime = GetRuntime(L);
    if (runtime) {
        // An error raised while another is being handled, for example in an unhandledError
        // listener, has been logged above; it is counted and goes no further, which stops endless
        // recursion.
        if (runtime->IsHandlingError()) {
            runtime->Platform().CountUnhandledError();
            Vex_Printf("ERROR: Preventing recursive custom error handler call! Errors in error handle will not be "
                       "handled by itself.\n\n");
            return 1;
        }
        // A return added below this point must clear the flag first, or later errors would be
        // taken for recursive ones.
        runtime->SetHandlingError(true);
    }

    const bool unhandled = dispatch ? DispatchUnhandledError(L, message.c_str(), traceback.c_str()) : true;
    lua_settop(L, top);
    if (!runtime) {
        return 1;
    }
    if (unhandled) {
        runtime->Platform().CountUnhandledError();
    }

    lua_Debug ar;
    const bool located = lua_getstack(L, 1, &ar) && lua_getinfo(L, "l", &ar) && ar.currentline != 0;
    // An explicit setting wins. Without one, a notice needs a calling level on the stack, or the
    // syntax error kind, since a chunk that failed to load may have no caller.
    const bool show = runtime->IsProperty(Runtime::kShowRuntimeErrorsSet)
                          ? runtime->IsProperty(Runtime::kShowRuntimeErrors)
                          : (located || std::strcmp(kind, kSyntaxErrorKind) == 0);
    // Messages carrying a Java stack trace are shown even when a listener handled them. A
    // registered error handler replaces the platform notice.
    if (message.find("\nJava Stack Trace:") != std::string::npos || (unhandled && show)) {
        if (lua_CFunction handler = Lua::GetErrorHandler()) {
            handler(L);
            lua_settop(L, top);
        } else {
            runtime->Platform().RuntimeErrorNotification(kind, message.c_str(), traceback.c_str());
        }
    }

    // An interrupted script ends the run in order, with the signal's status.
    if (runtime->IsProperty(Runtime::kShouldExitOnError) && !Lua::StopSignal()) {
        if (lua_type(L, 1) == LUA_TSTRING) {
            Vex_Printf("%s", lua_tostring(L, 1));
        }
        Vex_Printf("Exiting Application due to trapped Lua script error.");
        // The failure shows in the exit status.
        std::fflush(nullptr);
        std::exit(1);
    }

    runtime->SetHandlingError(false);
    return 1;
}

// The false given without a runtime has no effect in HandleError, which returns before it looks at
// the value.
bool LuaContext::DispatchUnhandledError(lua_State* L, const char* message, const char* traceback)
{
    if (!GetRuntime(L)) {
        return false;
    }
    const int top = lua_gettop(L);
    bool unhandled = true;
    if (Lua::NewEvent(L, "unhandledError")) {
        lua_pushstring(L, message);
        lua_setfield(L, -2, "errorMessage");
        lua_pushstring(L, traceback);
        lua_setfield(L, -2, "stackTrace");
        Lua::DispatchRuntimeEvent(L, 1);
        // Only the boolean true marks the error as handled; a listener result of 1 or "yes" does
        // not.
        unhandled = !(lua_isboolean(L, -1) && lua_toboolean(L, -1));
    }
    lua_settop(L, top);
    return unhandled;
}

bool LuaContext::IsBinaryChunkFile(const char* path)
{
    FILE* f = path ? std::fopen(path, "rb") : nullptr;
    if (!f) {
        return false;
    }
    int c = std::fgetc(f);
    // Skips one leading '#' line, as luaL_loadfile does, so "#!lua\n" followed by the escape byte
    // counts as binary. An empty file yields EOF, which does not match the signature.
    if (c == '#') {
        while (c != EOF && c != '\n') {
            c = std::fgetc(f);
        }
        if (c == '\n') {
            c = std::fgetc(f);
        }
    }
    std::fclose(f);
    return c == LUA_SIGNATURE[0];
}

} // namespace Vex
