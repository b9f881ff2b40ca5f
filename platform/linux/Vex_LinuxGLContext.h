// The process's OpenGL ES 2.0 context: in an SDL window (GLX, or EGL where GLX
// cannot make one) when a display is available, or on a pbuffer of Mesa's
// surfaceless EGL platform.
#pragma once

#include "Vex_RenderWorker.h"

#include <memory>
#include <string>
#include <vector>

struct SDL_Window;

namespace Vex {

class LinuxGLContext : public RenderWorker::Context {
public:
    // Opens a resizable window of width x height pixels titled title, hidden
    // until SDL_ShowWindow when hidden is set; null with a reason in error
    // when no window or context can be made.
    static LinuxGLContext* CreateWindowed(int width, int height, const char* title, std::string& error,
                                          bool hidden = false);
    // A pbuffer of width x height pixels without any display.
    static LinuxGLContext* CreateHeadless(int width, int height, std::string& error);
    // True when DISPLAY or WAYLAND_DISPLAY names a display.
    static bool HasDisplay();

    ~LinuxGLContext() override;

    LinuxGLContext(const LinuxGLContext&) = delete;
    LinuxGLContext& operator=(const LinuxGLContext&) = delete;

    // Makes the context current on the calling thread, once the render worker
    // (if any) has finished its frame.
    void MakeCurrent() const;
    // Presents the back buffer (a window); for a pbuffer, hands the frame's
    // commands to the driver. The context must be current.
    void Swap() const;

    // The render worker's moves of the context, and its present.
    void Bind() const override;
    void Unbind() const override;
    void BindScreen() const override;
    void Present() const override { Swap(); }
    // Whether the display may execute and present frames on a render worker
    // (playshell --render-thread); on by default.
    void SetAllowsRenderWorker(bool value) { fAllowsRenderWorker = value; }
    bool AllowsRenderWorker() const { return fAllowsRenderWorker; }
    // Drawable size in pixels.
    int Width() const;
    int Height() const;
    bool IsHeadless() const { return fWindow == nullptr; }
    // While set, every Swap of a window first reads the frame it presents, so
    // that the last frame shown can be read after the loop (a pbuffer keeps it).
    void SetKeepsLastFrame(bool value) { fKeepsLastFrame = value; }
    // RGBA pixels of the last frame shown, top row first (the context must be
    // current); false when there is none.
    bool ReadLastFrame(std::vector<unsigned char>& rgba, int& width, int& height) const;
    SDL_Window* GetWindow() const { return fWindow; }

private:
    class DriverPreload;

    LinuxGLContext();

    SDL_Window* fWindow;
    void* fSDLContext;
    void* fDisplay;
    void* fSurface;
    void* fContext;
    int fWidth;
    int fHeight;
    bool fKeepsLastFrame = false;
    bool fAllowsRenderWorker = true;
    mutable std::vector<unsigned char> fLastFrame;
    mutable int fLastFrameWidth = 0;
    mutable int fLastFrameHeight = 0;
    // A window's driver preload thread, done once the window exists (joined
    // with the context).
    std::unique_ptr<DriverPreload> fPreload;
};

} // namespace Vex
