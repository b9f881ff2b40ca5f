#include "Vex_BundledModules.h"

#include "TavrinLuaLibrary.h"

#include "lauxlib.h"
#include "lua.h"

extern "C" {
int luaopen_lpeg(lua_State* L);
int luaopen_lfs(lua_State* L);
int luaopen_sqlite3(lua_State* L);
}

namespace {

void SetPreloads(lua_State* L, const luaL_Reg* entries)
{
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "preload");
        if (lua_istable(L, -1)) {
            for (const luaL_Reg* entry = entries; entry->name; ++entry) {
                lua_pushcfunction(L, entry->func);
                lua_setfield(L, -2, entry->name);
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

} // namespace

namespace Vex {

void PreloadEngineModules(lua_State* L)
{
    static const luaL_Reg kModules[] = {{"lpeg", luaopen_lpeg}, {"sqlite3", luaopen_sqlite3}, {nullptr, nullptr}};
    SetPreloads(L, kModules);
}

} // namespace Vex

void Vex_PreloadNetworkModules(lua_State* L)
{
    static const luaL_Reg kModules[] = {{"lfs", luaopen_lfs}, {nullptr, nullptr}};
    SetPreloads(L, kModules);
    Tavrin::LuaLibrary::InitializeMetatable(L);
}
