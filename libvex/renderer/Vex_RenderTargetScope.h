// Drawing into a frame buffer object for a while: binds the target with a
// view of a content rectangle (xMin at the left, yMin at the first row of
// pixels) over all its pixels and
// a mask count of its own, and rebinds what was bound before (frame buffer,
// frustum, viewport) on Restore or at the end of the scope. Snapshots, canvas
// textures and captures draw through it.
#pragma once

#include "Vex_Rect.h"
#include "Vex_Renderer.h"

namespace Vex {

class RenderTargetScope {
public:
    RenderTargetScope(Renderer& renderer, FrameBufferObject* target, const Rect& bounds, S32 pixelWidth,
                      S32 pixelHeight);
    ~RenderTargetScope();

    RenderTargetScope(const RenderTargetScope&) = delete;
    RenderTargetScope& operator=(const RenderTargetScope&) = delete;

    // Clears the target to a packed colour (r in the low byte).
    void Clear(U32 color);
    // Pops the mask count and rebinds the previous target (once).
    void Restore();

private:
    Renderer& fRenderer;
    FrameBufferObject* fPrevious;
    float fView[16];
    float fProjection[16];
    S32 fViewport[4];
    bool fRestored;
};

} // namespace Vex
