// The "social" popup provider (module TavrinProvider.native.popup.social,
// found by the symbol search). This system has no post composer, so both
// functions take the missing-framework path: a warning, no popup, no answer.
#include "TavrinLibrary.h"
#include "TavrinLua.h"
#include "TavrinLuaLibrary.h"

#include "lauxlib.h"
#include "lua.h"

namespace Tavrin {

namespace {

const char kProviderMetatable[] = "platform/linux/Vex_LinuxSocialPopupProvider";
const char kMissingComposer[] = "The Social plugin is only supported on iOS versions greater or equal to iOS 6.0\n";

int Finalizer(lua_State* L)
{
    void** box = static_cast<void**>(luaL_checkudata(L, 1, kProviderMetatable));
    *box = nullptr;  // the view controller of the phone; nothing is held here
    return 0;
}

int CanShowPopup(lua_State* L)
{
    TavrinLuaWarning(L, kMissingComposer);
    return 0;
}

int ShowPopup(lua_State* L)
{
    TavrinLuaWarning(L, kMissingComposer);
    return 0;
}

} // namespace

} // namespace Tavrin

extern "C" int luaopen_TavrinProvider_native_popup_social(lua_State* L)
{
    using namespace Tavrin;
    const char* moduleName = lua_type(L, 1) == LUA_TSTRING ? lua_tostring(L, 1) : "TavrinProvider.native.popup.social";
    TavrinLuaInitializeGCMetatable(L, kProviderMetatable, Finalizer);
    const int top = lua_gettop(L);
    // The popup providers' base class, defined when no other provider did.
    bool defined = false;
    lua_getglobal(L, "package");
    if (lua_istable(L, -1)) {
        static const char* const kTables[] = {"loaded", "preload"};
        for (const char* table : kTables) {
            lua_getfield(L, -1, table);
            if (lua_istable(L, -1)) {
                lua_getfield(L, -1, "TavrinProvider.native.popup");
                defined = defined || !lua_isnil(L, -1);
                lua_pop(L, 1);
            }
            lua_pop(L, 1);
        }
    }
    lua_settop(L, top);
    if (!defined) {
        TavrinLibraryProviderDefine(L, "native.popup");
    }
    if (!TavrinLibraryProviderNew(L, "native.popup", moduleName, TAVRIN_DEFAULT_PUBLISHER_ID)) {
        lua_settop(L, top);
        return 0;
    }
    const luaL_Reg functions[] = {{"canShowPopup", CanShowPopup}, {"showPopup", ShowPopup}, {nullptr, nullptr}};
    TavrinLuaPushUserdata(L, nullptr, kProviderMetatable);
    for (const luaL_Reg* f = functions; f->name; ++f) {
        lua_pushvalue(L, -1);
        lua_pushcclosure(L, f->func, 1);
        lua_setfield(L, -3, f->name);
    }
    lua_pop(L, 1);
    return 1;
}
