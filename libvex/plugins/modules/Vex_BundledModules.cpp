/*
 * Fills Lua's package.preload table with the openers of the bundled native and embedded modules,
 * so that a later require runs an opener instead of searching for a file. Two entry points each
 * hand a null-terminated list of names and functions to one shared helper, one for the engine's
 * own pair and one for the file system and socket modules. No module is opened at this stage. The
 * second entry point also sets up the plug-in libraries' shared metatable once its list is in
 * place.
 */
#include "Vex_BundledModules.h"

#include "TavrinLuaLibrary.h"
#include "Vex_EmbeddedModuleList.h"

#include "lauxlib.h"
#include "lua.h"

extern "C" {
int luaopen_lpeg(lua_State* L);
int luaopen_lfs(lua_State* L);
int luaopen_sqlite3(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace {

void SetPreloads(lua_State* L, const luaL_Reg* entries)
{
    lua_getglobal(L, "package");
    // If the package library is not open, or preload is no longer a table, nothing is registered
    // and no error is raised.
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "preload");
        if (lua_istable(L, -1)) {
            for (const luaL_Reg* entry = entries; entry->name; ++entry) {
                lua_pushcfunction(L, entry->func);
                // lua_setfield pops the function, which leaves preload at the top for the next
                // entry; an opener already stored under the same name is replaced.
                lua_setfield(L, -2, entry->name);
            }
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// Openers of LuaSocket's embedded Lua modules.
#define VEX_EMBEDDED_OPENER(IDENT) \
    int Open_##IDENT(lua_State* L) { return Vex::OpenEmbeddedModule(L, Vex::luaload_##IDENT); }
VEX_EMBEDDED_OPENER(socket)
VEX_EMBEDDED_OPENER(socket_ftp)
VEX_EMBEDDED_OPENER(socket_headers)
VEX_EMBEDDED_OPENER(socket_http)
VEX_EMBEDDED_OPENER(socket_mbox)
VEX_EMBEDDED_OPENER(socket_smtp)
VEX_EMBEDDED_OPENER(socket_tp)
VEX_EMBEDDED_OPENER(socket_url)
VEX_EMBEDDED_OPENER(mime)
VEX_EMBEDDED_OPENER(ltn12)
#undef VEX_EMBEDDED_OPENER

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
    static const luaL_Reg kModules[] = {{"lfs", luaopen_lfs},
                                        {"socket.core", luaopen_socket_core},
                                        {"socket", Open_socket},
                                        {"socket.ftp", Open_socket_ftp},
                                        {"socket.headers", Open_socket_headers},
                                        {"socket.http", Open_socket_http},
                                        {"socket.mbox", Open_socket_mbox},
                                        {"socket.smtp", Open_socket_smtp},
                                        {"socket.tp", Open_socket_tp},
                                        {"socket.url", Open_socket_url},
                                        {"mime.core", luaopen_mime_core},
                                        {"mime", Open_mime},
                                        {"ltn12", Open_ltn12},
                                        {nullptr, nullptr}};
    SetPreloads(L, kModules);
    Tavrin::LuaLibrary::InitializeMetatable(L);
}
