// The camera texture's GL object over a scripted camera: what it holds
// before and after frames arrive, where a change of source goes, and what
// its end releases.
#include "gl_test_context.h"

#include "Vex_GL.h"
#include "Vex_GLVideoTexture.h"
#include "Vex_PlatformCamera.h"
#include "Vex_Texture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Vex;

namespace {

// Records the calls; TakeFrame hands out the queued frame once.
class ScriptedCamera : public PlatformCamera {
public:
    explicit ScriptedCamera(std::string& log) : fLog(log) {}
    ~ScriptedCamera() override { fLog += "deleted "; }

    void Setup(Source source) override { fLog += source == kFront ? "setup:front " : "setup:back "; }
    void ChangeSource(Source source) override { fLog += source == kFront ? "change:front " : "change:back "; }
    void TearDown() override { fLog += "teardown "; }
    bool TakeFrame(const U8*& pixels, U32& width, U32& height) override
    {
        if (frame.empty()) {
            return false;
        }
        taken = frame;
        frame.clear();
        pixels = taken.data();
        width = frameWidth;
        height = frameHeight;
        return true;
    }

    std::vector<U8> frame;
    U32 frameWidth = 0;
    U32 frameHeight = 0;

private:
    std::string& fLog;
    std::vector<U8> taken;
};

// The RGBA of every pixel of the texture named name (width x height).
std::vector<U8> ReadTexture(GLuint name, int width, int height)
{
    GLuint fbo = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    std::vector<U8> pixels(size_t(width) * height * 4);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    return pixels;
}

TEST(VideoTextureGL, ShowsCameraFramesAndReleasesEverythingAtItsEnd)
{
    ASSERT_NE(nullptr, vextest::GLTestContext::Get()) << vextest::GLTestContext::Error();
    std::string log;
    ScriptedCamera* camera = nullptr;
    VideoTexture texture(nullptr);
    texture.SetSource(VideoTexture::kFrontCamera);
    {
        GLVideoTexture object([&]() { return camera = new ScriptedCamera(log); });
        object.Create(&texture);
        ASSERT_NE(nullptr, camera);
        const GLuint name = object.GetName();
        ASSERT_NE(0u, name);

        // Before the first frame: transparent, also after a bind.
        object.Bind(0);
        EXPECT_EQ(std::vector<U8>(4, 0), ReadTexture(name, 1, 1));

        // A 2 x 1 frame is uploaded at the next bind, once.
        camera->frame = {255, 0, 0, 255, 0, 0, 255, 255};
        camera->frameWidth = 2;
        camera->frameHeight = 1;
        object.Bind(0);
        EXPECT_EQ((std::vector<U8>{255, 0, 0, 255, 0, 0, 255, 255}), ReadTexture(name, 2, 1));
        // A frame of the same size replaces it in place.
        camera->frame = {0, 255, 0, 255, 0, 255, 0, 255};
        object.Bind(0);
        EXPECT_EQ((std::vector<U8>{0, 255, 0, 255, 0, 255, 0, 255}), ReadTexture(name, 2, 1));
        // No new frame: the texture keeps what it holds.
        object.Bind(0);
        EXPECT_EQ((std::vector<U8>{0, 255, 0, 255, 0, 255, 0, 255}), ReadTexture(name, 2, 1));

        texture.SetSource(VideoTexture::kCamera);
        object.Update(&texture);
        object.Destroy();
        EXPECT_EQ(GL_FALSE, glIsTexture(name));
    }
    EXPECT_EQ("setup:front change:back teardown deleted ", log);
}

TEST(VideoTextureGL, WithoutACameraStaysTransparent)
{
    ASSERT_NE(nullptr, vextest::GLTestContext::Get()) << vextest::GLTestContext::Error();
    VideoTexture texture(nullptr);
    GLVideoTexture object([]() -> PlatformCamera* { return nullptr; });
    object.Create(&texture);
    object.Update(&texture);
    object.Bind(0);
    EXPECT_EQ(std::vector<U8>(4, 0), ReadTexture(object.GetName(), 1, 1));
    object.Destroy();
}

} // namespace
