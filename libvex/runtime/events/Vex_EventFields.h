// Field setters for an event table on the top of the Lua stack, shared by the
// event classes' Push methods.
#pragma once

#include "lua.h"

namespace Vex {
namespace EventFields {

inline void SetNumber(lua_State* L, const char* key, double value)
{
    lua_pushnumber(L, value);
    lua_setfield(L, -2, key);
}

inline void SetInteger(lua_State* L, const char* key, lua_Integer value)
{
    lua_pushinteger(L, value);
    lua_setfield(L, -2, key);
}

inline void SetBoolean(lua_State* L, const char* key, bool value)
{
    lua_pushboolean(L, value ? 1 : 0);
    lua_setfield(L, -2, key);
}

// A null value sets nothing.
inline void SetString(lua_State* L, const char* key, const char* value)
{
    if (value) {
        lua_pushstring(L, value);
        lua_setfield(L, -2, key);
    }
}

} // namespace EventFields
} // namespace Vex
