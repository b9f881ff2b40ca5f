// The chunk and line of the Lua function running at a stack level, read from
// the call stack without lua_getinfo or any formatting, so that code running
// on every property write can tell a repeated place by two integer compares.
#pragma once

#include "lua.h"

#include <cstdint>

namespace Vex {

struct LuaPlace {
    // Names the chunk within its state while the chunk stays in the state's
    // cache; 0 when the state has no cache (compare the text then).
    uint32_t sourceId;
    // Below 1 when there is no line: a C function, a lost tail call, no such
    // level, or a chunk without line information.
    int line;
    // The chunk's short name, as luaL_where shows it; valid until the next
    // lookup on the same thread.
    const char* source;
};

// The few chunks a state looked up last. Each is held by a registry
// reference, so a cached source string cannot be collected and its address
// taken by another one.
class LuaPlaceCache {
public:
    static constexpr int kSlots = 4;

    // The place of the function at level (counted as lua_getstack counts).
    void Get(lua_State* L, int level, LuaPlace& place);

private:
    struct Slot {
        const void* source;
        int ref;
        uint32_t id;
        char text[LUA_IDSIZE];
    };
    Slot fSlots[kSlots] = {};
    int fNext = 0;
};

namespace Lua {

// The place through the state's cache (see LuaContext), else through
// lua_getinfo with sourceId 0.
void GetPlace(lua_State* L, int level, LuaPlace& place);

} // namespace Lua

} // namespace Vex
