// Content scaling: the mapping between the content units a game lays out in
// and the window's pixels (scale mode, per-axis scale, alignment, origin
// offsets, the window's bounds in content coordinates, orientations), and
// the frame-buffer read-back used by captures.
#pragma once

#include "Vex_Allocator.h"
#include "Vex_Rect.h"

namespace Vex {

class PlatformSurface;

class RenderingStream {
public:
    enum Flags : U8 {
        kInitialized = 0x01,
        kReinitializing = 0x10,
    };

    enum ScaleMode : U8 {
        kScaleNone = 0,
        kScaleZoomEven = 1,
        kScaleZoomStretch = 2,
        kScaleLetterbox = 3,
        kScaleAdaptive = 4,
    };

    enum Alignment : S8 {
        kAlignLeft = -1,  // or top
        kAlignCenter = 0,
        kAlignRight = 1,  // or bottom
    };

    RenderingStream();
    virtual ~RenderingStream();

    RenderingStream(const RenderingStream&) = delete;
    RenderingStream& operator=(const RenderingStream&) = delete;

    // Content units per window pixel for a scale mode (modes above 4: 1, 1).
    static void CalculateContentToScreenScale(Real contentWidth, Real contentHeight, int mode, Real windowWidth,
                                              Real windowHeight, Real& sx, Real& sy);
    // The scale-mode number of a configuration name ("zoomEven" ...); 0 for
    // null, empty or unknown names.
    static int ScaleModeForName(const char* name);
    // Orientations 2 and 4.
    static bool IsLandscape(int orientation) { return orientation == 2 || orientation == 4; }

    // Nothing when already initialised.
    virtual void Initialize(const PlatformSurface& surface, int orientation);
    void Reinitialize(const PlatformSurface& surface, int orientation);
    // The alignment with the current window content size (when initialised).
    void UpdateAlignment();

    void SetContentSize(int width, int height)
    {
        fContentWidth = width;
        fContentHeight = height;
    }
    void SetAlignment(int xAlign, int yAlign)
    {
        fXAlign = (S8)xAlign;
        fYAlign = (S8)yAlign;
    }
    void SetScaleMode(int mode, Real windowWidth, Real windowHeight);
    void UpdateContentScale(Real windowWidth, Real windowHeight);
    // True when the orientation changed.
    bool SetContentOrientation(int orientation);

    virtual int GetWindowContentWidth() const { return fWindowWidth; }
    virtual int GetWindowContentHeight() const { return fWindowHeight; }
    int GetViewableWidth() const;
    int GetViewableHeight() const;
    Real GetActualContentWidth() const;
    Real GetActualContentHeight() const;
    int GetRelativeOrientation() const;
    int GetScaledContentWidth() const;
    int GetScaledContentHeight() const;

    void ContentToScreen(int& x, int& y, int& w, int& h) const;
    void ContentToScreenTruncated(Real& x, Real& y, Real& w, Real& h) const;
    virtual void ContentToPixels(int& x, int& y, int& w, int& h) const;

    bool IsInitialized() const { return (fFlags & kInitialized) != 0; }
    Real GetSx() const { return fSx; }
    Real GetSy() const { return fSy; }
    Real GetOriginX() const { return fOriginX; }
    Real GetOriginY() const { return fOriginY; }
    int GetContentWidth() const { return fContentWidth; }
    int GetContentHeight() const { return fContentHeight; }
    int GetWindowWidth() const { return fWindowWidth; }
    int GetWindowHeight() const { return fWindowHeight; }
    int GetScaleMode() const { return fScaleMode; }
    int GetXAlign() const { return fXAlign; }
    int GetYAlign() const { return fYAlign; }
    int GetLaunchOrientation() const { return fLaunchOrientation; }
    int GetContentOrientation() const { return fContentOrientation; }
    int GetSurfaceOrientation() const { return fSurfaceOrientation; }
    const Rect& GetScreenContentBounds() const { return fScreenContentBounds; }

protected:
    // The alignment algorithm for a window content size of m x n.
    virtual void Align(int m, int n);
    // Exchanges the window content sizes (orientation changes).
    virtual void SwapWindowContentSize() {}

    U8 fFlags;
    S8 fXAlign;
    S8 fYAlign;
    U8 fLaunchOrientation;
    U8 fContentOrientation;
    U8 fSurfaceOrientation;
    U8 fScaleMode;
    Real fSx;
    Real fSy;
    int fWindowWidth;
    int fWindowHeight;
    int fContentWidth;
    int fContentHeight;
    Real fOriginX;
    Real fOriginY;
    Rect fScreenContentBounds;
};

// The OpenGL ES stream: the window size in content units, the alignment
// offsets and the read-back of the bound frame buffer.
class GLRenderingStream : public RenderingStream {
public:
    explicit GLRenderingStream(Vex_Allocator* allocator);

    void Initialize(const PlatformSurface& surface, int orientation) override;

    int GetWindowContentWidth() const override { return fWindowContentWidth; }
    int GetWindowContentHeight() const override { return fWindowContentHeight; }
    void ContentToPixels(int& x, int& y, int& w, int& h) const override;

    // glReadPixels (x, y, w, h) as RGBA bytes into pixels (w * h * 4 bytes).
    void CaptureFrameBuffer(U8* pixels, S32 x, S32 y, S32 w, S32 h) const;

    int GetSurfacePixelWidth() const { return fSurfacePixelWidth; }
    int GetSurfacePixelHeight() const { return fSurfacePixelHeight; }
    Real GetAlignOffsetX() const { return fAlignOffsetX; }
    Real GetAlignOffsetY() const { return fAlignOffsetY; }

protected:
    void Align(int m, int n) override;
    void SwapWindowContentSize() override;

private:
    int fSurfacePixelWidth;
    int fSurfacePixelHeight;
    int fWindowContentWidth;
    int fWindowContentHeight;
    Real fAlignOffsetX;
    Real fAlignOffsetY;
    Vex_Allocator* fAllocator;
};

} // namespace Vex
