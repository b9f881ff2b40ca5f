/*
 * Helpers that write number fields, turn Lua arguments into file paths kept within the game's
 * directories, and unwrap proxies to engine objects of one exact kind. ReadPathArguments resolves
 * a name through the platform and then clears the result if IsInsideGameDirectories rejects it.
 * The two proxy functions report a mismatch as null, so callers must check.
 */
#include "Vex_LuaHelpers.h"

#include "Vex_FileUtils.h"

#include "Vex_LuaLibSystem.h"
#include "Vex_LuaProxy.h"
#include "Vex_PlatformDisplayObject.h"
#include "Vex_String.h"

#include "lua.h"

#include <string>
#include <vector>

namespace Vex {
namespace Lua {

// The two pushes move the table from the top to -3. lua_settable honours a __newindex metamethod,
// so the write may run script code.
void SetNumberField(lua_State* L, const char* key, size_t keyLength, Real value)
{
    lua_pushlstring(L, key, keyLength);
    lua_pushnumber(L, (lua_Number)value);
    lua_settable(L, -3);
}

int ReadPathArguments(lua_State* L, const MPlatform& platform, int index, String& out, U32 flags)
{
    const char* filename = nullptr;
    if (lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER) {
        // Converts a number in place on the stack. The text belongs to Lua and stays valid only
        // while that value remains there.
        filename = lua_tolstring(L, index, nullptr);
    }
    int next = index + 1;
    MPlatform::Directory directory = MPlatform::kResourceDir;
    if (lua_type(L, next) == LUA_TLIGHTUSERDATA) {
        const int kind =
            ConstantTokenIndex(LuaLibSystem::DirectoryConstantBase(), lua_touserdata(L, next), MPlatform::kNumDirs, 0);
        directory = (MPlatform::Directory)kind;
        ++next;
    }
    platform.PathForFile(filename, directory, flags, out);
    // The check runs on the resolved path, not on the argument, so a name that climbs out through
    // ".." is judged by where it ends up.
    if (!out.IsEmpty() && !IsInsideGameDirectories(platform, out.GetString())) {
        out.Set(nullptr);
    }
    return next;
}

bool IsInsideGameDirectories(const MPlatform& platform, const char* path)
{
    static const MPlatform::Directory kDirectories[] = {MPlatform::kResourceDir, MPlatform::kDocumentsDir,
                                                        MPlatform::kTmpDir, MPlatform::kCachesDir,
                                                        MPlatform::kApplicationSupportDir};
    // Built anew on each call; directories for which the platform gives no path are left out.
    std::vector<std::string> roots;
    for (MPlatform::Directory directory : kDirectories) {
        String root;
        platform.PathForFile(nullptr, directory, MPlatform::kDefaultPathFlags, root);
        if (!root.IsEmpty()) {
            roots.push_back(root.GetString());
        }
    }
    return Vex_IsInsideDirectories(path, roots);
}

MLuaProxyable* ToProxyableObject(lua_State* L, int index, const LuaProxyVTable& table)
{
    if (!LuaProxy::IsProxy(L, index)) {
        return nullptr;
    }
    LuaProxy* proxy = LuaProxy::GetProxy(L, index);
    // Tables are compared by address, so an object of a derived kind with its own table is
    // refused.
    if (!proxy || &proxy->GetTable() != &table) {
        return nullptr;
    }
    return proxy->GetObject();
}

PlatformDisplayObject* ToPlatformDisplayObject(lua_State* L, int index, const LuaProxyVTable& table)
{
    MLuaProxyable* object = LuaProxy::IsProxy(L, index) ? LuaProxy::GetProxyableObject(L, index) : nullptr;
    // A null object passes through dynamic_cast as null, so non-proxies end here too. Unlike
    // ToProxyableObject, the comparison uses the object's own table rather than the proxy's.
    DisplayObject* displayObject = dynamic_cast<DisplayObject*>(object);
    if (!displayObject || &displayObject->GetProxyVTable() != &table) {
        return nullptr;
    }
    return dynamic_cast<PlatformDisplayObject*>(displayObject);
}

} // namespace Lua
} // namespace Vex
