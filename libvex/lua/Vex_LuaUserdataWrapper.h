// A full userdata through which an engine object (a physics joint or contact)
// reaches Lua, found again through a weak registry table: the wrapper never
// keeps its userdata alive, and Lua's copy is cleared when the object dies.
#pragma once

#include "Vex_LuaContext.h"

struct lua_State;

namespace Vex {

class LuaUserdataWrapper {
public:
    // Registry field of the weak-valued table of wrappers' userdata.
    static const char kWeakTableName[];  // "userdataWrapper"

    // Makes the userdata (holding this wrapper's address, with the registered
    // metatable metatableName) and records it in the weak table.
    LuaUserdataWrapper(const LuaStateHolder& stateHolder, void* object, const char* metatableName);
    // Clears the weak-table entry while the state lives.
    ~LuaUserdataWrapper();

    LuaUserdataWrapper(const LuaUserdataWrapper&) = delete;
    LuaUserdataWrapper& operator=(const LuaUserdataWrapper&) = delete;

    // Pushes the userdata (nil once Lua collected it) and returns true; pushes
    // nothing and returns false when the state is gone.
    bool Push() const;

    void* GetObject() const { return fObject; }
    // Null once the engine object has gone: the Lua value reads nothing.
    void SetObject(void* object) { fObject = object; }
    lua_State* GetLuaState() const { return fStateHolder.GetLuaState(); }

    // The wrapper pointer of a userdata made here (null for anything else or
    // a null box).
    static LuaUserdataWrapper* ToWrapper(lua_State* L, int index, const char* metatableName);

    // Owners store this in place of a wrapper once the Lua side is gone.
    static LuaUserdataWrapper* Invalid();

private:
    LuaUserdataWrapper();
    // Pushes the weak table, creating it on first use.
    static void PushWeakTable(lua_State* L);

    LuaStateHolder fStateHolder;
    void* fObject;
};

} // namespace Vex
