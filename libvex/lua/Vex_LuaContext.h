// The owner of a Runtime's one lua_State: creation with the engine allocator,
// library opening, the "init" chunk, protected calls and the script-error path.
#pragma once

#include "Vex_Allocator.h"
#include "Vex_LuaPlace.h"
#include "Vex_LuaProxy.h"
#include "Vex_ValidityToken.h"

#include "lua.h"

namespace Vex {

class LuaContext;
class MPlatform;
class Runtime;

// A weak handle on a Lua state: the context's validity token and the state,
// plus a registry reference (-2, none, in the context's own holder). Copies
// can tell later whether the state still exists.
class LuaStateHolder {
public:
    static const int kNoRef = -2;

    LuaStateHolder() : fToken(), fL(nullptr), fRef(kNoRef) {}
    LuaStateHolder(const ValidityToken& token, lua_State* L) : fToken(token), fL(L), fRef(kNoRef) {}

    bool IsValid() const { return fToken.IsValid() && fL != nullptr; }
    // The state, or null once the context is gone.
    lua_State* GetLuaState() const { return IsValid() ? fL : nullptr; }
    const ValidityToken& GetToken() const { return fToken; }
    int GetRef() const { return fRef; }

protected:
    ValidityToken fToken;
    lua_State* fL;
    int fRef;
};

class LuaContext {
public:
    // Creates the state; null when lua_newstate fails.
    static LuaContext* New(Vex_Allocator* allocator, const MPlatform& platform, Runtime* runtime);
    // Closes the state, invalidates the token, frees the allocator record.
    ~LuaContext();

    LuaContext(const LuaContext&) = delete;
    LuaContext& operator=(const LuaContext&) = delete;

    lua_State* L() const { return fL; }
    const LuaStateHolder& GetStateHolder() const { return fHolder; }

    // Package paths, libraries, delegate hook, the "init" chunk, Runtime._stage.
    void Initialize(const MPlatform& platform, Runtime* runtime);

    // Full garbage collection.
    void Collect();

    // Runs a chunk loader with arguments from pusher through DoCall; a load or
    // call failure other than a runtime error is reported (no "unhandledError").
    int DoBuffer(lua_CFunction loader, lua_CFunction pusher);

    // Sets Runtime._stage to the stage's Lua table (on the top); pops it.
    void SetRuntimeStage();

    // Reached from any state (or coroutine) of the engine.
    static Runtime* GetRuntime(lua_State* L);
    static const MPlatform* GetPlatform(lua_State* L);
    static Vex_Allocator* GetAllocator(lua_State* L);
    static LuaContext* GetContext(lua_State* L);
    // Per-state caches of the property-access paths (null for a state no
    // context made).
    static LuaPlaceCache* GetPlaceCache(lua_State* L);
    static LuaProxy::StateCache* GetProxyCache(lua_State* L);
    // The allocator of a context's states (it tells them from other states).
    static lua_Alloc AllocFunction();

    // Protected call with OnError as the message handler; a failure leaves
    // the error object on the stack for the caller.
    static int DoCall(lua_State* L, int nargs, int nresults);
    static int DoBuffer(LuaContext* context, lua_CFunction loader, lua_CFunction pusher);
    // Loads and runs a file with the nargs values on the top; clear asks for
    // no results. Load failures are reported here; a runtime error by OnError
    // (its error object stays on the stack).
    static int RunFile(lua_State* L, const char* path, int nargs, bool clear);

    // The message handler: HandleError(L, "Runtime error", true).
    static int OnError(lua_State* L);
    // Logs "ERROR: kind\nmessage traceback", offers "unhandledError", shows the
    // platform notice and ends the process on "exitOnError". Leaves the error
    // object on the top; returns 1.
    static int HandleError(lua_State* L, const char* kind, bool dispatch);
    // True when no listener handled the "unhandledError" event.
    static bool DispatchUnhandledError(lua_State* L, const char* message, const char* traceback);
    // The kind of a failed call's status: "Syntax error", "Out of Memory error", "Generic error".
    static const char* KindForStatus(int status);

    // True when the file holds a precompiled chunk (after an optional '#' line).
    static bool IsBinaryChunkFile(const char* path);

    // Registry keys of the main state and the Runtime's critical section.
    static const char kThreadKey[];
    static const char kCriticalSectionKey[];

    // The state's allocator user data.
    struct UserData;

private:
    LuaContext(lua_State* L, UserData* userData);

    static void* Alloc(void* ud, void* ptr, size_t osize, size_t nsize);
    static void OpenLibraries(lua_State* L);
    static void InitializeEngineLibraries(lua_State* L, Runtime& runtime);
    static void SetPackagePaths(const MPlatform& platform);

    lua_State* fL;
    LuaStateHolder fHolder;
    UserData* fUserData;
};

} // namespace Vex
