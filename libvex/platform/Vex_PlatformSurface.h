// Render targets: the base that the platform's screen surface implements, and
// the engine's own offscreen framebuffer surface.
#pragma once

#include "Vex_Allocator.h"
#include "Vex_RenderWorker.h"

namespace Vex {

class PlatformSurface {
public:
    PlatformSurface() = default;
    virtual ~PlatformSurface() = 0;

    PlatformSurface(const PlatformSurface&) = delete;
    PlatformSurface& operator=(const PlatformSurface&) = delete;

    // Makes this surface the target of the following GL drawing.
    virtual void SetCurrent() const = 0;
    // Called after the frame's commands were executed (presents the frame).
    virtual void Flush() const = 0;
    // The GL context as a render worker moves it between threads; null (the
    // default) when frames are executed and presented on the main thread.
    virtual const RenderWorker::Context* GetWorkerContext() const { return nullptr; }
    // Called on the main thread for a frame the render worker could execute
    // and present: does the main thread's part of Flush and returns true, or
    // returns false when the main thread paints over the frame (it is then
    // rendered and flushed here).
    virtual bool BeginWorkerFlush() const { return false; }
    // Render size in pixels.
    virtual S32 Width() const = 0;
    virtual S32 Height() const = 0;
    // Size in device points.
    virtual S32 DeviceWidth() const { return Width(); }
    virtual S32 DeviceHeight() const { return Height(); }
    // Point size in the upright orientation (the "adaptive" scale mode).
    virtual S32 AdaptiveWidth() const { return UprightWidth(); }
    virtual S32 AdaptiveHeight() const { return UprightHeight(); }
    // Device orientation type the surface is shown in; portrait by default.
    virtual S32 GetOrientation() const { return 1; }
    // Pixel size in the upright orientation.
    virtual S32 UprightWidth() const { return Width(); }
    virtual S32 UprightHeight() const { return Height(); }
    virtual S32 Reserved13() const { return 0; }
    virtual void Reserved14() {}

    // Other names of the point sizes.
    S32 PointWidth() const { return DeviceWidth(); }
    S32 PointHeight() const { return DeviceHeight(); }
    S32 UprightPointWidth() const { return AdaptiveWidth(); }
    S32 UprightPointHeight() const { return AdaptiveHeight(); }
};

inline PlatformSurface::~PlatformSurface() = default;

// An offscreen framebuffer with an RGBA texture sized like a parent surface
// (sides rounded up to powers of two). Needs a current GL context.
class PlatformOffscreenSurface : public PlatformSurface {
public:
    // Surfaces wider or taller than this get no framebuffer.
    static const U32 kMaxSide = 3379;

    explicit PlatformOffscreenSurface(const PlatformSurface& parent);
    ~PlatformOffscreenSurface() override;

    void SetCurrent() const override;
    void Flush() const override;
    S32 Width() const override { return (S32)fWidth; }
    S32 Height() const override { return (S32)fHeight; }

    // False when no texture could be made: the platform then discards the surface.
    bool IsValid() const { return fTexture != 0; }
    U32 GetFramebuffer() const { return fFramebuffer; }
    U32 GetTexture() const { return fTexture; }

private:
    U32 fWidth;
    U32 fHeight;
    U32 fFramebuffer;
    U32 fTexture;
};

} // namespace Vex
