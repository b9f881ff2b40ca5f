// Small Lua routines shared by the libraries: light-userdata constants, number
// fields, file-name arguments with an optional directory constant, and the
// engine object behind a proxy of a given kind.
#pragma once

#include "Vex_MPlatform.h"
#include "Vex_Rect.h"

#include <cstddef>

struct lua_State;

namespace Vex {

class LuaProxyVTable;
class MLuaProxyable;
class PlatformDisplayObject;
class String;

namespace Lua {

// A light-userdata constant family is a static byte block used only for its
// address: constant i is base + i.
inline const void* ConstantToken(const void* base, int i)
{
    return static_cast<const char*>(base) + i;
}

// True when pointer is one of the count constants of the family at base.
inline bool IsConstantToken(const void* base, const void* pointer, int count)
{
    const std::ptrdiff_t offset = static_cast<const char*>(pointer) - static_cast<const char*>(base);
    return pointer != nullptr && offset >= 0 && offset < count;
}

// The index of the constant, or fallback when pointer is not one of the family.
inline int ConstantTokenIndex(const void* base, const void* pointer, int count, int fallback)
{
    return IsConstantToken(base, pointer, count)
               ? (int)(static_cast<const char*>(pointer) - static_cast<const char*>(base))
               : fallback;
}

// table[key] = value for the table on the top (key is a counted string).
void SetNumberField(lua_State* L, const char* key, size_t keyLength, Real value);

// True when the real path of path (for a file not made yet, its folder's)
// lies inside one of the game's base directories: resource, documents,
// temporary, caches or application support. A game-named file that is a
// link to somewhere else is not.
bool IsInsideGameDirectories(const MPlatform& platform, const char* path);

// Reads a file name at index (a number becomes its text; any other non-string
// gives null) and, when the next argument is a light userdata, consumes it as
// the base directory (a directory constant's index, anything else the
// resource directory). Resolves the path with the platform into out (with
// PathForFile's flags); out is empty when the path's real path lies outside
// the game's base directories. Returns index + 1, or index + 2 when a
// directory argument was consumed.
int ReadPathArguments(lua_State* L, const MPlatform& platform, int index, String& out, U32 flags = 0);

// The engine object behind the proxy table at index when the proxy's property
// table is table, else null. Never raises a Lua error.
MLuaProxyable* ToProxyableObject(lua_State* L, int index, const LuaProxyVTable& table);

// The native display object behind the proxy at index when its property
// table is table (native-object libraries accept only their own kind).
PlatformDisplayObject* ToPlatformDisplayObject(lua_State* L, int index, const LuaProxyVTable& table);

} // namespace Lua
} // namespace Vex
