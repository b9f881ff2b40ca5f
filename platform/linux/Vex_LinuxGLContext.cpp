/*
 * Creates, binds, presents and destroys an OpenGL ES 2.0 context, in an SDL window or on an EGL
 * pbuffer; each method picks its branch by whether fWindow is set. The factories build the object
 * only once every handle exists, so a failed creation undoes its own steps and returns null. While
 * a window opens, a helper thread loads the driver, and that helper stays with the context until
 * destruction. MakeCurrent and the destructor first claim the context from the render worker,
 * whereas Bind and Unbind move it without asking. Swap ends a frame, and ReadLastFrame returns the
 * copy Swap kept or reads the pbuffer directly.
 */
#include "Vex_LinuxGLContext.h"
#include "Vex_LinuxScreenshot.h"
#include "Vex_GL.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <SDL.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace Vex {

namespace {

// eglGetError reports the calling thread's last EGL call and resets it, so this has to run before
// any clean-up call such as eglTerminate. A failed allocation, for example, ends in "(EGL error
// 0x3003)".
std::string EglErrorText(const char* what)
{
    char text[128];
    std::snprintf(text, sizeof text, "%s (EGL error 0x%04x)", what, (unsigned)eglGetError());
    return text;
}

} // namespace

LinuxGLContext::LinuxGLContext()
    : fWindow(nullptr), fSDLContext(nullptr), fDisplay(nullptr), fSurface(nullptr), fContext(nullptr), fWidth(0),
      fHeight(0)
{
}

bool LinuxGLContext::HasDisplay()
{
    // A variable that is set but empty counts as no display, hence the test of the first character
    // as well as of the pointer.
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

namespace {

// One attempt at a window with an OpenGL ES 2.0 context. SDL's default on X11
// is GLX, whose software path presents through shared memory; its EGL path
// copies every frame through the X socket (about ten times slower under Xvfb),
// so EGL is only the fallback (and what Wayland always uses).
bool OpenWindow(int width, int height, const char* title, bool hidden, bool forceEGL, SDL_Window*& window,
                SDL_GLContext& context, std::string& error)
{
    // Both hints are written on each attempt, so the second attempt's "1" replaces the "0" left by
    // the first.
    SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, forceEGL ? "1" : "0");
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, forceEGL ? "1" : "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot open the display: ") + SDL_GetError();
        return false;
    }
    // The attributes have to be set before the window is created, because SDL picks the window's
    // pixel format from them. The reset drops whatever an earlier attempt or caller had asked for.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                              SDL_WINDOW_OPENGL | (hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN) |
                                  SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        // Every failure after the initialisation gives back the subsystem reference, so the next
        // attempt starts the video subsystem afresh under its own hints.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        error = std::string("cannot create an OpenGL ES 2.0 context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        // The caller's variable must not keep the address of the destroyed window.
        window = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    return true;
}

} // namespace

// Loads the GL driver on a thread of its own while SDL connects to the
// display: loading and relocating the driver and its shader compiler is the
// longest step of a window's start. The thread initialises a surfaceless EGL
// display, which loads the driver the window's context uses too, and holds it
// until Release (the window's context has the driver by then, or failed).
class LinuxGLContext::DriverPreload {
public:
    DriverPreload() : fThread([this] { Run(); }) {}
    // The thread sleeps until it is released, so joining without Release would wait forever.
    // Repeating an earlier Release only sets the flag again.
    ~DriverPreload()
    {
        Release();
        fThread.join();
    }

    void Release()
    {
        // The flag changes under the mutex, so the thread cannot check it, miss the notification
        // and then go to sleep.
        std::lock_guard<std::mutex> lock(fMutex);
        fReleased = true;
        fChanged.notify_all();
    }

private:
    // Failure here is silent: the preload only saves time, and OpenWindow reports its own errors.
    // Even then the thread waits for Release before it ends.
    void Run()
    {
        auto getPlatformDisplay =
            reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
        EGLDisplay display =
            getPlatformDisplay ? getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                               : EGL_NO_DISPLAY;
        EGLint major = 0, minor = 0;
        const bool initialised = display != EGL_NO_DISPLAY && eglInitialize(display, &major, &minor);
        {
            std::unique_lock<std::mutex> lock(fMutex);
            // The predicate covers a Release that came before this wait as well as spurious
            // wake-ups.
            fChanged.wait(lock, [this] { return fReleased; });
        }
        if (initialised) {
            eglTerminate(display);
        }
        // Frees the state EGL keeps for this thread, which is about to end.
        eglReleaseThread();
    }

    std::mutex fMutex;
    std::condition_variable fChanged;
    bool fReleased = false;
    // Declared last because members are initialised in this order: the thread starts at once and
    // uses the mutex, the condition and the flag above.
    std::thread fThread;
};

LinuxGLContext* LinuxGLContext::CreateWindowed(int width, int height, const char* title, std::string& error,
                                               bool hidden)
{
    // SDL's event subsystem loads its D-Bus library: before the driver's
    // thread holds the loader's lock for long.
    const bool events = SDL_InitSubSystem(SDL_INIT_EVENTS) == 0;
    std::unique_ptr<DriverPreload> preload(new DriverPreload());
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    // The EGL attempt runs only if the first one failed. If it then succeeds, error still holds
    // the first attempt's text, so the returned pointer and not the text tells success.
    const bool opened = OpenWindow(width, height, title, hidden, false, window, context, error) ||
                        OpenWindow(width, height, title, hidden, true, window, context, error);
    // The thread can now finish in the background; the join waits until the preload object is
    // destroyed, which on failure is at the return below.
    preload->Release();
    // Gives back only the reference taken above. An opened window holds its own reference to the
    // event subsystem from OpenWindow.
    if (events) {
        SDL_QuitSubSystem(SDL_INIT_EVENTS);
    }
    if (!opened) {
        return nullptr;
    }
    // Interval 0 makes a swap return without waiting for the vertical retrace. It applies to the
    // current context, which SDL_GL_CreateContext has just made current.
    SDL_GL_SetSwapInterval(0);
    // SDL looks up the entry points because only it knows whether the context came from GLX or
    // EGL.
    GLExtensions::SetProcLoader(SDL_GL_GetProcAddress);

    LinuxGLContext* result = new LinuxGLContext();
    result->fWindow = window;
    result->fSDLContext = context;
    result->fWidth = width;
    result->fHeight = height;
    result->fPreload = std::move(preload);
    result->Bind();
    return result;
}

LinuxGLContext* LinuxGLContext::CreateHeadless(int width, int height, std::string& error)
{
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) {
        error = "EGL has no eglGetPlatformDisplayEXT";
        return nullptr;
    }
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        error = EglErrorText("cannot initialise the surfaceless EGL display");
        return nullptr;
    }
    const EGLint configAttributes[] = {
        EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
        EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
        EGL_DEPTH_SIZE, 24, EGL_NONE,
    };
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig also succeeds when nothing matches, so the count has to be checked too. The
    // second try drops the demand for a 24-bit depth buffer.
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1) {
        const EGLint fallbackAttributes[] = {
            EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
            EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8, EGL_NONE,
        };
        if (!eglChooseConfig(display, fallbackAttributes, &config, 1, &count) || count < 1) {
            error = EglErrorText("no pbuffer configuration for OpenGL ES 2.0");
            eglTerminate(display);
            return nullptr;
        }
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (surface == EGL_NO_SURFACE) {
        error = EglErrorText("cannot create the pbuffer");
        eglTerminate(display);
        return nullptr;
    }
    // The bound API is a per-thread setting that decides what kind of context eglCreateContext
    // makes.
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) {
        error = EglErrorText("cannot create an OpenGL ES 2.0 context");
        eglDestroySurface(display, surface);
        eglTerminate(display);
        return nullptr;
    }

    LinuxGLContext* result = new LinuxGLContext();
    // Replaces the SDL loader that an earlier windowed context may have installed.
    GLExtensions::SetProcLoader(nullptr);
    result->fDisplay = display;
    result->fSurface = surface;
    result->fContext = context;
    result->fWidth = width;
    result->fHeight = height;
    result->Bind();
    return result;
}

LinuxGLContext::~LinuxGLContext()
{
    // The order matters: the worker gives up the context first, then the preload thread is joined,
    // and the context is released from this thread before it is deleted.
    RenderWorker::ClaimContext();
    fPreload.reset();
    if (fWindow) {
        SDL_GL_MakeCurrent(fWindow, nullptr);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(fSDLContext));
        SDL_DestroyWindow(fWindow);
        // Balances the SDL_InitSubSystem call in OpenWindow that succeeded for this window.
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    } else if (fDisplay) {
        EGLDisplay display = static_cast<EGLDisplay>(fDisplay);
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, static_cast<EGLContext>(fContext));
        eglDestroySurface(display, static_cast<EGLSurface>(fSurface));
        eglTerminate(display);
        eglReleaseThread();
    }
}

void LinuxGLContext::MakeCurrent() const
{
    // A context can be current on only one thread at a time, so the worker has to let go before
    // Bind.
    RenderWorker::ClaimContext();
    Bind();
}

void LinuxGLContext::Bind() const
{
    if (fWindow) {
        SDL_GL_MakeCurrent(fWindow, static_cast<SDL_GLContext>(fSDLContext));
    } else if (fDisplay) {
        EGLSurface surface = static_cast<EGLSurface>(fSurface);
        eglMakeCurrent(static_cast<EGLDisplay>(fDisplay), surface, surface, static_cast<EGLContext>(fContext));
    }
}

void LinuxGLContext::BindScreen() const
{
    // Framebuffer 0 is the surface's own: the window's back buffer or the pbuffer.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// Has to run on the thread where the context is current; after it another thread may bind the
// context.
void LinuxGLContext::Unbind() const
{
    if (fWindow) {
        SDL_GL_MakeCurrent(fWindow, nullptr);
    } else if (fDisplay) {
        eglMakeCurrent(static_cast<EGLDisplay>(fDisplay), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
}

void LinuxGLContext::Swap() const
{
    if (fWindow) {
        // The copy is taken before the swap because the back buffer's contents are undefined
        // afterwards.
        if (fKeepsLastFrame) {
            fLastFrameWidth = Width();
            fLastFrameHeight = Height();
            LinuxReadFramebuffer(fLastFrameWidth, fLastFrameHeight, fLastFrame);
        }
        SDL_GL_SwapWindow(fWindow);
    } else {
        // Offscreen surfaces are never swapped: hand the frame's commands to
        // the driver here, or a software rasteriser holds every frame's
        // commands (and what they reference) until the context goes.
        glFlush();
    }
}

bool LinuxGLContext::ReadLastFrame(std::vector<unsigned char>& rgba, int& width, int& height) const
{
    if (!fWindow) {
        width = fWidth;
        height = fHeight;
        LinuxReadFramebuffer(width, height, rgba);
        return width > 0 && height > 0;
    }
    // Empty until a Swap has run with SetKeepsLastFrame on; the output arguments are then left
    // untouched.
    if (fLastFrame.empty()) {
        return false;
    }
    rgba = fLastFrame;
    width = fLastFrameWidth;
    height = fLastFrameHeight;
    return true;
}

int LinuxGLContext::Width() const
{
    // Asked anew each time, since the window can be resized and its pixels may outnumber its
    // window units: at a scale of 2, a window 400 units wide has 800 pixels.
    if (fWindow) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(fWindow, &w, &h);
        return w;
    }
    return fWidth;
}

int LinuxGLContext::Height() const
{
    if (fWindow) {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(fWindow, &w, &h);
        return h;
    }
    return fHeight;
}

} // namespace Vex
