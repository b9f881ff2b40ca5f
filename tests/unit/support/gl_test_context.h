// A current OpenGL ES 2.0 context for renderer tests: the platform layer's
// headless pbuffer, or, when PLAYSHELL_TEST_WINDOW=1 and DISPLAY is set, its
// SDL2 window (the same tests then run under Xvfb).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Vex_RenderWorker.h"

namespace Vex {
class LinuxGLContext;
}

namespace vextest {

class GLTestContext {
public:
    // The process-wide context, made current; null when none could be made
    // (Error() tells why).
    static GLTestContext* Get();
    static const std::string& Error();

    bool IsWindow() const;
    int Width() const;
    int Height() const;
    void MakeCurrent();
    // Shows the frame (window only).
    void Present();
    // The context as a render worker moves it between threads.
    const Vex::RenderWorker::Context& GetWorkerContext() const;

    // RGBA bytes of a rectangle of the bound frame buffer, bottom row first.
    static std::vector<uint8_t> ReadPixels(int x, int y, int width, int height);
    static void ReadPixel(int x, int y, uint8_t out[4]);

    ~GLTestContext();

private:
    explicit GLTestContext(Vex::LinuxGLContext* context);

    std::unique_ptr<Vex::LinuxGLContext> fContext;
};

} // namespace vextest
