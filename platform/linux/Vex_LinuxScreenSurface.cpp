#include "Vex_LinuxScreenSurface.h"

#include "Vex_LinuxGLContext.h"

#include <GLES2/gl2.h>

namespace Vex {

void LinuxScreenSurface::SetCurrent() const
{
    fContext.MakeCurrent();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void LinuxScreenSurface::Flush() const
{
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

} // namespace Vex
