// playshell's window under Xvfb: without --size it takes the game's content
// size times --scale, scaled down to fit the screen; a resize of the window is
// a new screen for content scaling (letterbox bars, a zoomEven crop, a
// stretch only for zoomStretch, adaptive content of the new size).
#include "game_test_support.h"
#include "png_test_support.h"

#include "Vex_FileUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

const std::string kPlayshell = std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell";
const std::string kGame = std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/window_fit";

bool HasXvfbTools()
{
    return std::system("command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") == 0;
}

struct Content {
    const char* width;  // null: no content size
    const char* height;
    const char* scale;
};

GameTestSupport::Environment ContentEnvironment(const Content& content)
{
    if (!content.width) {
        return {};
    }
    return {{"FIT_WIDTH", content.width}, {"FIT_HEIGHT", content.height}, {"FIT_SCALE", content.scale}};
}

std::string DataDir(const std::string& name)
{
    const std::string dir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/window-fit-" + name;
    Vex_DeleteDirectory(dir.c_str());
    Vex_MakeDirectory(dir.c_str());
    return dir;
}

TEST(WindowFit, TheWindowTakesTheContentSizeTimesTheScaleAndFitsTheScreen)
{
    if (!HasXvfbTools()) {
        GTEST_SKIP() << "xvfb-run or xdotool not found";
    }
    struct Case {
        const char* what;
        Content content;
        std::vector<std::string> options;
        int width;
        int height;
        std::vector<int> bottom;  // the colour just above the bottom edge
    };
    const std::vector<int> red = {255, 0, 0}, black = {0, 0, 0};
    // The screen is 640 x 480.
    const std::vector<Case> cases = {
        {"content size", {"200", "100", "letterbox"}, {}, 200, 100, red},
        {"content larger than the screen keeps its aspect", {"1000", "800", "zoomEven"}, {}, 600, 480, red},
        {"--scale 2", {"100", "150", "letterbox"}, {"--scale", "2"}, 200, 300, red},
        // 300 x 150 of content between bars 25 rows high.
        {"--size wins", {"200", "100", "letterbox"}, {"--size", "300x200"}, 300, 200, black},
        {"no content size: 320 x 480 points", {nullptr, nullptr, nullptr}, {}, 320, 480, red},
        // A landscape start keeps the upright default window (letterboxed).
        {"a landscape start", {"100", "200", "letterbox"}, {"--launch-arg", "orientation=landscapeRight"}, 320, 480,
         black},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = DataDir("size");
        std::vector<std::string> argv = {"/usr/bin/timeout", "60", "xvfb-run", "-a", "-s", "-screen 0 640x480x24",
                                         kPlayshell, "--frames", "3", "--data", dir, "--screenshot", dir + "/shot.png"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        argv.push_back(kGame);
        std::string output;
        EXPECT_EQ(0, GameTestSupport::RunProgram(argv, kGame, ContentEnvironment(c.content), output)) << output;
        PngTestSupport::Image image;
        ASSERT_TRUE(PngTestSupport::ReadPng(dir + "/shot.png", image)) << output;
        EXPECT_EQ(c.width, image.width) << output;
        EXPECT_EQ(c.height, image.height) << output;
        // The content fills a window sized for it.
        EXPECT_EQ(c.bottom, image.At(c.width / 2, c.height - 2)) << output;
        Vex_DeleteDirectory(dir.c_str());
    }
}

TEST(WindowFit, AResizedWindowIsANewScreenForContentScaling)
{
    if (!HasXvfbTools()) {
        GTEST_SKIP() << "xvfb-run or xdotool not found";
    }
    // A 100 x 100 game in a 100 x 100 window made 400 x 200 wide: the game
    // ends itself shortly after its "resize" event.
    const std::string script =
        "\"$0\" --data \"$1\" --frames 900 --screenshot \"$1/shot.png\" \"$2\" & pid=$!; "
        "wid=$(xdotool search --sync --onlyvisible --name 'playshell - window_fit' | head -n 1); "
        "xdotool windowsize \"$wid\" 400 200; wait $pid";
    const std::vector<int> red = {255, 0, 0}, green = {0, 255, 0}, black = {0, 0, 0};
    struct Probe {
        int x, y;
        std::vector<int> colour;
    };
    struct Case {
        const char* scale;
        std::string resized;  // the game's line after the resize
        std::vector<Probe> probes;
    };
    const std::vector<Case> cases = {
        // Bars left and right of a 200 x 200 square whose top 40 rows are green.
        {"letterbox", "T: resize content 100x100 scale 0.5 0.5",
         {{50, 100, black}, {350, 100, black}, {110, 100, red}, {290, 100, red}, {200, 20, green}, {200, 190, red}}},
        // The square is 400 x 400, its top and bottom 100 rows cut off (the
        // green band with them).
        {"zoomEven", "T: resize content 100x100 scale 0.25 0.25", {{2, 2, red}, {398, 198, red}, {200, 5, red}}},
        // Stretched over the whole window.
        {"zoomStretch", "T: resize content 100x100 scale 0.25 0.5",
         {{2, 100, red}, {398, 100, red}, {2, 20, green}, {398, 198, red}}},
        // The content is the window's new size (its objects stay where they were).
        {"adaptive", "T: resize content 400x200 scale 1 1", {{50, 50, red}, {350, 150, black}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const std::string dir = DataDir(c.scale);
        std::string output;
        const int status = GameTestSupport::RunProgram(
            {"/usr/bin/timeout", "60", "xvfb-run", "-a", "-s", "-screen 0 640x480x24", "sh", "-c", script,
             kPlayshell, dir, kGame},
            kGame, {{"FIT_WIDTH", "100"}, {"FIT_HEIGHT", "100"}, {"FIT_SCALE", c.scale}}, output);
        EXPECT_EQ(0, status) << output;
        EXPECT_NE(std::string::npos, output.find(c.resized)) << output;
        PngTestSupport::Image image;
        ASSERT_TRUE(PngTestSupport::ReadPng(dir + "/shot.png", image)) << output;
        ASSERT_EQ(400, image.width) << output;
        ASSERT_EQ(200, image.height) << output;
        for (const Probe& p : c.probes) {
            EXPECT_EQ(p.colour, image.At(p.x, p.y)) << "at " << p.x << ", " << p.y << "\n" << output;
        }
        Vex_DeleteDirectory(dir.c_str());
    }
}

} // namespace
