/*
 * Keeps a Lua listener alive through a registry reference and calls it with engine events;
 * LuaResourceHolder owns one such resource, and LuaTableIterator separately walks a table's
 * entries.
 */
#include "Vex_LuaResource.h"

#include "Vex_Event.h"
#include "Vex_Runtime.h"

#include "lua.h"
#include "lauxlib.h"

namespace Vex {

LuaResource::LuaResource(const LuaStateHolder& holder, int index) : LuaStateHolder(holder.GetToken(), holder.GetLuaState()) {
    fRef = kNoRef;
    if (IsValid() && index != kNoValue) {
        lua_pushvalue(fL, index);
        fRef = luaL_ref(fL, LUA_REGISTRYINDEX);
    }
}

LuaResource::~LuaResource() {
    // The reference is released only while the state is still valid.
    if (fRef != kNoRef && IsValid()) {
        luaL_unref(fL, LUA_REGISTRYINDEX, fRef);
    }
    fRef = kNoRef;
}

// Returns the argument count for the call, 0 when nothing was pushed. A function gets the event
// alone (1); a table listener has its method named after the event called with the table and the
// event (2).
int LuaResource::PushListener(const MEvent& event) const {
    lua_State* L = GetLuaState();
    if (!L || fRef == kNoRef) {
        return 0;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, fRef);
    int count = 1;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, event.Name());
        lua_insert(L, -2);
        count = 2;
    }
    event.Push(L);
    return count;
}

int LuaResource::DispatchEvent(const MEvent& event, int nresults) const {
    int count = PushListener(event);
    if (count == 0) {
        return 0;
    }
    lua_State* L = fL;
    if (Runtime* runtime = LuaContext::GetRuntime(L)) {
        // The guard must live until DoCall has returned, hence the call inside this block.
        RuntimeGuard guard(*runtime);
        return LuaContext::DoCall(L, count, nresults);
    }
    return LuaContext::DoCall(L, count, nresults);
}

// ----------------------------------------------------------------------------

LuaResourceHolder::~LuaResourceHolder() {
    delete fResource;
}

void LuaResourceHolder::SetResource(LuaResource* resource) {
    // Setting the resource already held must not delete it.
    if (resource != fResource) {
        delete fResource;
        fResource = resource;
    }
}

int LuaResourceHolder::DispatchEvent(const MEvent& event, int nresults) const {
    return fResource ? fResource->DispatchEvent(event, nresults) : 0;
}

// ----------------------------------------------------------------------------

LuaTableIterator::LuaTableIterator(lua_State* L, int index)
    : fL(L), fIndex(index), fTop(lua_gettop(L)), fHasValue(false), fDone(false) {
    // Made absolute before the first key is pushed: with 3 values on the stack, -1 becomes 3.
    if (fIndex < 0 && fIndex > LUA_REGISTRYINDEX) {
        fIndex = fTop + fIndex + 1;
    }
    if (lua_istable(L, fIndex)) {
        lua_pushnil(L);
    } else {
        fDone = true;
    }
}

LuaTableIterator::~LuaTableIterator() {
    // Restores the stack even when the loop was left early.
    lua_settop(fL, fTop);
}

bool LuaTableIterator::Next() {
    if (fDone) {
        return false;
    }
    if (fHasValue) {
        // Only the value goes; lua_next needs the key to continue and pops it itself at the end.
        lua_pop(fL, 1);
    }
    fHasValue = lua_next(fL, fIndex) != 0;
    fDone = !fHasValue;
    return fHasValue;
}

const char* LuaTableIterator::Key() const {
    // Only a string key is read: converting a number key would break lua_next.
    return (fHasValue && lua_type(fL, -2) == LUA_TSTRING) ? lua_tostring(fL, -2) : nullptr;
}

const char* LuaTableIterator::Value() const {
    // Number values count as strings here; the conversion changes only the stack copy, not the
    // table.
    return (fHasValue && lua_isstring(fL, -1)) ? lua_tostring(fL, -1) : nullptr;
}

} // namespace Vex
