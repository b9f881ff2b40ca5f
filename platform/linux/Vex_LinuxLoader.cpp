#include "Vex_LinuxLoader.h"

#include "TavrinLua.h"

#include "lauxlib.h"
#include "lua.h"

#include <dlfcn.h>

extern "C" {
int luaopen_network(lua_State* L);
int luaopen_TavrinProvider_native_popup_social(lua_State* L);
}

// The plug-ins built into the program: referenced from this (global) table so
// that the linker keeps them and the symbol search finds them.
extern "C" {
extern const lua_CFunction Vex_LinuxBuiltInPlugins[];
const lua_CFunction Vex_LinuxBuiltInPlugins[] = {luaopen_network, luaopen_TavrinProvider_native_popup_social,
                                                 nullptr};
}

namespace Tavrin {

void LinuxLoader::Register(lua_State* L, void* context)
{
    TavrinLuaInitializeContext(L, context, nullptr);
    TavrinLuaInsertPackageLoader(L, SymbolLoader, -1);
}

int LinuxLoader::SymbolLoader(lua_State* L)
{
    const char* module = luaL_checkstring(L, 1);
    const char* name = luaL_gsub(L, module, ".", "_");
    lua_pushfstring(L, "luaopen_%s", name);
    const char* symbol = lua_tostring(L, -1);
    void* entry = dlsym(RTLD_DEFAULT, symbol);
    if (entry) {
        lua_pushcfunction(L, reinterpret_cast<lua_CFunction>(entry));
        return 1;
    }
    lua_pushfstring(L, "\n\tno symbol '%s' in the program", symbol);
    return 1;
}

} // namespace Tavrin
