// A Lua value written as one line of JSON, for the console: tables with the
// keys 1..n only are arrays, other tables objects with their keys sorted;
// values that JSON cannot hold (functions, userdata, threads) are null, and
// tables nested deeper than 16 levels are cut off as null.
#pragma once

#include <string>

struct lua_State;

namespace Vex {

std::string LinuxLuaToJSON(lua_State* L, int index);

} // namespace Vex
