// The screen surface the display draws into: the window's (or pbuffer's)
// default framebuffer. Its point size is its pixel size divided by the
// device's pixels per point (playshell --scale). The platform's dialogs are
// drawn over each frame before it is presented, after the views of the text
// fields and boxes.
#pragma once

#include "Vex_PlatformSurface.h"

#include <memory>

namespace Vex {

class LinuxDialogPainter;
class LinuxDialogs;
class LinuxGLContext;

class LinuxScreenSurface : public PlatformSurface {
public:
    explicit LinuxScreenSurface(const LinuxGLContext& context, float pointScale = 1.0f,
                                LinuxDialogs* dialogs = nullptr);
    ~LinuxScreenSurface() override;

    void SetCurrent() const override;
    void Flush() const override;
    const RenderWorker::Context* GetWorkerContext() const override;
    bool BeginWorkerFlush() const override;
    S32 Width() const override;
    S32 Height() const override;
    S32 DeviceWidth() const override;
    S32 DeviceHeight() const override;
    S32 AdaptiveWidth() const override { return DeviceWidth(); }
    S32 AdaptiveHeight() const override { return DeviceHeight(); }

private:
    const LinuxGLContext& fContext;
    float fPointScale;
    LinuxDialogs* fDialogs;
    mutable std::unique_ptr<LinuxDialogPainter> fViewPainter;
};

} // namespace Vex
