/*
 * Carries the engine's traffic with Lua over the plain C API. Event dispatch, require and
 * format-driven calls end in DoCall, which runs the code under a message handler and marks its
 * state as the one a stop signal may interrupt. The registry is the shared store for the context,
 * the critical section, listener references and cached functions. Stack positions are often
 * computed from the top on entry, so values must be pushed in the expected order before a call.
 * The error handler and the stop-signal state belong to the process, not to one lua_State.
 */
#include "Vex_Lua.h"

#include "Vex_Console.h"
#include "Vex_LuaContext.h"
#include "Vex_MPlatform.h"
#include "Vex_Runtime.h"
#include "Vex_String.h"

#include "lualib.h"

#include <csignal>
#include <cstdlib>
#include <cstring>

namespace Vex {
namespace Lua {

namespace {

// One registry slot per Lua universe, so a second InitializeContext replaces the first context.
const char kContextKey[] = "TavrinGlobalContext";

// Nesting limit of CopyValue: deeper tables (and cycles) are not copied.
const int kMaxCopyDepth = 64;

lua_CFunction sErrorHandler = nullptr;

// The state whose running code a stop signal interrupts (null between calls).
lua_State* volatile sInterruptState = nullptr;
// Written by the signal handler and read by normal code, hence volatile and sig_atomic_t.
volatile std::sig_atomic_t sStopSignal = 0;

// Level 0 inside a hook is the interrupted function: its line leads the message.
void InterruptHook(lua_State* L, lua_Debug*)
{
    // The hook removes itself first. Left in place, it would fire again in whatever Lua code runs
    // after this error is caught.
    lua_sethook(L, nullptr, 0, 0);
    luaL_where(L, 0);
    lua_pushliteral(L, "interrupted!");
    lua_concat(L, 2);
    lua_error(L);
}

// Only async-signal-safe work: default actions back, a flag, and the hook
// (lua_sethook writes three fields of the state).
void OnStopSignal(int signal)
{
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    sStopSignal = signal;
    lua_State* L = sInterruptState;
    if (L) {
        // A count of 1 makes the hook fire at the next VM instruction, so even a loop without
        // calls is stopped. A C function that is blocking is not cut short; the hook waits until
        // Lua code runs again.
        lua_sethook(L, InterruptHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
    }
}

// Null when the registry holds no userdata under the key; CriticalSectionScope then does nothing.
const MCriticalSection* GetCriticalSection(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, LuaContext::kCriticalSectionKey);
    const MCriticalSection* section = static_cast<const MCriticalSection*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return section;
}

// Begin on construction, End on every way out (Lua errors included).
class CriticalSectionScope {
public:
    explicit CriticalSectionScope(lua_State* L) : fSection(GetCriticalSection(L))
    {
        if (fSection) {
            fSection->Begin();
        }
    }
    ~CriticalSectionScope()
    {
        if (fSection) {
            fSection->End();
        }
    }

private:
    const MCriticalSection* fSection;
};

void PushNils(lua_State* L, int n)
{
    for (int i = 0; i < n; ++i) {
        lua_pushnil(L);
    }
}

void CopyValueAtDepth(lua_State* dst, lua_State* src, int index, int depth);

// Pushes exactly one table on dst. Metatables are not copied, and a table reached by two paths is
// copied twice. The root has depth 0, so a table that contains itself becomes 64 nested filled
// tables with an empty one inside the last.
void CopyTableAtDepth(lua_State* dst, lua_State* src, int index, int depth)
{
    // Must come before lua_newtable: when src and dst are the same state, the new table shifts
    // negative indices. With 5 values on the stack, -1 is fixed as 5.
    index = Normalize(src, index);
    lua_newtable(dst);
    if (depth >= kMaxCopyDepth || !lua_checkstack(src, 3) || !lua_checkstack(dst, 3)) {
        return;
    }
    lua_pushnil(src);
    while (lua_next(src, index) != 0) {
        const int keyType = lua_type(src, -2);
        const int valueType = lua_type(src, -1);
        // Pairs with another key or value type are skipped whole. CopyValueAtDepth pushes nothing
        // for such a type, and lua_rawset would then take the wrong stack slots.
        const bool copyable = (keyType == LUA_TBOOLEAN || keyType == LUA_TNUMBER || keyType == LUA_TSTRING ||
                               keyType == LUA_TTABLE)
                              && (valueType == LUA_TBOOLEAN || valueType == LUA_TNUMBER ||
                                  valueType == LUA_TSTRING || valueType == LUA_TTABLE);
        if (copyable && src != dst) {
            CopyValueAtDepth(dst, src, -2, depth + 1);
            CopyValueAtDepth(dst, src, -1, depth + 1);
            lua_rawset(dst, -3);
        } else if (copyable) {
            // Same state: copy through the stack.
            CopyValueAtDepth(dst, src, -2, depth + 1);
            // The copied key now lies on top, so the original value has moved from -1 to -2. After
            // this push the stack is new table, key, value, key copy, value copy, which puts the
            // new table at -5.
            CopyValueAtDepth(dst, src, -2, depth + 1);
            lua_rawset(dst, -5);
        }
        // Drops the value but keeps the original key, which lua_next needs to find the following
        // pair.
        lua_pop(src, 1);
    }
}

void CopyValueAtDepth(lua_State* dst, lua_State* src, int index, int depth)
{
    index = Normalize(src, index);
    switch (lua_type(src, index)) {
    case LUA_TNIL:
        lua_pushnil(dst);
        break;
    case LUA_TBOOLEAN:
        lua_pushboolean(dst, lua_toboolean(src, index));
        break;
    case LUA_TNUMBER:
        lua_pushnumber(dst, lua_tonumber(src, index));
        break;
    // The switch goes by the real type, so lua_tolstring never sees a number. It would turn a
    // number key into a string in place and break the lua_next loop. The explicit length keeps
    // embedded zero bytes.
    case LUA_TSTRING: {
        size_t length = 0;
        const char* s = lua_tolstring(src, index, &length);
        lua_pushlstring(dst, s, length);
        break;
    }
    case LUA_TTABLE:
        CopyTableAtDepth(dst, src, index, depth);
        break;
    // Functions, userdata and threads push nothing, so a caller that may pass one has to check the
    // top of dst.
    default:
        break;
    }
}

} // namespace

lua_State* New(int flags)
{
    lua_State* L = luaL_newstate();
    if (L && (flags & 0x1)) {
        luaL_openlibs(L);
    }
    return L;
}

void Delete(lua_State* L)
{
    if (L) {
        lua_close(L);
    }
}

// Coroutines share the registry, so this gives the same answer from any coroutine of the state.
lua_State* GetMainThread(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, LuaContext::kThreadKey);
    lua_State* result = static_cast<lua_State*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return result;
}

// With 5 values on the stack, -2 becomes 4. Pseudo-indices such as LUA_REGISTRYINDEX lie at or
// below the limit and pass unchanged. Call it before pushing anything, since the result depends on
// the current top.
int Normalize(lua_State* L, int index)
{
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(L) + index + 1 : index;
}

void InitializeContext(lua_State* L, void* context, const char* metatableName)
{
    if (!context) {
        return;
    }
    if (metatableName) {
        PushUserdata(L, context, metatableName);
    } else {
        lua_pushlightuserdata(L, context);
    }
    lua_setfield(L, LUA_REGISTRYINDEX, kContextKey);
}

// Reads both forms InitializeContext can store: a light userdata is the pointer itself, while a
// full userdata is a box that must be opened.
void* GetContext(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kContextKey);
    void* result = nullptr;
    if (lua_islightuserdata(L, -1)) {
        result = lua_touserdata(L, -1);
    } else if (lua_type(L, -1) == LUA_TUSERDATA) {
        result = ToUserdata(L, -1);
    }
    lua_pop(L, 1);
    return result;
}

// Each call makes a new box, so two pushes of one pointer are different Lua values unless the
// metatable defines __eq. The metatable must be registered beforehand; for an unknown name
// luaL_getmetatable gives nil and the box stays without one.
void PushUserdata(lua_State* L, void* ptr, const char* metatableName)
{
    void** box = static_cast<void**>(lua_newuserdata(L, sizeof(void*)));
    *box = ptr;
    if (metatableName) {
        luaL_getmetatable(L, metatableName);
        lua_setmetatable(L, -2);
    }
}

void* ToUserdata(lua_State* L, int index)
{
    // Light userdata is refused because lua_touserdata would return its pointer directly, and the
    // read below would treat the target object as a box.
    if (lua_type(L, index) != LUA_TUSERDATA) {
        return nullptr;
    }
    void** box = static_cast<void**>(lua_touserdata(L, index));
    return box ? *box : nullptr;
}

void* CheckUserdata(lua_State* L, int index, const char* metatableName)
{
    void** box = static_cast<void**>(luaL_checkudata(L, index, metatableName));
    return box ? *box : nullptr;
}

// The variant of CheckUserdata that raises no error: a wrong type or metatable gives null. When
// lua_getmetatable fails it pushes nothing, so the early return leaves the stack balanced.
void* TestUserdata(lua_State* L, int index, const char* metatableName)
{
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) {
        return nullptr;
    }
    luaL_getmetatable(L, metatableName);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same ? ToUserdata(L, index) : nullptr;
}

// The stack is left as it was, because luaL_ref pops the pushed copy. The reference keeps the
// value alive until DeleteRef, which needs a state sharing the same registry.
Ref* NewRef(lua_State* L, int index)
{
    Ref* ref = static_cast<Ref*>(std::malloc(sizeof(Ref)));
    if (!ref) {
        return nullptr;
    }
    lua_pushvalue(L, index);
    ref->registryIndex = LUA_REGISTRYINDEX;
    ref->reference = luaL_ref(L, LUA_REGISTRYINDEX);
    return ref;
}

void DeleteRef(lua_State* L, Ref* ref)
{
    if (!ref) {
        return;
    }
    luaL_unref(L, ref->registryIndex, ref->reference);
    std::free(ref);
}

bool EqualRef(lua_State* L, const Ref* ref, int index)
{
    if (!ref) {
        return false;
    }
    index = Normalize(L, index);
    lua_rawgeti(L, ref->registryIndex, ref->reference);
    // lua_equal honours __eq, so this comparison can run Lua code and raise an error.
    const bool result = lua_equal(L, -1, index) != 0;
    lua_pop(L, 1);
    return result;
}

bool NewEvent(lua_State* L, const char* eventName)
{
    if (!L || !eventName) {
        Vex_Printf("ERROR: Lua::NewEvent: missing parameter (L: %p, eventName: %s)\n", (void*)L,
                   eventName ? eventName : "(null)");
        return false;
    }
    // Room for the name and the few fields most events carry (no rehash as they are set).
    lua_createtable(L, 0, 4);
    lua_pushstring(L, eventName);
    lua_setfield(L, -2, "name");
    return true;
}

// The event must be on the top. Malformed events and unsuitable listeners raise a Lua error, while
// errors inside the listener are caught and reported by DoCall.
void DispatchEvent(lua_State* L, const Ref* listener, int nresults)
{
    if (!listener) {
        return;
    }
    const int eventIndex = lua_gettop(L);
    lua_getfield(L, eventIndex, "name");
    const int nameIndex = lua_gettop(L);
    if (lua_type(L, nameIndex) != LUA_TSTRING) {
        luaL_error(L, "[Lua::DispatchEvent()] ERROR: Attempt to dispatch malformed event. The event must have a "
                      "'name' string property.\n");
    }
    // The pointer stays valid because the name string is kept on the stack until after the call.
    const char* name = lua_tostring(L, nameIndex);
    {
        CriticalSectionScope scope(L);
        lua_rawgeti(L, listener->registryIndex, listener->reference);
        int nargs = 1;
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, eventIndex);
        } else if (lua_istable(L, -1)) {
            lua_getfield(L, -1, name);
            if (!lua_isfunction(L, -1)) {
                luaL_error(L, "[Lua::DispatchEvent()] ERROR: Table listener's property '%s' is not a function.\n",
                           name);
            }
            // Turns table, method into method, table, so the table is passed as self and the event
            // is the second argument.
            lua_insert(L, -2);
            lua_pushvalue(L, eventIndex);
            nargs = 2;
        } else {
            luaL_error(L, "[Lua::DispatchEvent()] ERROR: Listener must be a function or a table, not a '%s'.\n",
                       luaL_typename(L, -1));
        }
        DoCall(L, nargs, nresults);
    }
    // The name goes first because it lies above the event; removing the event first would shift it
    // and make nameIndex wrong. The results then slide down into the freed places.
    lua_remove(L, nameIndex);
    lua_remove(L, eventIndex);
}

void DispatchRuntimeEvent(lua_State* L, int nresults)
{
    const int eventIndex = lua_gettop(L);
    lua_getfield(L, eventIndex, "name");
    const bool named = lua_type(L, -1) == LUA_TSTRING;
    lua_pop(L, 1);
    if (!named) {
        luaL_error(L, "[Lua::DispatchRuntimeEvent()] ERROR: Attempt to dispatch malformed event. The event must "
                      "have a 'name' string property.\n");
    }
    // A negative count such as LUA_MULTRET is treated as 0, so the caller can rely on a fixed
    // number.
    const int n = nresults > 0 ? nresults : 0;
    CriticalSectionScope scope(L);
    PushRuntime(L);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "dispatchEvent");
        lua_insert(L, eventIndex);  // dispatchEvent, event, Runtime
        lua_insert(L, eventIndex + 1);  // dispatchEvent, Runtime, event
        const int status = DoCall(L, 2, n);
        if (status != 0) {
            PushNils(L, n);
        }
    } else {
        Vex_Printf("[Lua::DispatchRuntimeEvent()] ERROR: 'Runtime' is not valid.\n");
        // Pops the invalid Runtime value and the event, so the nils take the event's place.
        lua_pop(L, 2);
        PushNils(L, n);
    }
}

void RuntimeDispatchEvent(lua_State* L, int eventIndex, int nresults)
{
    Vex_Printf("[Lua::RuntimeDispatchEvent()] WARNING: This function is deprecated. Use Lua::DispatchRuntimeEvent() "
               "instead.\n");
    eventIndex = Normalize(L, eventIndex);
    PushRuntime(L);
    if (!lua_istable(L, -1)) {
        Vex_Printf("ERROR: no runtime to send event to\n");
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, "dispatchEvent");
    lua_insert(L, -2);
    // Passes a copy, so unlike DispatchRuntimeEvent the event stays at its index and the caller
    // has to remove it.
    lua_pushvalue(L, eventIndex);
    DoCall(L, 2, nresults);
}

// Accepts the two listener forms DispatchEvent can call. A table without an event name is refused,
// since there is no method to look for.
bool IsListener(lua_State* L, int index, const char* eventName)
{
    if (lua_isfunction(L, index)) {
        return true;
    }
    if (!lua_istable(L, index) || !eventName) {
        return false;
    }
    lua_getfield(L, index, eventName);
    const bool result = lua_isfunction(L, -1);
    lua_pop(L, 1);
    return result;
}

// Pushes nil while the global is not set; the dispatch functions test for a table before they use
// it.
void PushRuntime(lua_State* L)
{
    lua_getglobal(L, "Runtime");
}

// The function's address, as a light userdata, is the registry key. Repeated pushes give the same
// closure and therefore compare equal, which separate lua_pushcfunction calls do not guarantee.
void PushCachedFunction(lua_State* L, lua_CFunction f)
{
    lua_pushlightuserdata(L, reinterpret_cast<void*>(f));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (!lua_isfunction(L, -1)) {
        lua_pop(L, 1);
        lua_pushcfunction(L, f);
        lua_pushlightuserdata(L, reinterpret_cast<void*>(f));
        // The closure lies at -2, below the key. lua_rawset takes the key and this copy, leaving
        // the original closure as the result.
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
}

// Leaves the metatable on the stack; InitializeGCMetatable pops it. If the name is already
// registered, the existing table is reused and its __gc replaced.
void NewGCMetatable(lua_State* L, const char* name, lua_CFunction gc)
{
    luaL_newmetatable(L, name);
    lua_pushcfunction(L, gc);
    lua_setfield(L, -2, "__gc");
}

void InitializeGCMetatable(lua_State* L, const char* name, lua_CFunction gc)
{
    NewGCMetatable(L, name, gc);
    lua_pop(L, 1);
}

void NewMetatable(lua_State* L, const char* name, const luaL_Reg functions[])
{
    luaL_newmetatable(L, name);
    if (functions) {
        // With a null name luaL_register fills the table on the top. No __index is set here, so
        // the list must supply one if the objects need readable keys.
        luaL_register(L, nullptr, functions);
    }
}

void InitializeMetatable(lua_State* L, const char* name, const luaL_Reg functions[])
{
    NewMetatable(L, name, functions);
    lua_pop(L, 1);
}

void RegisterModuleLoader(lua_State* L, const char* name, lua_CFunction loader, int nupvalues)
{
    const luaL_Reg loaders[] = {{name, loader}, {nullptr, nullptr}};
    RegisterModuleLoaders(L, loaders, nupvalues);
}

void RegisterModuleLoaders(lua_State* L, const luaL_Reg loaders[], int nupvalues)
{
    // With 5 values on the stack and 2 upvalues, the first is at 4. The fixed position lets every
    // loader in the list receive its own copies in the same order.
    const int firstUpvalue = lua_gettop(L) - nupvalues + 1;
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    if (lua_istable(L, -1)) {
        for (const luaL_Reg* entry = loaders; entry && entry->func; ++entry) {
            for (int i = 0; i < nupvalues; ++i) {
                lua_pushvalue(L, firstUpvalue + i);
            }
            lua_pushcclosure(L, entry->func, nupvalues);
            lua_setfield(L, -2, entry->name);
        }
    }
    // Removes preload, package and the original upvalues, also when preload is not a table and
    // nothing was registered.
    lua_pop(L, 2 + nupvalues);
}

int OpenModule(lua_State* L, lua_CFunction loader)
{
    // Counted before the loader pushes the chunk, so m is the number of arguments require passed.
    // The chunk is then moved below them to be called.
    const int m = lua_gettop(L);
    loader(L);
    lua_insert(L, 1);
    lua_call(L, m, 1);
    return 1;
}

void InsertPackageLoader(lua_State* L, lua_CFunction loader, int index, void* userdata)
{
    lua_getglobal(L, "table");
    lua_getfield(L, -1, "insert");
    // Removing the table library leaves only its insert function, with package.loaders pushed next
    // as the first argument. The call gets 2 arguments when appending and 3 with a position.
    lua_remove(L, -2);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    lua_remove(L, -2);
    int nargs = 2;
    if (index >= 1) {
        lua_pushinteger(L, index);
        ++nargs;
    }
    if (userdata) {
        lua_pushlightuserdata(L, userdata);
        lua_pushcclosure(L, loader, 1);
    } else {
        lua_pushcfunction(L, loader);
    }
    lua_call(L, nargs, 0);
}

void InstallStopSignals()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = OnStopSignal;
    // Each signal is blocked while the handler runs for the other, so the two cannot interleave.
    // sa_flags stays 0, without SA_RESTART, so a blocking system call can return early with EINTR.
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int StopSignal()
{
    return sStopSignal;
}

void CancelInterrupt(lua_State* L)
{
    // Compares the hook first, so that one installed by a debugger or profiler is left alone.
    if (L && lua_gethook(L) == InterruptHook) {
        lua_sethook(L, nullptr, 0, 0);
    }
}

// Scopes nest: a DoCall made from within Lua code saves the outer state, and its end makes that
// state interruptible again. The outermost scope restores null.
InterruptScope::InterruptScope(lua_State* L) : fPrevious(sInterruptState)
{
    sInterruptState = L;
}

InterruptScope::~InterruptScope()
{
    sInterruptState = fPrevious;
}

lua_CFunction GetErrorHandler(lua_CFunction defaultHandler)
{
    return sErrorHandler ? sErrorHandler : defaultHandler;
}

void SetErrorHandler(lua_CFunction handler)
{
    sErrorHandler = handler;
}

// The function and its nargs arguments must be on the top. Returns the lua_pcall status; on
// success the nresults values replace the function and arguments.
int DoCall(lua_State* L, int nargs, int nresults)
{
    const int topBefore = lua_gettop(L);
    const int base = topBefore - nargs;
    lua_pushcfunction(L, GetErrorHandler(LuaContext::OnError));
    // The handler goes below the function, because lua_pcall removes the function and arguments
    // but leaves what is under them. With the function at 3 and arguments at 4 and 5, base is 3:
    // the handler takes 3 and the function moves to 4.
    lua_insert(L, base);

    int status;
    {
        InterruptScope interruptible(L);
        status = lua_pcall(L, nargs, nresults, base);
    }
    // Takes the handler out from under the results or the error object, which move down one place.
    lua_remove(L, base);

    if (status == 0) {
        return 0;
    }
    if (nargs == topBefore) {
        Vex_Printf("Lua Runtime Error: lua_pcall failed with status: %d, error message: %s\n", status,
                   lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)");
    }
    // A full collection follows every failure, so finalizers may run here before the caller
    // regains control.
    lua_gc(L, LUA_GCCOLLECT, 0);
    if (lua_isnil(L, -1)) {
        return status;
    }
    // Ordinary runtime errors have already passed through the message handler. Lua does not call
    // it for memory errors, and an error inside the handler has its own status, so these are
    // logged and counted here.
    if (status != LUA_ERRRUN) {
        Vex_Printf("ERROR: %s\n%s\n", LuaContext::KindForStatus(status),
                   lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)");
        if (Runtime* runtime = LuaContext::GetRuntime(L)) {
            runtime->Platform().CountUnhandledError();
        }
    }
    lua_pop(L, 1);
    return status;
}

int DoBuffer(lua_State* L, lua_CFunction loader, lua_CFunction pusher)
{
    const int status = loader(L);
    // The pusher's values land above the chunk and become its arguments, so the loader has to run
    // first.
    const int nargs = pusher ? pusher(L) : 0;
    if (status != 0) {
        return status;
    }
    return DoCall(L, nargs, 0);
}

int DoFile(lua_State* L, const char* path, int nargs, bool clear, String* errorString)
{
    int status = luaL_loadfile(L, path);
    const bool loaded = status == 0;
    if (loaded) {
        // The chunk was loaded above its arguments. With nargs 2 the stack a, b, chunk is inserted
        // at -3 and becomes chunk, a, b.
        lua_insert(L, -(nargs + 1));
        if (errorString) {
            errorString->Set("");
            // Runs without a message handler and without an InterruptScope of its own; a runtime
            // error is only copied to errorString, not logged.
            status = lua_pcall(L, nargs, 0, 0);
        } else {
            // Without clear, all results stay on the stack, and the caller must compare tops to
            // learn how many there are.
            return DoCall(L, nargs, clear ? 0 : LUA_MULTRET);
        }
    }
    if (status != 0) {
        if (errorString && lua_isstring(L, -1)) {
            errorString->Set(lua_tostring(L, -1));
        }
        if (!lua_isnil(L, -1)) {
            if (status != LUA_ERRRUN) {
                Vex_Printf("ERROR: %s\n%s\n", LuaContext::KindForStatus(status),
                           lua_isstring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)");
            }
            lua_pop(L, 1);
        }
    }
    return status;
}

bool PushModule(lua_State* L, const char* name)
{
    if (!name) {
        return false;
    }
    lua_getglobal(L, "require");
    lua_pushstring(L, name);
    // A module that fails to load or run is reported by DoCall and gives false instead of raising
    // an error.
    return DoCall(L, 1, 1) == 0;
}

int CallMethod(lua_State* L, const char* format, va_list arguments, const char* methodName)
{
    bool hasFunction = false;
    if (lua_istable(L, -1)) {
        if (methodName) {
            lua_getfield(L, -1, methodName);
            if (lua_isfunction(L, -1)) {
                lua_insert(L, -2);  // method, table (self)
                hasFunction = true;
            } else {
                lua_pop(L, 1);
                Vex_Printf("Could not call object method (%s): No method with that name exists in table at top of "
                           "stack.",
                           methodName);
            }
        }
    } else {
        if (methodName) {
            Vex_Printf("Could not call object method (%s): Table expected at top of stack.", methodName);
        }
        if (lua_isfunction(L, -1)) {
            hasFunction = true;
        } else {
            Vex_Printf("Function expected at top of stack.");
        }
    }
    if (!hasFunction) {
        return 0;
    }

    // After a method was found, the table lies on top as self and counts as the first argument. A
    // plain function starts with none.
    int nargs = (methodName && lua_istable(L, -1)) ? 1 : 0;
    int nresults = 0;
    const char* p = format ? format : "";
    for (; *p; ++p) {
        if (*p == '>') {
            ++p;
            break;
        }
        luaL_checkstack(L, 1, "too many arguments");
        switch (*p) {
        case 'b':
            // Variadic calls promote bool to int, just as they promote float to double for 'f'.
            lua_pushboolean(L, va_arg(arguments, int));
            ++nargs;
            break;
        case 'd':
            lua_pushinteger(L, va_arg(arguments, int));
            ++nargs;
            break;
        case 'f':
            lua_pushnumber(L, va_arg(arguments, double));
            ++nargs;
            break;
        case 'l':
            lua_pushlightuserdata(L, va_arg(arguments, void*));
            ++nargs;
            break;
        case 'p':
        case 't':
            // The argument is a stack index. A negative one is resolved after the earlier
            // arguments were pushed, so an absolute index is more predictable.
            lua_pushvalue(L, va_arg(arguments, int));
            ++nargs;
            break;
        case 's':
            lua_pushstring(L, va_arg(arguments, const char*));
            ++nargs;
            break;
        default:
            break;
        }
    }
    // Only the number of characters after '>' matters. For "ds>b" an integer and a string are
    // pushed and p ends at "b", giving 1 result; without '>' p is at the terminator and gives 0.
    nresults = (int)std::strlen(p);
    DoCall(L, nargs, nresults);
    // The count is returned even when the call failed, so it does not prove that results are on
    // the stack.
    return nresults;
}

int CallFunction(lua_State* L, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int result = CallMethod(L, format, arguments, nullptr);
    va_end(arguments);
    return result;
}

void CopyValue(lua_State* dst, lua_State* src, int index)
{
    CopyValueAtDepth(dst, src, index, 0);
}

void CopyTable(lua_State* dst, lua_State* src, int index)
{
    CopyTableAtDepth(dst, src, index, 0);
}

// The listener finds the view in its first upvalue. It is a bare pointer that Lua does not keep
// alive, so the view must outlive the listener or the listener must be removed first.
void AddViewEventListener(lua_State* L, lua_CFunction listener, void* view)
{
    PushRuntime(L);
    lua_getfield(L, -1, "addEventListener");
    lua_insert(L, -2);
    lua_pushstring(L, "tavrinView");
    lua_pushlightuserdata(L, view);
    lua_pushcclosure(L, listener, 1);
    DoCall(L, 3, 0);
}

// The label is kept as a pointer, so its text must live as long as the guard.
StackGuard::StackGuard(lua_State* L, const char* label) : fL(L), fLabel(label), fTop(lua_gettop(L)) {}

// Only reports the imbalance; the stack is not restored.
StackGuard::~StackGuard()
{
    const int top = lua_gettop(fL);
    if (top != fTop) {
        Vex_Printf("ERROR: %s Unbalanced Lua stack: expectedTop(%d) != newTop(%d)\n", fLabel ? fLabel : "", fTop,
                   top);
    }
}

} // namespace Lua
} // namespace Vex
