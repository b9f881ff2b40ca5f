// The photo and video pickers end to end: tests/games/media_pickers runs with
// a copy of its folder as --photos, a clip made by ffmpeg beside the
// pictures, and pick lines in its events file; media_pickers_none runs
// without a photo library.
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A clip of a second each of red, green and blue, 32x24, made by ffmpeg.
std::string MakeClip(const std::string& path)
{
    const std::string command =
        "ffmpeg -loglevel error -y -f lavfi -i color=c=red:s=32x24:d=1:r=10 -f lavfi -i color=c=lime:s=32x24:d=1:r=10 "
        "-f lavfi -i color=c=blue:s=32x24:d=1:r=10 -filter_complex '[0][1][2]concat=n=3:v=1' -pix_fmt yuv420p '" +
        path + "'";
    return std::system(command.c_str()) == 0 ? path : std::string();
}

TEST(MediaPickers, AnswerWithPickLines)
{
    const std::string clip = MakeClip(::testing::TempDir() + "/picker-clip.mp4");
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
