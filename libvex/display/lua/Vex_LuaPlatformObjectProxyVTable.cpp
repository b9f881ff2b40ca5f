/*
 * Answers Lua reads and writes on native views by layering two sources: the view's own handler
 * first, then the display object table, which is asked only when the view declines. A read
 * declines by returning 0, a write by returning false. The two native property functions come last
 * on reads, so either source can shadow them.
 */
#include "Vex_LuaPlatformObjectProxyVTable.h"

#include "Vex_PlatformDisplayObject.h"

#include "lua.h"

#include <cstring>

namespace Vex {

namespace {

PlatformDisplayObject* NativeOf(const MLuaProxyable& object)
{
    // Gives null when the object is no native view; callers then fall back to the display object
    // table alone.
    return dynamic_cast<PlatformDisplayObject*>(const_cast<MLuaProxyable*>(&object));
}

} // namespace

int LuaPlatformObjectProxyVTable::ValueForKey(lua_State* L, const MLuaProxyable& object, const char key[],
                                              bool overrideRestriction) const
{
    if (!key) {
        return 0;
    }
    PlatformDisplayObject* native = NativeOf(object);
    int result = native ? native->ValueForKey(L, key) : 0;
    if (result == 0) {
        result = LuaDisplayObjectProxyVTable::Instance().ValueForKey(L, object, key, overrideRestriction);
    }
    if (result == 0) {
        const bool getter = std::strcmp(key, "getNativeProperty") == 0;
        if (!native || (!getter && std::strcmp(key, "setNativeProperty") != 0)) {
            return 0;
        }
        native->PushNativePropertyFunction(L, !getter);
        return 1;
    }
    // The listing gets its braces here, so "a, b" becomes "{ a, b }". The old string stays on the
    // stack until lua_replace, which keeps the pointer from lua_tostring valid while the new one
    // is built.
    if (std::strcmp(key, "_properties") == 0 && lua_type(L, -1) == LUA_TSTRING) {
        lua_pushfstring(L, "{ %s }", lua_tostring(L, -1));
        lua_replace(L, -2);
    }
    return 1;
}

bool LuaPlatformObjectProxyVTable::SetValueForKey(lua_State* L, MLuaProxyable& object, const char key[],
                                                  int valueIndex) const
{
    if (!key) {
        return false;
    }
    PlatformDisplayObject* native = NativeOf(object);
    if (native && native->SetValueForKey(L, key, valueIndex)) {
        return true;
    }
    return LuaDisplayObjectProxyVTable::Instance().SetValueForKey(L, object, key, valueIndex);
}

const LuaProxyVTable& LuaPlatformObjectProxyVTable::Parent() const
{
    return LuaDisplayObjectProxyVTable::Instance();
}

#define VEX_NATIVE_PROXY_INSTANCE(Name) \
    const Name& Name::Instance()        \
    {                                   \
        static const Name sTable;       \
        return sTable;                  \
    }

VEX_NATIVE_PROXY_INSTANCE(LuaPlatformTextFieldObjectProxyVTable)
VEX_NATIVE_PROXY_INSTANCE(LuaPlatformTextBoxObjectProxyVTable)
VEX_NATIVE_PROXY_INSTANCE(LuaPlatformMapViewObjectProxyVTable)
VEX_NATIVE_PROXY_INSTANCE(LuaPlatformWebViewObjectProxyVTable)
VEX_NATIVE_PROXY_INSTANCE(LuaPlatformVideoObjectProxyVTable)
VEX_NATIVE_PROXY_INSTANCE(LuaPlatformPluginObjectProxyVTable)

} // namespace Vex
