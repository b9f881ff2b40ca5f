// Lua faces of effects: Vex::ShaderDataAdapter serves an effect's parameters
// by the names its definition gives them; Vex::ShaderCompositeAdapter serves a
// graph effect's nodes by name. Neither has a fixed key list, so the
// "_properties" listing of their proxies is nil.
#pragma once

#include "Vex_LuaUserdataProxy.h"

namespace Vex {

class ShaderDataAdapter : public MLuaUserdataAdapter {
public:
    static const ShaderDataAdapter& Instance();

    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    void WillFinalize(LuaUserdataProxy& proxy) const override;
    const StringHash& Hash(lua_State* L) const override;
    const char* const* Keys(int& count) const override;
};

class ShaderCompositeAdapter : public MLuaUserdataAdapter {
public:
    static const ShaderCompositeAdapter& Instance();

    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    void WillFinalize(LuaUserdataProxy& proxy) const override;
    const StringHash& Hash(lua_State* L) const override;
    const char* const* Keys(int& count) const override;
};

} // namespace Vex
