/*
 * Points the renderer at another frame buffer and puts the earlier frame buffer, frustum and
 * viewport back afterwards. The constructor reads the old state before it changes it, and Restore
 * takes effect once, called by hand or from the destructor.
 */
#include "Vex_RenderTargetScope.h"

namespace Vex {

RenderTargetScope::RenderTargetScope(Renderer& renderer, FrameBufferObject* target, const Rect& bounds,
                                     S32 pixelWidth, S32 pixelHeight)
    : fRenderer(renderer), fPrevious(renderer.GetFrameBufferObject()), fRestored(false)
{
    renderer.GetFrustum(fView, fProjection);
    renderer.GetViewport(fViewport[0], fViewport[1], fViewport[2], fViewport[3]);

    float view[16];
    float projection[16];
    CreateViewMatrix(0.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, view);
    CreateOrthoMatrix(bounds.xMin, bounds.xMax, bounds.yMin, bounds.yMax, 0.0f, 1.0f, projection);
    renderer.SetFrameBufferObject(target);
    // The new count starts at zero, so masks pushed outside do not apply inside the target.
    renderer.PushMaskCount();
    renderer.SetFrustum(view, projection);
    renderer.SetViewport(0, 0, pixelWidth, pixelHeight);
}

RenderTargetScope::~RenderTargetScope()
{
    Restore();
}

void RenderTargetScope::Clear(U32 color)
{
    const float k = 1.0f / 255.0f;
    fRenderer.Clear((color & 0xff) * k, ((color >> 8) & 0xff) * k, ((color >> 16) & 0xff) * k,
                    ((color >> 24) & 0xff) * k);
}

void RenderTargetScope::Restore()
{
    if (fRestored) {
        return;
    }
    // Set before the calls, so that the destructor does not pop a second mask count.
    fRestored = true;
    fRenderer.PopMaskCount();
    fRenderer.SetViewport(fViewport[0], fViewport[1], fViewport[2], fViewport[3]);
    fRenderer.SetFrustum(fView, fProjection);
    fRenderer.SetFrameBufferObject(fPrevious);
}

} // namespace Vex
