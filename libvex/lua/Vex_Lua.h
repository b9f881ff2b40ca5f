// Free functions over a lua_State that the engine uses to talk to Lua: events
// and their dispatch, registry references, pointer boxes, metatables, module
// registration and opening, protected calls, calls with C arguments, copies
// between states and stack-balance checks.
#pragma once

#include "lua.h"
#include "lauxlib.h"

#include <cstdarg>

namespace Vex {

class String;

namespace Lua {

// A registry reference made by NewRef and freed by DeleteRef.
struct Ref {
    int registryIndex;
    int reference;
};

// luaL_newstate; flag bit 0 opens the standard libraries.
lua_State* New(int flags);
void Delete(lua_State* L);
// The engine's main state of L (null when L is not an engine state).
lua_State* GetMainThread(lua_State* L);
// A negative index becomes index + top + 1; others are unchanged.
int Normalize(lua_State* L, int index);

// The context a plug-in keeps in the registry: a pointer box with the named
// metatable, or a light userdata without a name. A null pointer does nothing.
void InitializeContext(lua_State* L, void* context, const char* metatableName);
void* GetContext(lua_State* L);

// Pointer boxes: full userdata holding one pointer.
void PushUserdata(lua_State* L, void* ptr, const char* metatableName);
void* ToUserdata(lua_State* L, int index);
void* CheckUserdata(lua_State* L, int index, const char* metatableName);
void* TestUserdata(lua_State* L, int index, const char* metatableName);

Ref* NewRef(lua_State* L, int index);
void DeleteRef(lua_State* L, Ref* ref);
bool EqualRef(lua_State* L, const Ref* ref, int index);

// Pushes {name = name}; logs and pushes nothing without L or name.
bool NewEvent(lua_State* L, const char* eventName);
// Calls the listener with the event on the top (function, or the table's
// method named like the event); removes the event.
void DispatchEvent(lua_State* L, const Ref* listener, int nresults);
// Calls Runtime:dispatchEvent with the event on the top; leaves exactly
// nresults values (nil after a failure).
void DispatchRuntimeEvent(lua_State* L, int nresults);
// Older form of DispatchRuntimeEvent with the event at an index.
void RuntimeDispatchEvent(lua_State* L, int eventIndex, int nresults);
bool IsListener(lua_State* L, int index, const char* eventName);
void PushRuntime(lua_State* L);
// One shared closure per C function per state, cached in the registry.
void PushCachedFunction(lua_State* L, lua_CFunction f);

void NewGCMetatable(lua_State* L, const char* name, lua_CFunction gc);
void InitializeGCMetatable(lua_State* L, const char* name, lua_CFunction gc);
void NewMetatable(lua_State* L, const char* name, const luaL_Reg functions[]);
void InitializeMetatable(lua_State* L, const char* name, const luaL_Reg functions[]);

// package.preload[name] = closure of the opener with copies of the nupvalues
// values on the top; the upvalues are popped.
void RegisterModuleLoader(lua_State* L, const char* name, lua_CFunction loader, int nupvalues = 0);
void RegisterModuleLoaders(lua_State* L, const luaL_Reg loaders[], int nupvalues = 0);
// Runs a chunk loader and calls the chunk with the opener's arguments; returns 1.
int OpenModule(lua_State* L, lua_CFunction loader);
// table.insert(package.loaders, [index,] loader); index below 1 appends. The
// closure carries userdata as its upvalue when it is not null.
void InsertPackageLoader(lua_State* L, lua_CFunction loader, int index, void* userdata = nullptr);

// The process-wide custom message handler of DoCall (null: the default).
lua_CFunction GetErrorHandler(lua_CFunction defaultHandler = nullptr);
void SetErrorHandler(lua_CFunction handler);

// Protected call that reports a failure and pops its error object.
int DoCall(lua_State* L, int nargs, int nresults);

// SIGINT and SIGTERM stop the program. The first one sets the stop signal and,
// while Lua code runs in an InterruptScope, hooks that state to raise
// "interrupted!" in the running code; it restores the default actions, so a
// second signal ends the process at once.
void InstallStopSignals();
// The signal that asked to stop (0: none).
int StopSignal();
// Removes an interrupt hook still pending on L (one that arrived after the
// running code returned), so that the shutdown's own Lua code runs.
void CancelInterrupt(lua_State* L);

// Makes L the state a stop signal interrupts while the scope lasts.
class InterruptScope {
public:
    explicit InterruptScope(lua_State* L);
    ~InterruptScope();
    InterruptScope(const InterruptScope&) = delete;
    InterruptScope& operator=(const InterruptScope&) = delete;

private:
    lua_State* fPrevious;
};
// Loads a chunk with loader and calls it with the values pusher returns.
int DoBuffer(lua_State* L, lua_CFunction loader, lua_CFunction pusher);
// Loads a file and calls it with the nargs values on the top; clear asks for
// no results. With errorString, runs unreported and copies the message there.
int DoFile(lua_State* L, const char* path, int nargs, bool clear, String* errorString = nullptr);
// require(name) with one result; true leaves the module on the stack.
bool PushModule(lua_State* L, const char* name);

// Calls the function (or the named method of the table) on the top with the
// arguments described by format ("b", "d", "f", "l", "p"/"t", "s"; results
// after '>'). Returns the number of results requested, 0 when nothing was called.
int CallMethod(lua_State* L, const char* format, va_list arguments, const char* methodName = nullptr);
int CallFunction(lua_State* L, const char* format, ...);

// Copies nil, booleans, numbers, strings and (recursively) tables.
void CopyValue(lua_State* dst, lua_State* src, int index);
void CopyTable(lua_State* dst, lua_State* src, int index);

// Runtime:addEventListener("tavrinView", closure of f with view as upvalue).
void AddViewEventListener(lua_State* L, lua_CFunction listener, void* view);

// Logs when the stack top at the end of a scope differs from its start.
class StackGuard {
public:
    explicit StackGuard(lua_State* L, const char* label = nullptr);
    ~StackGuard();

    StackGuard(const StackGuard&) = delete;
    StackGuard& operator=(const StackGuard&) = delete;

private:
    lua_State* fL;
    const char* fLabel;
    int fTop;
};

} // namespace Lua
} // namespace Vex
