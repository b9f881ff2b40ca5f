/*
 * Links a C++ wrapper to a full userdata that Lua may collect at a time of its own. The userdata
 * is a box holding the wrapper's address, filed in a weak-valued registry table under that same
 * address as a light userdata key. Construction fills the entry, Push reads it, and destruction
 * empties the box before removing the entry; all three do nothing once the state holder has no
 * state.
 */
#include "Vex_LuaUserdataWrapper.h"

#include "Vex_Lua.h"

#include "lua.h"
#include "lauxlib.h"

namespace Vex {

const char LuaUserdataWrapper::kWeakTableName[] = "userdataWrapper";

LuaUserdataWrapper::LuaUserdataWrapper() : fStateHolder(), fObject(nullptr) {}

LuaUserdataWrapper::LuaUserdataWrapper(const LuaStateHolder& stateHolder, void* object, const char* metatableName)
    : fStateHolder(stateHolder), fObject(object)
{
    lua_State* L = fStateHolder.GetLuaState();
    if (!L) {
        return;
    }
    PushWeakTable(L);
    lua_pushlightuserdata(L, this);
    Lua::PushUserdata(L, this, metatableName);
    // The weak table is at -3, below key and userdata; the raw set pops those two, so one more pop
    // levels the stack.
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

LuaUserdataWrapper::~LuaUserdataWrapper()
{
    lua_State* L = fStateHolder.GetLuaState();
    if (!L) {
        return;
    }
    // Lua's copy (if it still exists) must not lead back to this object.
    PushWeakTable(L);
    lua_pushlightuserdata(L, this);
    lua_rawget(L, -2);
    // A collected userdata reads as nil here, and then there is no box left to empty.
    if (lua_isuserdata(L, -1) && !lua_islightuserdata(L, -1)) {
        if (void** box = static_cast<void**>(lua_touserdata(L, -1))) {
            *box = nullptr;
        }
    }
    lua_pop(L, 1);
    lua_pushlightuserdata(L, this);
    lua_pushnil(L);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

bool LuaUserdataWrapper::Push() const
{
    lua_State* L = fStateHolder.GetLuaState();
    if (!L) {
        return false;
    }
    PushWeakTable(L);
    lua_pushlightuserdata(L, const_cast<LuaUserdataWrapper*>(this));
    lua_rawget(L, -2);
    lua_remove(L, -2);
    return true;
}

LuaUserdataWrapper* LuaUserdataWrapper::ToWrapper(lua_State* L, int index, const char* metatableName)
{
    return static_cast<LuaUserdataWrapper*>(Lua::TestUserdata(L, index, metatableName));
}

LuaUserdataWrapper* LuaUserdataWrapper::Invalid()
{
    static LuaUserdataWrapper sInvalid;
    return &sInvalid;
}

void LuaUserdataWrapper::PushWeakTable(lua_State* L)
{
    lua_getfield(L, LUA_REGISTRYINDEX, kWeakTableName);
    if (!lua_isnil(L, -1)) {
        return;
    }
    lua_pop(L, 1);
    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    // One reference goes into the registry and the other stays on the stack, as when the table
    // already existed.
    lua_pushvalue(L, -1);
    lua_setfield(L, LUA_REGISTRYINDEX, kWeakTableName);
}

} // namespace Vex
