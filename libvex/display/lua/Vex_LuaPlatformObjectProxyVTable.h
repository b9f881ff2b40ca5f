// Property tables of native views (text field, text box, map view, web view,
// video, a plug-in's view): every key goes to the native object first, then
// to the display object's table; getNativeProperty and setNativeProperty
// close over the object. The kinds differ only in identity.
#pragma once

#include "Vex_LuaDisplayProxyVTable.h"

namespace Vex {

class LuaPlatformObjectProxyVTable : public LuaDisplayObjectProxyVTable {
public:
    int ValueForKey(lua_State* L, const MLuaProxyable& object, const char key[],
                    bool overrideRestriction = false) const override;
    bool SetValueForKey(lua_State* L, MLuaProxyable& object, const char key[], int valueIndex) const override;
    const LuaProxyVTable& Parent() const override;
};

#define VEX_NATIVE_PROXY_VTABLE(Name)                                \
    class Name : public LuaPlatformObjectProxyVTable {               \
    public:                                                          \
        static const Name& Instance();                               \
    };

VEX_NATIVE_PROXY_VTABLE(LuaPlatformTextFieldObjectProxyVTable)
VEX_NATIVE_PROXY_VTABLE(LuaPlatformTextBoxObjectProxyVTable)
VEX_NATIVE_PROXY_VTABLE(LuaPlatformMapViewObjectProxyVTable)
VEX_NATIVE_PROXY_VTABLE(LuaPlatformWebViewObjectProxyVTable)
VEX_NATIVE_PROXY_VTABLE(LuaPlatformVideoObjectProxyVTable)
VEX_NATIVE_PROXY_VTABLE(LuaPlatformPluginObjectProxyVTable)

#undef VEX_NATIVE_PROXY_VTABLE

} // namespace Vex
