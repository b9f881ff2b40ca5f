// The libraries "ads", "analytics" and "gameNetwork": built from embedded Lua
// chunks, with default providers that only warn that the service is not
// available on this platform.
#include "TavrinLibrary.h"
#include "TavrinLua.h"
#include "TavrinLuaLibrary.h"
#include "Vex_EmbeddedModuleList.h"

#include "lauxlib.h"
#include "lua.h"

VEX_DECLARE_EMBEDDED_MODULE(ads)
VEX_DECLARE_EMBEDDED_MODULE(analytics)
VEX_DECLARE_EMBEDDED_MODULE(gameNetwork)
VEX_DECLARE_EMBEDDED_MODULE(TavrinProvider_ads)
VEX_DECLARE_EMBEDDED_MODULE(TavrinProvider_analytics)
VEX_DECLARE_EMBEDDED_MODULE(TavrinProvider_gameNetwork)

namespace {

// Runs the chunk that loader pushes with the publisher id as its argument.
int OpenLibraryChunk(lua_State* L, lua_CFunction loader)
{
    if (loader(L) != 0) {
        lua_error(L);
    }
    lua_pushstring(L, TAVRIN_DEFAULT_PUBLISHER_ID);
    lua_call(L, 1, 1);
    return 1;
}

template <lua_CFunction Loader>
int OpenProvider(lua_State* L)
{
    return TavrinLuaOpenModule(L, Loader);
}

template <lua_CFunction Loader>
int LibraryFactory(lua_State* L)
{
    return OpenLibraryChunk(L, Loader);
}

int OpenStubLibrary(lua_State* L, const char* providerName, lua_CFunction providerOpener, lua_CFunction factory)
{
    TavrinLuaRegisterModuleLoader(L, providerName, providerOpener, 0);
    return TavrinLibraryNewWithFactory(L, factory, nullptr, nullptr);
}

} // namespace

extern "C" {

int luaopen_ads(lua_State* L)
{
    return OpenStubLibrary(L, "TavrinProvider.ads", OpenProvider<Vex::luaload_TavrinProvider_ads>,
                           LibraryFactory<Vex::luaload_ads>);
}

int luaopen_analytics(lua_State* L)
{
    return OpenStubLibrary(L, "TavrinProvider.analytics", OpenProvider<Vex::luaload_TavrinProvider_analytics>,
                           LibraryFactory<Vex::luaload_analytics>);
}

int luaopen_gameNetwork(lua_State* L)
{
    return OpenStubLibrary(L, "TavrinProvider.gameNetwork", OpenProvider<Vex::luaload_TavrinProvider_gameNetwork>,
                           LibraryFactory<Vex::luaload_gameNetwork>);
}

} // extern "C"
