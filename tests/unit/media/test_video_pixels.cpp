// Inline videos read back from screenshots at known frames: tests/games/
// video_pixels copied beside a clip of a second each of red, green and blue.
#include "game_test_support.h"
#include "png_test_support.h"
#include "video_test_support.h"

#include "Vex_FileUtils.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Checks where inline videos land on the screen and which picture they show. The test builds a
// game folder from a copied script and a new clip, then starts the program afresh for each frame
// count and reads the screenshot it leaves. Colour turns each sampled pixel into a letter, which
// is compared with a table of points; 'w' marks the places where no video may show.
char Colour(const std::vector<int>& c)
{
    if (c[0] > 230 && c[1] > 230 && c[2] > 230) {
        return 'w';
    }
    if (c[0] > 200 && c[1] < 60 && c[2] < 60) {
        return 'r';
    }
    if (c[1] > 200 && c[0] < 60 && c[2] < 60) {
        return 'g';
    }
    if (c[2] > 200 && c[0] < 60 && c[1] < 60) {
        return 'b';
    }
    return '?';
}

TEST(VideoPixels, PicturesAtKnownFrames)
{
    const std::string dir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/video-pixels";
    const std::string game = dir + "/game";
    Vex_MakeDirectory(dir.c_str());
    Vex_MakeDirectory(game.c_str());
    ASSERT_TRUE(Vex_CopyFile((std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/video_pixels/main.lua").c_str(),
                             (game + "/main.lua").c_str()));
    ASSERT_FALSE(VideoTestSupport::MakeClip(game + "/clip.mp4").empty()) << "ffmpeg could not make the clip";

    // The playing video at 30 frames a second: red, green, then blue.
    const struct {
        // At 30 frames a second, 10, 45 and 80 frames are about 0.33, 1.5 and 2.67 s, each well
        // inside its colour's second, so a frame more or less changes nothing.
        int frames;
        char playing;
    } kRuns[] = {{10, 'r'}, {45, 'g'}, {80, 'b'}};
    for (const auto& run : kRuns) {
        SCOPED_TRACE("frames " + std::to_string(run.frames));
        const std::string path = dir + "/frame-" + std::to_string(run.frames) + ".png";
        // The folder outlives the test, so a screenshot from an earlier run could otherwise be
        // read as this one's.
        std::remove(path.c_str());
        std::string output;
        const int status = GameTestSupport::RunProgram(
            {std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell", "--headless", "--fixed-step", "--frames",
             std::to_string(run.frames), "--size", "200x240", "--data", dir + "/data", "--screenshot", path, game},
            dir, {}, output);
        ASSERT_EQ(0, status) << output;
        PngTestSupport::Image image;
        ASSERT_TRUE(PngTestSupport::ReadPng(path, image)) << output;
        // The points below are pixel positions for the 200 by 240 window asked for.
        ASSERT_EQ(200, image.width);

        const struct {
            int x, y;
            char colour;
            const char* what;
        } kPoints[] = {
            {50, 40, run.playing, "playing"},
            {13, 13, run.playing, "playing, near its corner"},
            {5, 40, 'w', "left of the playing video"},
            {150, 40, 'r', "paused at 0.5"},
            {50, 120, 'g', "paused at 1.5"},
            {150, 120, 'b', "paused at 2.5"},
            {50, 190, 'b', "letterbox centre"},
            {20, 190, 'w', "letterbox bar"},
            {80, 190, 'w', "letterbox bar, right"},
            {115, 190, 'g', "zoomEven fills the width"},
            {185, 178, 'g', "zoomEven corner"},
            {100, 225, 'w', "hidden"},
            {130, 225, 'w', "in a hidden group"},
            {160, 225, 'w', "transparent"},
        };
        // Only the playing video's points change with the run; a paused one must keep its colour,
        // so the video paused at 0.5 is still red after 80 frames.
        for (const auto& p : kPoints) {
            EXPECT_EQ(p.colour, Colour(image.At(p.x, p.y))) << p.what << " at " << p.x << "," << p.y;
        }
    }
}

} // namespace
