// The cameras over clips that ffmpeg makes at test time: camera fills in a
// game (tests/games/camera_fill), and the camera texture's GL object driven
// directly, to see what a switch of camera and the texture's end release.
#include "game_test_support.h"
#include "gl_test_context.h"
#include "video_test_support.h"

#include "Vex_GL.h"
#include "Vex_GLVideoTexture.h"
#include "Vex_LinuxCamera.h"
#include "Vex_Texture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

using namespace Vex;

namespace {

// A clip of 64x48 pixels at 10 frames a second made by ffmpeg from lavfi
// inputs and a filter graph; empty when ffmpeg failed.
std::string MakeClip(const std::string& path, const std::string& inputsAndFilter)
{
    const std::string command =
        "ffmpeg -loglevel error -y " + inputsAndFilter + " -pix_fmt yuv420p '" + path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

// A second of a red left half beside blue over white, then a second of green.
std::string MakeBackClip(const std::string& path)
{
    return MakeClip(path,
        "-f lavfi -i color=c=red:s=32x48:d=1:r=10 -f lavfi -i color=c=blue:s=32x24:d=1:r=10 "
        "-f lavfi -i color=c=white:s=32x24:d=1:r=10 -f lavfi -i color=c=lime:s=64x48:d=1:r=10 "
        "-filter_complex '[1][2]vstack[r];[0][r]hstack[h];[h][3]concat=n=2:v=1'");
}

// A second of yellow | magenta halves.
std::string MakeFrontClip(const std::string& path)
{
    return MakeClip(path,
        "-f lavfi -i color=c=yellow:s=32x48:d=1:r=10 -f lavfi -i color=c=magenta:s=32x48:d=1:r=10 "
        "-filter_complex '[0][1]hstack'");
}

TEST(Camera, FillsShowTheCameras)
{
    const VideoTestSupport::ScopedFile back(MakeBackClip(VideoTestSupport::ProcessTempPath("camera-back.mp4")));
    const VideoTestSupport::ScopedFile front(MakeFrontClip(VideoTestSupport::ProcessTempPath("camera-front.mp4")));
    ASSERT_FALSE(back.path.empty() || front.path.empty()) << "ffmpeg could not make the clips";
    GameTestSupport::GameRunOptions options;
    options.copyTemplate = "/tmp/pscamera-XXXXXX";
    options.companions = {{back.path, "back.mp4"}, {front.path, "front.mp4"}};
    GameTestSupport::RunGame("camera_fill", options);
    GameTestSupport::RunGame("camera_missing");
}

TEST(Camera, SwitchesAndTheTexturesEndReleaseInputs)
{
    vextest::GLTestContext* context = vextest::GLTestContext::Get();
    ASSERT_NE(nullptr, context) << vextest::GLTestContext::Error();
    const VideoTestSupport::ScopedFile back(MakeBackClip(VideoTestSupport::ProcessTempPath("camera-back.mp4")));
    const VideoTestSupport::ScopedFile front(MakeFrontClip(VideoTestSupport::ProcessTempPath("camera-front.mp4")));
    ASSERT_FALSE(back.path.empty() || front.path.empty()) << "ffmpeg could not make the clips";

    LinuxCameras cameras;
    cameras.SetInputs(back.path, front.path);
    U64 now = 0;
    cameras.SetClock([&now]() { return now; });

    VideoTexture texture(nullptr);
    GLVideoTexture object([&cameras]() { return cameras.Create(); });
    object.Create(&texture);
    const GLuint name = object.GetName();
    ASSERT_NE(0u, name);
    EXPECT_EQ(1, cameras.GetOpenInputCount());

    // Every switch closes the input it replaces; frames keep coming.
    int frames = 0;
    for (int i = 0; i < 60; ++i) {
        texture.SetSource(i % 2 ? VideoTexture::kCamera : VideoTexture::kFrontCamera);
        object.Update(&texture);
        now += 33000000u;
        frames += cameras.Poll() ? 1 : 0;
        object.Bind(0);
        ASSERT_EQ(1, cameras.GetOpenInputCount()) << "after switch " << i;
    }
    EXPECT_EQ(60, frames);

    // Its end stops the capture and deletes the GL texture.
    object.Destroy();
    EXPECT_EQ(0, cameras.GetOpenInputCount());
    EXPECT_EQ(GL_FALSE, glIsTexture(name));
    EXPECT_FALSE(cameras.Poll());
}

// An input without a duration (a raw MJPEG stream here, a V4L2 device in
// use) is read by the camera's reader thread: its frames arrive, turned, and
// the thread ends with the capture.
TEST(Camera, InputsWithoutADurationAreReadByAThread)
{
    const VideoTestSupport::ScopedFile stream(MakeClip(VideoTestSupport::ProcessTempPath("camera-live.mjpeg"),
        "-f lavfi -i color=c=red:s=32x24:d=1:r=10 -f mjpeg"));
    ASSERT_FALSE(stream.path.empty()) << "ffmpeg could not make the stream";
    LinuxCameras cameras;
    cameras.SetInputs(stream.path, "");
    std::unique_ptr<LinuxCamera> camera(cameras.Create());
    camera->Setup(PlatformCamera::kBack);
    ASSERT_TRUE(camera->IsOpen());

    bool arrived = false;
    for (int i = 0; i < 200 && !arrived; ++i) {
        arrived = cameras.Poll();
        if (!arrived) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_TRUE(arrived) << "no frame in 2 seconds";
    const U8* pixels = nullptr;
    U32 width = 0, height = 0;
    ASSERT_TRUE(camera->TakeFrame(pixels, width, height));
    EXPECT_EQ(24u, width);
    EXPECT_EQ(32u, height);
    EXPECT_GT(pixels[0], 200);
    EXPECT_LT(pixels[1], 60);
    EXPECT_FALSE(camera->TakeFrame(pixels, width, height));

    camera->TearDown();
    EXPECT_EQ(0, cameras.GetOpenInputCount());
}

} // namespace
