/*
 * Works out how content units map to window pixels and converts rectangles between them. The
 * content size, alignment and scale are set first; Initialize then records the window and
 * orientations, and Align derives the origin and the screen's bounds in content units. Scales are
 * content units per pixel, so conversion to the screen adds the origin and divides by the scale.
 * GLRenderingStream adds the window size in content units, the rotation to the physical surface
 * and the frame-buffer read-back.
 */
#include "Vex_RenderingStream.h"

#include "Vex_DeviceOrientation.h"
#include "Vex_PlatformSurface.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>

namespace Vex {

namespace {

// Offset of the content's left (or top) edge from the window's centre.
Real AlignOffset(int alignment, int contentSize, int windowSize)
{
    // Align adds half the window size to this result. For content 480 in a window of 568 units the
    // origin becomes 0 for left, 44 for centre and 88 for right.
    switch (alignment) {
    case RenderingStream::kAlignRight: return -Real(2 * contentSize - windowSize) * 0.5f;
    case RenderingStream::kAlignCenter: return -Real(contentSize) * 0.5f;
    case RenderingStream::kAlignLeft: return -Real(windowSize) * 0.5f;
    default: return 0.0f;
    }
}

template <typename T>
void Exchange(T& a, T& b)
{
    T t = a;
    a = b;
    b = t;
}

} // namespace

// ----------------------------------------------------------------------------
// RenderingStream

RenderingStream::RenderingStream()
    : fFlags(0),
      fXAlign(kAlignCenter),
      fYAlign(kAlignCenter),
      fLaunchOrientation(DeviceOrientation::kPortrait),
      fContentOrientation(DeviceOrientation::kPortrait),
      fSurfaceOrientation(DeviceOrientation::kPortrait),
      fScaleMode(kScaleNone),
      fSx(1.0f),
      fSy(1.0f),
      fWindowWidth(0),
      fWindowHeight(0),
      fContentWidth(-1),
      fContentHeight(-1),
      fOriginX(0.0f),
      fOriginY(0.0f),
      fScreenContentBounds()
{
}

RenderingStream::~RenderingStream() = default;

void RenderingStream::CalculateContentToScreenScale(Real contentWidth, Real contentHeight, int mode,
                                                    Real windowWidth, Real windowHeight, Real& sx, Real& sy)
{
    // Sizes that are not positive have no scale (and never divide by zero).
    if (mode > kScaleAdaptive || mode < 0 || !(contentWidth > 0.0f) || !(contentHeight > 0.0f)
        || !(windowWidth > 0.0f) || !(windowHeight > 0.0f)) {
        sx = sy = 1.0f;
        return;
    }
    // Modes other than zoomEven and letterbox keep these separate factors, which may stretch the
    // content.
    sx = contentWidth / windowWidth;
    sy = contentHeight / windowHeight;
    const bool wider = windowWidth / windowHeight > contentWidth / contentHeight;
    // ZoomEven takes the smaller factor and fills the window, cropping content; letterbox takes
    // the larger one and shows all of it. Content 320 x 480 in a window of 640 x 1136 gives about
    // 0.4225 for zoomEven, so 270 of 320 units show across, and 0.5 for letterbox, so the window
    // spans 320 x 568 units.
    if (mode == kScaleZoomEven) {
        sx = sy = wider ? contentWidth / windowWidth : contentHeight / windowHeight;
    } else if (mode == kScaleLetterbox) {
        sx = sy = wider ? contentHeight / windowHeight : contentWidth / windowWidth;
    }
}

int RenderingStream::ScaleModeForName(const char* name)
{
    if (!name) {
        return kScaleNone;
    }
    if (strcmp(name, "zoomEven") == 0) {
        return kScaleZoomEven;
    }
    if (strcmp(name, "zoomStretch") == 0) {
        return kScaleZoomStretch;
    }
    if (strcmp(name, "letterbox") == 0) {
        return kScaleLetterbox;
    }
    if (strcmp(name, "adaptive") == 0) {
        return kScaleAdaptive;
    }
    // Names are compared exactly, so a different letter case also ends here.
    return kScaleNone;
}

void RenderingStream::Initialize(const PlatformSurface& surface, int orientation)
{
    fFlags |= kInitialized;
    fWindowWidth = surface.UprightWidth();
    fWindowHeight = surface.UprightHeight();
    // A negative size means that none was set (the constructor starts with -1). One negative side
    // is enough for both to be replaced.
    if (fContentWidth < 0 || fContentHeight < 0) {
        if (fScaleMode == kScaleAdaptive) {
            fContentWidth = surface.AdaptiveWidth();
            fContentHeight = surface.AdaptiveHeight();
        } else {
            fContentWidth = surface.UprightWidth();
            fContentHeight = surface.UprightHeight();
        }
    }
    // The values so far describe the upright window, so a landscape launch exchanges the axes. On
    // reinitialisation they have already been exchanged, and a second exchange would undo that.
    if (IsLandscape(orientation) && (fFlags & kReinitializing) == 0) {
        Exchange(fContentWidth, fContentHeight);
        Exchange(fSx, fSy);
        Exchange(fXAlign, fYAlign);
    }
    fLaunchOrientation = (U8)orientation;
    fContentOrientation = (U8)orientation;
    fSurfaceOrientation = (U8)surface.GetOrientation();
}

void RenderingStream::Reinitialize(const PlatformSurface& surface, int orientation)
{
    // GLRenderingStream::Initialize returns early while kInitialized is set, so the flag is
    // cleared first. kReinitializing is up just for the duration of the call.
    fFlags &= (U8)~kInitialized;
    fFlags |= kReinitializing;
    Initialize(surface, orientation);
    fFlags &= (U8)~kReinitializing;
}

void RenderingStream::UpdateAlignment()
{
    if (IsInitialized()) {
        Align(GetWindowContentWidth(), GetWindowContentHeight());
    }
}

void RenderingStream::SetScaleMode(int mode, Real windowWidth, Real windowHeight)
{
    // The window size comes from the caller, so this works before Initialize.
    // GLRenderingStream::Initialize derives its window content size from these scales, so they
    // need to be set by then.
    fScaleMode = (U8)mode;
    CalculateContentToScreenScale((Real)fContentWidth, (Real)fContentHeight, mode, windowWidth, windowHeight, fSx,
                                  fSy);
}

void RenderingStream::UpdateContentScale(Real windowWidth, Real windowHeight)
{
    CalculateContentToScreenScale((Real)fContentWidth, (Real)fContentHeight, fScaleMode, windowWidth, windowHeight,
                                  fSx, fSy);
}

bool RenderingStream::SetContentOrientation(int orientation)
{
    if (orientation == fContentOrientation) {
        return false;
    }
    const int old = fContentOrientation;
    fContentOrientation = (U8)orientation;
    // Sizes and scales change axes just when turning between portrait and landscape; a half turn
    // keeps them. Alignments are not exchanged here, since Align selects them by orientation.
    if (IsLandscape(old) != IsLandscape(orientation)) {
        Exchange(fContentWidth, fContentHeight);
        Exchange(fSx, fSy);
        SwapWindowContentSize();
    }
    // Comes last because Align reads the new orientation and the exchanged sizes.
    Align(GetWindowContentWidth(), GetWindowContentHeight());
    return true;
}

int RenderingStream::GetViewableWidth() const
{
    const int w = GetWindowContentWidth();
    // The window may show less than the content (zoomEven: 270 of 320) or more (letterbox: 568 for
    // 480); the smaller figure is what can be seen of the content.
    return w < fContentWidth ? w : fContentWidth;
}

int RenderingStream::GetViewableHeight() const
{
    const int h = GetWindowContentHeight();
    return h < fContentHeight ? h : fContentHeight;
}

Real RenderingStream::GetActualContentWidth() const
{
    // ZoomEven reports the cropped part, stretch and adaptive the full content, and the remaining
    // modes the plain window size.
    switch (fScaleMode) {
    case kScaleZoomEven: return (Real)GetViewableWidth();
    case kScaleZoomStretch:
    case kScaleAdaptive: return (Real)fContentWidth;
    // The window content size the origin and the projection use, so that
    // screenOrigin + actualContent is the screen's far edge.
    case kScaleLetterbox: return (Real)GetWindowContentWidth();
    default: return (Real)fWindowWidth;
    }
}

Real RenderingStream::GetActualContentHeight() const
{
    switch (fScaleMode) {
    case kScaleZoomEven: return (Real)GetViewableHeight();
    case kScaleZoomStretch:
    case kScaleAdaptive: return (Real)fContentHeight;
    case kScaleLetterbox: return (Real)GetWindowContentHeight();
    default: return (Real)fWindowHeight;
    }
}

int RenderingStream::GetRelativeOrientation() const
{
    return DeviceOrientation::GetRelativeOrientation(fContentOrientation, fSurfaceOrientation);
}

int RenderingStream::GetScaledContentWidth() const
{
    // With centred alignment the margins at both ends equal the origin, so this yields the
    // window's extent in pixels: (2 x 44 + 480) / 0.5 = 1136.
    return (int)((2.0f * fOriginX + (Real)fContentWidth) / fSx + 0.5f);
}

int RenderingStream::GetScaledContentHeight() const
{
    return (int)((2.0f * fOriginY + (Real)fContentHeight) / fSy + 0.5f);
}

void RenderingStream::ContentToScreen(int& x, int& y, int& w, int& h) const
{
    // The origin shifts positions but not sizes. With origin 44 and scale 0.5, position 10 becomes
    // 108 and size 20 becomes 40. Adding 0.5 before the cast rounds non-negative values to the
    // nearest pixel.
    x = (int)((fOriginX + (Real)x) / fSx + 0.5f);
    w = (int)((Real)w / fSx + 0.5f);
    y = (int)((fOriginY + (Real)y) / fSy + 0.5f);
    h = (int)((Real)h / fSy + 0.5f);
}

void RenderingStream::ContentToScreenTruncated(Real& x, Real& y, Real& w, Real& h) const
{
    // Positions lose their fraction before the origin is added, sizes only after scaling: with
    // origin 44 and scale 0.5, position 10.7 gives 108 and size 20.7 gives 41.
    x = (Real)(int)((fOriginX + std::trunc(x)) / fSx);
    w = (Real)(int)(w / fSx);
    y = (Real)(int)((fOriginY + std::trunc(y)) / fSy);
    h = (Real)(int)(h / fSy);
}

void RenderingStream::ContentToPixels(int& x, int& y, int& w, int& h) const
{
    ContentToScreen(x, y, w, h);
}

void RenderingStream::Align(int m, int n)
{
    // The alignments are stored for the launch orientation, so they trade axes while the content
    // is turned sideways from it.
    const bool swap = IsLandscape(fLaunchOrientation) != IsLandscape(fContentOrientation);
    const int xAlign = swap ? fYAlign : fXAlign;
    const int yAlign = swap ? fXAlign : fYAlign;
    fOriginX = (Real)m * 0.5f + AlignOffset(xAlign, fContentWidth, m);
    fOriginY = (Real)n * 0.5f + AlignOffset(yAlign, fContentHeight, n);
    // The window's edges as seen from the content: with origin 44 and a window of 568 units, the
    // range is -44 to 524.
    fScreenContentBounds = Rect(-fOriginX, -fOriginY, (Real)m - fOriginX, (Real)n - fOriginY);
}

// ----------------------------------------------------------------------------
// GLRenderingStream

GLRenderingStream::GLRenderingStream(Vex_Allocator* allocator)
    : RenderingStream(),
      fSurfacePixelWidth(0),
      fSurfacePixelHeight(0),
      fWindowContentWidth(0),
      fWindowContentHeight(0),
      fAlignOffsetX(0.0f),
      fAlignOffsetY(0.0f),
      fAllocator(allocator)
{
}

void GLRenderingStream::Initialize(const PlatformSurface& surface, int orientation)
{
    // The base class sets the flag, so a repeated call changes nothing unless it comes through
    // Reinitialize.
    if (IsInitialized()) {
        return;
    }
    RenderingStream::Initialize(surface, orientation);
    fSurfacePixelWidth = surface.Width();
    fSurfacePixelHeight = surface.Height();

    int aw = surface.UprightWidth();
    int ah = surface.UprightHeight();
    // The scales already belong to the launch orientation, so the upright window size has to be
    // turned to match them.
    if (IsLandscape(orientation)) {
        Exchange(aw, ah);
    }
    // A scale of practically 1 takes the pixel size as it is, so that rounding errors cannot cost
    // a unit in the cast. Other scales truncate: 0.4225 x 640 = 270.4 becomes 270.
    fWindowContentWidth = std::fabs(fSx - 1.0f) < kRealEpsilon ? aw : (int)(fSx * (Real)aw);
    fWindowContentHeight = std::fabs(fSy - 1.0f) < kRealEpsilon ? ah : (int)(fSy * (Real)ah);
    Align(fWindowContentWidth, fWindowContentHeight);
}

void GLRenderingStream::Align(int m, int n)
{
    RenderingStream::Align(m, n);
    // Removes the half window again, leaving the offset from the window's centre: 44 - 284 = -240
    // for centred content of 480.
    fAlignOffsetX = fOriginX - (Real)m * 0.5f;
    fAlignOffsetY = fOriginY - (Real)n * 0.5f;
}

void GLRenderingStream::SwapWindowContentSize()
{
    Exchange(fWindowContentWidth, fWindowContentHeight);
}

void GLRenderingStream::ContentToPixels(int& x, int& y, int& w, int& h) const
{
    // Three steps follow: scale to window pixels, turn to the surface's orientation, then stretch
    // to the surface's real pixel size.
    ContentToScreen(x, y, w, h);
    int e = GetScaledContentWidth();
    int f = GetScaledContentHeight();
    const int g = GetRelativeOrientation();
    // For a quarter turn the extents change axes with the rectangle, because the mirroring below
    // measures from them.
    if (IsLandscape(g)) {
        Exchange(x, y);
        Exchange(w, h);
        Exchange(e, f);
    }
    // Upside-down mirrors both axes, either landscape just one. In an extent of 640, x = 100 with
    // width 50 becomes 490, the far edge turned into the near one.
    if (g == DeviceOrientation::kLandscapeRight || g == DeviceOrientation::kPortraitUpsideDown) {
        x = e - x - w;
    }
    if (g == DeviceOrientation::kPortraitUpsideDown || g == DeviceOrientation::kLandscapeLeft) {
        y = f - y - h;
    }
    // A zero extent has no ratio, so that axis keeps its window pixels. Otherwise a surface 1280
    // wide over an extent of 640 doubles x and w.
    if (e != 0) {
        const Real t = (Real)fSurfacePixelWidth / (Real)e;
        x = (int)(t * (Real)x + 0.5f);
        w = (int)(t * (Real)w + 0.5f);
    }
    if (f != 0) {
        const Real u = (Real)fSurfacePixelHeight / (Real)f;
        y = (int)(u * (Real)y + 0.5f);
        h = (int)(u * (Real)h + 0.5f);
    }
}

void GLRenderingStream::CaptureFrameBuffer(U8* pixels, S32 x, S32 y, S32 w, S32 h) const
{
    if (!pixels || w <= 0 || h <= 0) {
        return;
    }
    // Reads the currently bound frame buffer, so a GL context must be current. GL counts y from
    // the bottom, and the rows arrive bottom row first.
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

} // namespace Vex
