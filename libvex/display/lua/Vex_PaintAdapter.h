// The Lua adapter of colour paints (and the base of the adapters of the other
// paint kinds): the colour components "r", "g", "b", "a" as numbers 0..1, the
// blend mode and equation, and the paint's effect.
#pragma once

#include "Vex_LuaUserdataProxy.h"

namespace Vex {

class Paint;

class PaintAdapter : public MLuaUserdataAdapter {
public:
    static const PaintAdapter& Instance();

    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    // The paint forgets its proxy.
    void WillFinalize(LuaUserdataProxy& proxy) const override;
    const StringHash& Hash(lua_State* L) const override;
    const char* const* Keys(int& count) const override;

    // The paint of a proxy (null once detached).
    static Paint* ToPaint(const LuaUserdataProxy& proxy);

protected:
    PaintAdapter() = default;
};

} // namespace Vex
