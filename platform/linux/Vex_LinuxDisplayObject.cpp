#include "Vex_LinuxDisplayObject.h"

namespace Vex {

LinuxDisplayObject::LinuxDisplayObject(const Rect& bounds) : fSelfBounds(bounds)
{
    Real cx = 0, cy = 0;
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
    if (width >= 0 || height >= 0) {
        Invalidate(DirtyStageMask);
        DidResize();
    }
}

} // namespace Vex
