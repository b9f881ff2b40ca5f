#include "Vex_LinuxScreenSurface.h"

#include "Vex_LinuxDialogs.h"
#include "Vex_LinuxGLContext.h"

#include <GLES2/gl2.h>

#include <cmath>

namespace Vex {

void LinuxScreenSurface::SetCurrent() const
{
    fContext.MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void LinuxScreenSurface::Flush() const
{
    if (fDialogs) {
        fDialogs->Paint(fContext.Width(), fContext.Height());
    }
    fContext.Swap();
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
    return (S32)std::lround(fContext.Width() / fPointScale);
}

S32 LinuxScreenSurface::DeviceHeight() const
{
    return (S32)std::lround(fContext.Height() / fPointScale);
}

} // namespace Vex
