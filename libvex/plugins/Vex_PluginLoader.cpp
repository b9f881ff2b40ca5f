#include "Vex_PluginLoader.h"

#include "TavrinLua.h"
#include "TavrinThread.h"

#include "lauxlib.h"
#include "lua.h"

#include <dlfcn.h>
#include <sys/stat.h>

extern "C" {
int luaopen_ads(lua_State* L);
int luaopen_analytics(lua_State* L);
int luaopen_gameNetwork(lua_State* L);
int luaopen_lfs(lua_State* L);
int luaopen_lpeg(lua_State* L);
int luaopen_network(lua_State* L);
int luaopen_plugin_pasteboard(lua_State* L);
int luaopen_plugin_utf8(lua_State* L);
int luaopen_plugin_openssl(lua_State* L);
int luaopen_plugin_luasec_ssl(lua_State* L);
int luaopen_plugin_luasec_https(lua_State* L);
int luaopen_bn(lua_State* L);
int luaopen_ssl_core(lua_State* L);
int luaopen_ssl_context(lua_State* L);
int luaopen_ssl_x509(lua_State* L);
}

// The plug-ins built into the program: referenced from this exported table so
// that the linker keeps their entry points, which the symbol search finds.
extern "C" {
extern const lua_CFunction Vex_BuiltInPlugins[];
const lua_CFunction Vex_BuiltInPlugins[] = {luaopen_network, luaopen_ads, luaopen_analytics, luaopen_gameNetwork,
                                             luaopen_lfs, luaopen_lpeg, luaopen_plugin_utf8, luaopen_plugin_pasteboard,
                                             luaopen_plugin_openssl, luaopen_plugin_luasec_ssl,
                                             luaopen_plugin_luasec_https, luaopen_bn, luaopen_ssl_core,
                                             luaopen_ssl_context, luaopen_ssl_x509, nullptr};
}

namespace Tavrin {

namespace {

// "luaopen_<name>" for the module name at index 1 (left on the stack with the
// "_" form of the name below it).
const char* PushSymbolName(lua_State* L, const char** name)
{
    const char* module = luaL_checkstring(L, 1);
    *name = luaL_gsub(L, module, ".", "_");
    return lua_pushfstring(L, "luaopen_%s", *name);
}

bool IsDirectory(const char* path)
{
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

void PluginLoader::Register(lua_State* L, void* context, const std::string& frameworksDir)
{
    // The thread that registers the loaders runs the game: plug-ins may call
    // the interface from it only.
    Tavrin::SetGameThread();
    TavrinLuaInitializeContext(L, context, nullptr);
    TavrinLuaInsertPackageLoader(L, SymbolLoader, -1);

    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaders");
    if (lua_istable(L, -1)) {
        lua_pushstring(L, frameworksDir.c_str());
        lua_newtable(L);  // the frameworks already reported as not loading
        lua_pushcclosure(L, FrameworkSymbolLoader, 2);
        lua_rawseti(L, -2, (int)lua_objlen(L, -2) + 1);
    }
    lua_pop(L, 2);
}

int PluginLoader::SymbolLoader(lua_State* L)
{
    const char* name = nullptr;
    const char* symbol = PushSymbolName(L, &name);
    if (void* entry = dlsym(RTLD_DEFAULT, symbol)) {
        lua_pushcfunction(L, reinterpret_cast<lua_CFunction>(entry));
        return 1;
    }
    lua_pushfstring(L, "\n\tno symbol '%s' in the program", symbol);
    return 1;
}

int PluginLoader::FrameworkSymbolLoader(lua_State* L)
{
    const char* name = nullptr;
    const char* symbol = PushSymbolName(L, &name);
    const char* folder = lua_tostring(L, lua_upvalueindex(1));
    if (!folder || !*folder) {
        lua_pushfstring(L, "\n\tno framework 'Tavrin_%s'", name);
        return 1;
    }
    const char* bundle = lua_pushfstring(L, "%s/Tavrin_%s.framework", folder, name);
    if (!IsDirectory(bundle)) {
        lua_pushfstring(L, "\n\tno framework '%s'", bundle);
        return 1;
    }
    const char* binary = lua_pushfstring(L, "%s/Tavrin_%s", bundle, name);
    // The object stays loaded after the handle is closed: the entry point
    // returned (and whatever it sets up) lives as long as the process. Every
    // symbol is bound now, so one the program lacks fails here, not at the
    // plug-in's first call.
    void* handle = dlopen(binary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle) {
        const char* error = dlerror();
        lua_pushstring(L, error ? error : "unknown reason");
        const char* reason = lua_tostring(L, -1);
        // Once per framework: require tries "a.b" again as "a_b".
        lua_getfield(L, lua_upvalueindex(2), bundle);
        if (lua_isnil(L, -1)) {
            TavrinLuaLog(L, "WARNING: Could not load code in framework (%s): %s\n", bundle, reason);
            lua_pushboolean(L, 1);
            lua_setfield(L, lua_upvalueindex(2), bundle);
        }
        lua_pop(L, 1);
        lua_pushfstring(L, "\n\tno loadable code in framework '%s': %s", bundle, reason);
        return 1;
    }
    void* entry = dlsym(handle, symbol);
    dlclose(handle);
    if (entry) {
        lua_pushcfunction(L, reinterpret_cast<lua_CFunction>(entry));
        return 1;
    }
    lua_pushfstring(L, "\n\tno symbol '%s' in framework '%s'", symbol, bundle);
    return 1;
}

} // namespace Tavrin
