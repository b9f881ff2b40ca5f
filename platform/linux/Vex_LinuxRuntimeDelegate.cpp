/*
 * Adds the Linux application's steps to the runtime's start-up hooks: plug-in loading and bundled
 * modules once the Lua libraries exist, a fallback identifier once the configuration is loaded,
 * and messages to the app delegate around the loading of main. The plug-in context and app
 * delegate must be set before the hooks that use them run.
 */
#include "Vex_LinuxRuntimeDelegate.h"

#include "Vex_BundledModules.h"
#include "Vex_LinuxAppDelegate.h"
#include "Vex_LuaContext.h"
#include "Vex_MPlatform.h"
#include "Vex_PluginLoader.h"
#include "Vex_Runtime.h"
#include "Vex_String.h"

#include "lua.h"

// The plug-ins that the Linux platform builds into the program, kept (and
// found by the symbol search) like those of the engine library.
extern "C" {
int luaopen_TavrinProvider_native_popup_social(lua_State* L);
// A const array has internal linkage in C++ unless declared extern first; this declaration keeps
// the symbol visible outside the file.
extern const lua_CFunction Vex_LinuxBuiltInPlugins[];
const lua_CFunction Vex_LinuxBuiltInPlugins[] = {luaopen_TavrinProvider_native_popup_social, nullptr};
}

namespace Vex {

void LinuxRuntimeDelegate::WillLoadMain(const Runtime& sender) const
{
    MRuntimeDelegate::WillLoadMain(sender);
    if (fAppDelegate) {
        fAppDelegate->Forward("willLoadMain");
    }
}

void LinuxRuntimeDelegate::DidLoadMain(const Runtime& sender) const
{
    MRuntimeDelegate::DidLoadMain(sender);
    if (fAppDelegate) {
        fAppDelegate->Forward("didLoadMain");
    }
}

void LinuxRuntimeDelegate::DidInitLuaLibraries(const Runtime& sender) const
{
    const MPlatform& platform = sender.Platform();
    String resourceDir(platform.GetAllocator());
    platform.PathForFile(nullptr, MPlatform::kResourceDir, MPlatform::kDefaultPathFlags, resourceDir);
    const char* dir = resourceDir.GetString();
    lua_State* L = sender.VMContext().L();
    // Without a resource directory an empty folder name is passed, not "/Frameworks" at the file
    // system's root.
    Tavrin::PluginLoader::Register(L, fPluginContext, dir ? std::string(dir) + "/Frameworks" : "");
    Vex_PreloadNetworkModules(L);
}

void LinuxRuntimeDelegate::DidLoadConfig(const Runtime&, lua_State* L) const
{
    lua_getglobal(L, "application");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_createtable(L, 0, 1);
        lua_pushvalue(L, -1);
        lua_setglobal(L, "application");
    }
    lua_getfield(L, -1, "metadata");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        lua_createtable(L, 0, 1);
        lua_pushvalue(L, -1);
        // The stack holds application, metadata and the copy, so index -3 is application.
        lua_setfield(L, -3, "metadata");
    }
    lua_getfield(L, -1, "appId");
    // lua_isstring would also accept a number; the exact type is tested so that a numeric appId is
    // replaced.
    const bool hasId = lua_type(L, -1) == LUA_TSTRING;
    lua_pop(L, 1);
    if (!hasId) {
        lua_pushstring(L, fAppId.c_str());
        lua_setfield(L, -2, "appId");
    }
    lua_pop(L, 2);
}

} // namespace Vex
