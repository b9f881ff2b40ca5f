// A current OpenGL ES 2.0 context for renderer tests: an EGL pbuffer on Mesa's
// surfaceless platform, or, when PLAYSHELL_TEST_WINDOW=1 and DISPLAY is set, an
// SDL2 window with an EGL context (the same tests then run under Xvfb).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vextest {

class GLTestContext {
public:
    // The process-wide context, made current; null when none could be made
    // (Error() tells why).
    static GLTestContext* Get();
    static const std::string& Error();

    bool IsWindow() const { return fWindow != nullptr; }
    int Width() const { return fWidth; }
    int Height() const { return fHeight; }
    void MakeCurrent();
    // Shows the frame (window only).
    void Present();

    // RGBA bytes of a rectangle of the bound frame buffer, bottom row first.
    static std::vector<uint8_t> ReadPixels(int x, int y, int width, int height);
    static void ReadPixel(int x, int y, uint8_t out[4]);

    ~GLTestContext();

private:
    GLTestContext() = default;
    bool InitHeadless(std::string& error);
    bool InitWindow(std::string& error);

    void* fDisplay = nullptr;
    void* fContext = nullptr;
    void* fSurface = nullptr;
    void* fWindow = nullptr;
    void* fSDLContext = nullptr;
    int fWidth = 64;
    int fHeight = 64;
};

} // namespace vextest
