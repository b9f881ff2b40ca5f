/*
 * Makes one GL context on the first Get() and shares it with later callers through file-level
 * statics. The outcome is remembered, failure included, and an existing context is made current
 * again on every Get(). The instance methods forward to the platform context, while the pixel
 * readers call GL directly and so read from whichever context is current on the calling thread.
 */
#include "gl_test_context.h"

#include "Vex_LinuxGLContext.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <cstring>

namespace vextest {

namespace {

const int kSize = 64;
GLTestContext* sContext = nullptr;
bool sTried = false;
std::string sError;

} // namespace

const std::string& GLTestContext::Error()
{
    return sError;
}

GLTestContext* GLTestContext::Get()
{
    // Set before the attempt, so a failed creation is not repeated: later calls return null too.
    if (!sTried) {
        sTried = true;
        const char* window = getenv("PLAYSHELL_TEST_WINDOW");
        const bool windowed = window && 0 == strcmp(window, "1") && Vex::LinuxGLContext::HasDisplay();
        Vex::LinuxGLContext* context = windowed
            ? Vex::LinuxGLContext::CreateWindowed(kSize, kSize, "playshell renderer tests", sError)
            : Vex::LinuxGLContext::CreateHeadless(kSize, kSize, sError);
        if (context) {
            sContext = new GLTestContext(context);
        }
    }
    if (sContext) {
        sContext->MakeCurrent();
    }
    return sContext;
}

GLTestContext::GLTestContext(Vex::LinuxGLContext* context) : fContext(context) {}

GLTestContext::~GLTestContext() = default;

bool GLTestContext::IsWindow() const
{
    return !fContext->IsHeadless();
}

int GLTestContext::Width() const
{
    return fContext->Width();
}

int GLTestContext::Height() const
{
    return fContext->Height();
}

void GLTestContext::MakeCurrent()
{
    fContext->MakeCurrent();
}

const Vex::RenderWorker::Context& GLTestContext::GetWorkerContext() const
{
    return *fContext;
}

void GLTestContext::Present()
{
    fContext->Swap();
}

std::vector<uint8_t> GLTestContext::ReadPixels(int x, int y, int width, int height)
{
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    // Rows must follow each other without padding to fit width * height * 4 bytes; under an
    // alignment of 8, rows of 3 pixels (12 bytes) would start 16 bytes apart and overrun the
    // buffer.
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
