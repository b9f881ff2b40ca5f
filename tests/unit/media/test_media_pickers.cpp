// The photo and video pickers end to end: tests/games/media_pickers runs with
// a copy of its folder as --photos, a clip made by ffmpeg beside the
// pictures, and pick lines in its events file; media_pickers_none runs
// without a photo library.
#include "game_test_support.h"
#include "video_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MediaPickers, AnswerWithPickLines)
{
    const std::string clip = VideoTestSupport::MakeClip(::testing::TempDir() + "/picker-clip.mp4");
    ASSERT_FALSE(clip.empty()) << "ffmpeg could not make the clip";
    GameTestSupport::GameRunOptions options;
    options.copyTemplate = "/tmp/pspickers-XXXXXX";
    options.companions = {{clip, "clip.mp4"}};
    GameTestSupport::RunGame("media_pickers", options);
}

TEST(MediaPickers, NothingWithoutAPhotoLibrary)
{
    GameTestSupport::RunGame("media_pickers_none");
}

} // namespace
