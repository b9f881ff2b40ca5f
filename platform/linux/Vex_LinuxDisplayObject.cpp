/*
 * Keeps a native view's rectangle as self bounds centred on its origin, and reads and writes the
 * isVisible, alpha and hasBackground properties for Lua. The constructor moves the object to the
 * rectangle's centre, and SetSelfBounds later resizes around that origin without moving it.
 */
#include "Vex_LinuxDisplayObject.h"

#include "lua.h"

#include <algorithm>
#include <cstring>

namespace Vex {

LinuxDisplayObject::LinuxDisplayObject(const Rect& bounds) : fSelfBounds(bounds)
{
    Real cx = 0, cy = 0;
    // A rectangle from (10, 20) to (110, 60) moves the object to (60, 40) and leaves self bounds
    // from (-50, -20) to (50, 20). An empty one is not moved.
    if (!bounds.IsEmpty()) {
        cx = (bounds.xMin + bounds.xMax) * 0.5f;
        cy = (bounds.yMin + bounds.yMax) * 0.5f;
    }
    Translate(cx, cy);
    fSelfBounds.Translate(-cx, -cy);
}

void LinuxDisplayObject::GetSelfBounds(Rect& rect) const
{
    rect = fSelfBounds;
}

bool LinuxDisplayObject::GetTrimmedFrameOffset(Real&, Real&, bool) const
{
    return false;
}

void LinuxDisplayObject::SetSelfBounds(Real width, Real height)
{
    if (width >= 0) {
        const Real h = fSelfBounds.yMax - fSelfBounds.yMin;
        fSelfBounds = Rect(-width / 2, -h / 2, width / 2, h / 2);
    }
    if (height >= 0) {
        const Real w = fSelfBounds.xMax - fSelfBounds.xMin;
        fSelfBounds = Rect(-w / 2, -height / 2, w / 2, height / 2);
    }
    // DidResize runs last, so an override sees both new sides in fSelfBounds.
    if (width >= 0 || height >= 0) {
        Invalidate(DirtyStageMask);
        DidResize();
    }
}

bool LinuxDisplayObject::PushViewKey(lua_State* L, const char key[]) const
{
    if (std::strcmp(key, "isVisible") == 0) {
        lua_pushboolean(L, !fHidden);
    } else if (std::strcmp(key, "alpha") == 0) {
        lua_pushnumber(L, fAlpha);
    } else if (std::strcmp(key, "hasBackground") == 0) {
        lua_pushboolean(L, fHasBackground);
    } else {
        return false;
    }
    return true;
}

LinuxDisplayObject::ViewKey LinuxDisplayObject::SetViewKey(lua_State* L, const char key[], int valueIndex)
{
    ViewKey set = kNoViewKey;
    if (std::strcmp(key, "isVisible") == 0) {
        fHidden = !lua_toboolean(L, valueIndex);
        set = kVisibleKey;
    } else if (std::strcmp(key, "alpha") == 0) {
        const lua_Number alpha = lua_tonumber(L, valueIndex);
        // NaN is the one value unequal to itself, so it is replaced by 1 before the clamp; 1.5
        // becomes 1 and -2 becomes 0.
        fAlpha = (float)std::max<lua_Number>(0, std::min<lua_Number>(1, alpha == alpha ? alpha : 1));
        set = kAlphaKey;
    } else if (std::strcmp(key, "hasBackground") == 0) {
        fHasBackground = lua_toboolean(L, valueIndex) != 0;
        set = kBackgroundKey;
    }
    if (set != kNoViewKey) {
        // Painted over the frame: a still scene draws a frame to show the change.
        InvalidateDisplay();
    }
    return set;
}

} // namespace Vex
