/*
 * Builds the base event tables and delivers them to Lua by calling dispatchEvent on the global
 * Runtime object. Both dispatch methods push the function, the Runtime as self, then whatever Push
 * adds, so the argument count is Push's result plus one. Without a Runtime table the event is
 * dropped and the stack restored.
 */
#include "Vex_Event.h"

#include "Vex_Lua.h"
#include "Vex_LuaContext.h"

#include "lua.h"

namespace Vex {

const char CompletionEvent::kName[] = "completion";
const char GameNetworkEvent::kName[] = "gameNetwork";

int LuaEvent::Push(lua_State* L) const
{
    if (Lua::NewEvent(L, Name())) {
        return 1;
    }
    return 0;
}

void LuaEvent::Dispatch(lua_State* L, Runtime&) const
{
    Lua::PushRuntime(L);
    if (!lua_istable(L, -1)) {
        // No Runtime object (its start-up chunk did not run): nobody listens.
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, "dispatchEvent");
    lua_insert(L, -2);
    const int n = Push(L);
    if (LuaContext::DoCall(L, n + 1, 0) != 0) {
        // The error object was reported by the message handler.
        lua_pop(L, 1);
    }
}

bool LuaEvent::DispatchWithResult(lua_State* L, Runtime&) const
{
    Lua::PushRuntime(L);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return false;
    }
    lua_getfield(L, -1, "dispatchEvent");
    lua_insert(L, -2);
    const int n = Push(L);
    bool handled = false;
    if (LuaContext::DoCall(L, n + 1, 1) == 0) {
        handled = lua_toboolean(L, -1) != 0;
    }
    // One pop serves both outcomes, since the call leaves either its single result or the error
    // object.
    lua_pop(L, 1);
    return handled;
}

int ErrorEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0 && fErrorMessage) {
        lua_pushstring(L, fErrorMessage);
        lua_setfield(L, -2, "errorMessage");
        lua_pushinteger(L, fErrorCode);
        lua_setfield(L, -2, "errorCode");
    }
    return n;
}

} // namespace Vex
