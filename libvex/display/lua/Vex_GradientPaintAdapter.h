// The keys of gradient paints: r1, g1, b1, a1 (the start colour) and r2, g2,
// b2, a2 (the end colour); other keys are the bitmap paint's.
#pragma once

#include "Vex_BitmapPaintAdapter.h"

namespace Vex {

class GradientPaintAdapter : public BitmapPaintAdapter {
public:
    static const GradientPaintAdapter& Instance();

    int ValueForKey(const LuaUserdataProxy& proxy, lua_State* L, const char* key) const override;
    bool SetValueForKey(LuaUserdataProxy& proxy, lua_State* L, const char* key, int valueIndex) const override;
    const StringHash& Hash(lua_State* L) const override;
    const char* const* Keys(int& count) const override;

protected:
    GradientPaintAdapter() = default;
};

} // namespace Vex
