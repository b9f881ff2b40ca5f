// The Linux base of native views (the views the engine paints, web views):
// the content rectangle they were made with,
// kept as self bounds centred on the origin (the object moved to its centre),
// resized by width and height assignments.
#pragma once

#include "Vex_PlatformDisplayObject.h"
#include "Vex_Rect.h"

namespace Vex {

class LinuxDisplayObject : public PlatformDisplayObject {
public:
    explicit LinuxDisplayObject(const Rect& bounds);

    void GetSelfBounds(Rect& rect) const override;
    // A negative width or height leaves that side as it is.
    void SetSelfBounds(Real width, Real height) override;
    // A native view has no trimmed image-sheet frame.
    bool GetTrimmedFrameOffset(Real& dx, Real& dy, bool forAnchor) const override;

protected:
    // After SetSelfBounds changed the bounds.
    virtual void DidResize() {}

    // The keys every native view has.
    enum ViewKey { kNoViewKey, kVisibleKey, kAlphaKey, kBackgroundKey };
    // Pushes "isVisible", "alpha" or "hasBackground"; false for other keys.
    bool PushViewKey(lua_State* L, const char key[]) const;
    // Sets one of them from the value at valueIndex (alpha kept in [0, 1],
    // NaN as 1) and says which; kNoViewKey for other keys.
    ViewKey SetViewKey(lua_State* L, const char key[], int valueIndex);

    Rect fSelfBounds;
    bool fHidden = false;
    bool fHasBackground = true;
    float fAlpha = 1.0f;
};

} // namespace Vex
