/*
 * Builds one OpenGL ES 2.0 context on first request and hands that same object to later callers.
 * Get() picks the window or headless path from the environment, stores a success in sContext, and
 * leaves the reason for a failure in sError. Both paths fill the object's handle fields, and a set
 * fWindow later tells the binding, presenting and cleanup code to go through SDL instead of EGL.
 * Call Get() before reading pixels, because the static readers act on whatever context is current.
 */
#include "gl_test_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace vextest {

static GLTestContext* sContext = nullptr;
static bool sTried = false;
static std::string sError;

const std::string& GLTestContext::Error()
{
    return sError;
}

GLTestContext* GLTestContext::Get()
{
    // The flag is set before the attempt, so a failure is remembered too: later calls return null
    // without trying again, and sError keeps the first reason.
    if (!sTried) {
        sTried = true;
        GLTestContext* context = new GLTestContext;
        const char* window = getenv("PLAYSHELL_TEST_WINDOW");
        const char* display = getenv("DISPLAY");
        bool ok = false;
        // The variable must be exactly "1" and DISPLAY must not be empty. A failed window attempt
        // does not fall back to headless.
        if (window && 0 == strcmp(window, "1") && display && *display) {
            ok = context->InitWindow(sError);
        } else {
            ok = context->InitHeadless(sError);
        }
        if (ok) {
            sContext = context;
        } else {
            delete context;
        }
    }
    if (sContext) {
        // Binds again on each call, in case a test made another context current in between.
        sContext->MakeCurrent();
    }
    return sContext;
}

bool GLTestContext::InitHeadless(std::string& error)
{
    auto getPlatformDisplay = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(
        eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = "eglGetPlatformDisplayEXT is not available";
        return false;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        error = "no EGL display on the surfaceless platform";
        return false;
    }
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed with zero matches, so the count is checked as well.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) {
        error = "no RGBA8 pbuffer configuration";
        return false;
    }
    // eglCreateContext works for the API bound at that moment, so ES must be selected first.
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        error = "eglCreateContext failed";
        return false;
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, fWidth, EGL_HEIGHT, fHeight, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE) {
        eglDestroyContext(display, context);
        error = "eglCreatePbufferSurface failed";
        return false;
    }
    // Stored before the bind, so that if eglMakeCurrent fails, the destructor run by Get() can
    // release them.
    fDisplay = display;
    fContext = context;
    fSurface = surface;
    if (!eglMakeCurrent(display, surface, surface, context)) {
        error = "eglMakeCurrent failed";
        return false;
    }
    return true;
}

bool GLTestContext::InitWindow(std::string& error)
{
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("playshell renderer tests", SDL_WINDOWPOS_UNDEFINED,
        SDL_WINDOWPOS_UNDEFINED, fWidth, fHeight, SDL_WINDOW_OPENGL);
    if (!window) {
        error = std::string("SDL window: ") + SDL_GetError();
        return false;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        error = std::string("SDL EGL context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        return false;
    }
    fWindow = window;
    fSDLContext = context;
    SDL_GL_MakeCurrent(window, context);
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    // The drawable can differ from the requested 64 by 64, and Width() and Height() then report
    // the real size. A zero size keeps the request.
    if (w > 0 && h > 0) {
        fWidth = w;
        fHeight = h;
    }
    return true;
}

void GLTestContext::MakeCurrent()
{
    if (fWindow) {
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(fWindow), static_cast<SDL_GLContext>(fSDLContext));
    } else {
        eglMakeCurrent(fDisplay, fSurface, fSurface, fContext);
    }
}

void GLTestContext::Present()
{
    if (fWindow) {
        SDL_GL_SwapWindow(static_cast<SDL_Window*>(fWindow));
    }
}

GLTestContext::~GLTestContext()
{
    if (fWindow) {
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(fSDLContext));
        SDL_DestroyWindow(static_cast<SDL_Window*>(fWindow));
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    } else if (fDisplay) {
        // EGL postpones destroying a current context or surface, so both are unbound first.
        eglMakeCurrent(fDisplay, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        if (fSurface) {
            eglDestroySurface(fDisplay, fSurface);
        }
        if (fContext) {
            eglDestroyContext(fDisplay, fContext);
        }
    }
}

std::vector<uint8_t> GLTestContext::ReadPixels(int x, int y, int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    // With an alignment of 8 left by other code, rows of 3 pixels (12 bytes) would be spaced 16
    // apart and a second row would run past the buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

void GLTestContext::ReadPixel(int x, int y, uint8_t out[4])
{
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, out);
}

} // namespace vextest
