// The screen surface the display draws into: the window's (or pbuffer's)
// default framebuffer.
#pragma once

#include "Vex_PlatformSurface.h"

namespace Vex {

class LinuxGLContext;

class LinuxScreenSurface : public PlatformSurface {
public:
    explicit LinuxScreenSurface(const LinuxGLContext& context) : fContext(context) {}

    void SetCurrent() const override;
    void Flush() const override;
    S32 Width() const override;
    S32 Height() const override;

private:
    const LinuxGLContext& fContext;
};

} // namespace Vex
