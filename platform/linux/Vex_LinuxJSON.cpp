/*
 * Turns a Lua value into JSON by recursion, with Write appending every piece to one shared string.
 * A table is read in two passes: the first counts and collects the keys, the second fetches the
 * values by raw access, so metamethods do not run. Each push is matched by a pop, leaving the
 * caller's stack as it was.
 */
#include "Vex_LinuxJSON.h"

#include "lua.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace Vex {

namespace {

void WriteString(std::string& out, const char* s, size_t length)
{
    out += '"';
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = (unsigned char)s[i];
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof(buffer), "\\u%04x", c);
                out += buffer;
            } else {
                out += (char)c;
            }
        }
    }
    out += '"';
}

void WriteNumber(std::string& out, lua_Number n)
{
    // JSON has no notation for NaN or infinity.
    if (!std::isfinite(n)) {
        out += "null";
        return;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.14g", (double)n);
    out += buffer;
}

// index must not be relative to the top, because the pushes below would shift what it refers to.
void Write(lua_State* L, int index, std::string& out, int depth)
{
    switch (lua_type(L, index)) {
    case LUA_TBOOLEAN:
        out += lua_toboolean(L, index) ? "true" : "false";
        return;
    case LUA_TNUMBER:
        WriteNumber(out, lua_tonumber(L, index));
        return;
    case LUA_TSTRING: {
        size_t length = 0;
        const char* s = lua_tolstring(L, index, &length);
        WriteString(out, s, length);
        return;
    }
    case LUA_TTABLE:
        break;
    default:
        out += "null";
        return;
    }
    // Depths 0 to 16 are written. The limit also ends the recursion for a table that contains
    // itself.
    if (depth > 16) {
        out += "null";
        return;
    }
    const int n = (int)lua_objlen(L, index);
    int count = 0;
    std::vector<std::pair<std::string, int>> keys;  // key text, 1 for a number key
    lua_pushnil(L);
    while (lua_next(L, index)) {
        ++count;
        if (lua_type(L, -2) == LUA_TSTRING) {
            keys.emplace_back(lua_tostring(L, -2), 0);
        } else if (lua_type(L, -2) == LUA_TNUMBER) {
            // lua_tostring converts a number in place, which would confuse lua_next, so a copy of
            // the key is converted.
            lua_pushvalue(L, -2);
            keys.emplace_back(lua_tostring(L, -1), 1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
    }
    // {10, 20} has count 2 and n 2 and becomes an array; adding x = 1 makes count 3 and gives an
    // object. An empty table is written as {}.
    if (count > 0 && count == n) {
        out += '[';
        for (int i = 1; i <= n; ++i) {
            out += i > 1 ? "," : "";
            lua_rawgeti(L, index, i);
            Write(L, lua_gettop(L), out, depth + 1);
            lua_pop(L, 1);
        }
        out += ']';
        return;
    }
    // The order is that of the text, so "10" comes before "2".
    std::sort(keys.begin(), keys.end());
    out += '{';
    bool first = true;
    for (const auto& key : keys) {
        if (key.second) {
            lua_pushnumber(L, std::strtod(key.first.c_str(), nullptr));
        } else {
            lua_pushlstring(L, key.first.data(), key.first.size());
        }
        lua_rawget(L, index);
        out += first ? "" : ",";
        first = false;
        WriteString(out, key.first.data(), key.first.size());
        out += ':';
        Write(L, lua_gettop(L), out, depth + 1);
        lua_pop(L, 1);
    }
    out += '}';
}

} // namespace

std::string LinuxLuaToJSON(lua_State* L, int index)
{
    // With three values on the stack, -1 becomes 3; pseudo-indices such as the registry stay
    // unchanged.
    if (index < 0 && index > LUA_REGISTRYINDEX) {
        index = lua_gettop(L) + index + 1;
    }
    std::string out;
    Write(L, index, out, 0);
    return out;
}

} // namespace Vex
