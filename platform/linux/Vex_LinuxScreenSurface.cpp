/*
 * Finishes each frame of the window: paints the platform's own views, videos and dialogs over what
 * the display drew, then swaps the buffers. A frame can instead go to the render worker, but only
 * when BeginWorkerFlush finds nothing that has to be painted here.
 */
#include "Vex_LinuxScreenSurface.h"

#include "Vex_LinuxDialogPainter.h"
#include "Vex_LinuxDialogs.h"
#include "Vex_LinuxGLContext.h"
#include "Vex_LinuxViewObject.h"
#include "Vex_LinuxWebView.h"
#include "Vex_LinuxVideoObject.h"
#include "Vex_LinuxVideoPlayer.h"

#include <GLES2/gl2.h>

#include <cmath>

namespace Vex {

void LinuxScreenSurface::SetCurrent() const
{
    fContext.MakeCurrent();
    fContext.BindScreen();
}

// A scale that is not positive becomes 1, since the device sizes divide by it.
LinuxScreenSurface::LinuxScreenSurface(const LinuxGLContext& context, float pointScale, LinuxDialogs* dialogs)
    : fContext(context), fPointScale(pointScale > 0.0f ? pointScale : 1.0f), fDialogs(dialogs)
{
}

LinuxScreenSurface::~LinuxScreenSurface() = default;

// Later painting covers earlier: video objects, view objects, the video player, then dialogs. The
// painter is created when first needed and kept for later frames.
void LinuxScreenSurface::Flush() const
{
    RenderWorker::ClaimContext();
    if (!fViewPainter && (LinuxVideoObject::HasViews() || LinuxViewObject::HasViews() || LinuxVideoPlayer::IsAnyShowing())) {
        fViewPainter.reset(new LinuxDialogPainter());
    }
    if (LinuxVideoObject::HasViews()) {
        LinuxVideoObject::PaintAll(*fViewPainter, fContext.Width(), fContext.Height());
    }
    if (LinuxViewObject::HasViews()) {
        LinuxViewObject::PaintAll(*fViewPainter, fContext.Width(), fContext.Height());
    }
    if (LinuxVideoPlayer::IsAnyShowing()) {
        LinuxVideoPlayer::PaintShowing(*fViewPainter, fContext.Width(), fContext.Height());
    }
    LinuxWebView::PlaceAll();
    if (fDialogs) {
        fDialogs->Paint(fContext.Width(), fContext.Height());
    }
    fContext.Swap();
}

const RenderWorker::Context* LinuxScreenSurface::GetWorkerContext() const
{
    return fContext.AllowsRenderWorker() ? &fContext : nullptr;
}

// False means that the frame must go through Flush. On true the web views have been placed, as
// Flush would have done.
bool LinuxScreenSurface::BeginWorkerFlush() const
{
    // Views, videos and dialogs are painted from the main thread's state.
    if (LinuxVideoObject::HasViews() || LinuxViewObject::HasViews() || LinuxVideoPlayer::IsAnyShowing()
        || (fDialogs && fDialogs->IsModal())) {
        return false;
    }
    LinuxWebView::PlaceAll();
    return true;
}

S32 LinuxScreenSurface::Width() const
{
    return fContext.Width();
}

S32 LinuxScreenSurface::Height() const
{
    return fContext.Height();
}

S32 LinuxScreenSurface::DeviceWidth() const
{
    // Rounds to the nearest point, halves upwards: 1081 pixels at scale 2 are 540.5, giving 541.
    return (S32)std::lround(fContext.Width() / fPointScale);
}

S32 LinuxScreenSurface::DeviceHeight() const
{
    return (S32)std::lround(fContext.Height() / fPointScale);
}

} // namespace Vex
