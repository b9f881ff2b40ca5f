/*
 * Creates a texture-backed framebuffer for offscreen drawing and deletes both GL objects with the
 * surface. The constructor copies the parent's size once, so later changes to the parent don't
 * reach it. Width and Height report that size, while the texture behind it may be larger.
 */
#include "Vex_PlatformSurface.h"

#include <GLES2/gl2.h>

namespace Vex {

namespace {

U32 PowerOfTwoAtLeast(U32 n)
{
    U32 p = 1;
    // The second test ends the loop at the top bit, where another shift would give 0 and never
    // reach n. A side of 640 gives 1024, 512 stays 512, and 0 gives 1.
    while (p < n && p < 0x80000000u) {
        p <<= 1;
    }
    return p;
}

} // namespace

PlatformOffscreenSurface::PlatformOffscreenSurface(const PlatformSurface& parent)
    : fWidth((U32)parent.Width()), fHeight((U32)parent.Height()), fFramebuffer(0), fTexture(0)
{
    // Returning here leaves both names 0, so IsValid is false and the destructor deletes nothing.
    if (fWidth > kMaxSide || fHeight > kMaxSide) {
        return;
    }
    RenderWorker::ClaimContext();
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);

    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    fFramebuffer = framebuffer;

    GLuint texture = 0;
    glGenTextures(1, &texture);
    fTexture = texture;
    if (texture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, (GLsizei)PowerOfTwoAtLeast(fWidth), (GLsizei)PowerOfTwoAtLeast(fHeight),
                     0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        (void)glCheckFramebufferStatus(GL_FRAMEBUFFER);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    // Puts back the binding read above, so creating a surface doesn't redirect the caller's
    // drawing.
    glBindFramebuffer(GL_FRAMEBUFFER, (GLuint)previous);
}

PlatformOffscreenSurface::~PlatformOffscreenSurface()
{
    RenderWorker::ClaimContext();
    if (fTexture) {
        GLuint texture = fTexture;
        glDeleteTextures(1, &texture);
    }
    if (fFramebuffer) {
        GLuint framebuffer = fFramebuffer;
        glDeleteFramebuffers(1, &framebuffer);
    }
}

void PlatformOffscreenSurface::SetCurrent() const
{
    glBindFramebuffer(GL_FRAMEBUFFER, fFramebuffer);
}

void PlatformOffscreenSurface::Flush() const
{
}

} // namespace Vex
