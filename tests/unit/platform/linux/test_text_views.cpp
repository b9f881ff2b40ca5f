// Text fields and boxes drawn over the frame: a headless screenshot of the
// native_text_pixels game read back, and the events file's text line.
#include "game_test_support.h"
#include "png_test_support.h"

#include "Vex_FileUtils.h"
#include "Vex_LinuxEventScript.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

bool IsWhite(const std::vector<int>& c) { return c[0] > 235 && c[1] > 235 && c[2] > 235; }
bool IsBlack(const std::vector<int>& c) { return c[0] < 20 && c[1] < 20 && c[2] < 20; }
bool IsCaretBlue(const std::vector<int>& c) { return c[2] > 200 && c[0] < 60 && c[1] > 80 && c[1] < 160; }
bool IsDark(const std::vector<int>& c) { return c[0] < 90 && c[1] < 90 && c[2] < 90; }
bool IsGrey(const std::vector<int>& c) { return c[0] > 120 && c[0] < 215 && c[0] == c[1] && c[1] == c[2]; }

// How many pixels of the rectangle [x0, x1) x [y0, y1) pass the test.
template <typename Test>
int Count(const PngTestSupport::Image& image, int x0, int y0, int x1, int y1, Test test)
{
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            n += test(image.At(x, y)) ? 1 : 0;
        }
    }
    return n;
}

TEST(TextViews, KeysMethodsTablesAndUserInputEvents)
{
    GameTestSupport::RunGame("native_text_fields");
}

TEST(TextViews, ScreenshotShowsFieldsOverTheScene)
{
    const std::string dir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/text-view-screenshots";
    Vex_MakeDirectory(dir.c_str());
    const std::string path = dir + "/fields.png";
    remove(path.c_str());
    std::string output;
    const int status = GameTestSupport::RunProgram(
        {std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell", "--headless", "--fixed-step", "--frames",
         "8", "--size", "200x240", "--data", dir + "/data", "--screenshot", path,
         std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/native_text_pixels"},
        dir, {}, output);
    ASSERT_EQ(0, status) << output;
    EXPECT_NE(std::string::npos, output.find("T: culled isVisible false, back isVisible true")) << output;
    PngTestSupport::Image image;
    ASSERT_TRUE(PngTestSupport::ReadPng(path, image)) << output;
    ASSERT_EQ(200, image.width);

    // The focused field: white inside its rounded border, black outside,
    // dark text after the margin and the blue caret after the text.
    EXPECT_TRUE(IsWhite(image.At(150, 20)));
    EXPECT_TRUE(IsBlack(image.At(100, 3)));
    EXPECT_TRUE(IsBlack(image.At(5, 20)));
    EXPECT_GT(Count(image, 12, 8, 60, 32, IsDark), 30) << "text";
    const int caret = Count(image, 12, 8, 100, 32, IsCaretBlue);
    EXPECT_GT(caret, 10) << "caret";
    EXPECT_EQ(0, Count(image, 12, 48, 190, 112, IsCaretBlue)) << "no caret without the focus";

    // Secure fields of different texts of the same length look the same.
    int dark = 0, differing = 0;
    for (int y = 48; y < 72; ++y) {
        for (int x = 12; x < 190; ++x) {
            const std::vector<int> one = image.At(x, y), two = image.At(x, y + 40);
            dark += IsDark(one) ? 1 : 0;
            differing += (one != two) ? 1 : 0;
        }
    }
    EXPECT_GT(dark, 10) << "bullets";
    EXPECT_EQ(0, differing) << "bullets hide the letters";

    // The placeholder is grey, never dark.
    EXPECT_GT(Count(image, 12, 128, 80, 152, IsGrey), 10);
    EXPECT_EQ(0, Count(image, 14, 130, 186, 150, IsDark));

    // Rotated by its group: upright along x = 30.
    EXPECT_TRUE(IsWhite(image.At(30, 165)));
    EXPECT_TRUE(IsWhite(image.At(30, 225)));
    EXPECT_TRUE(IsBlack(image.At(62, 195)));

    // Hidden by the game, in a hidden group, back from off screen after the
    // game hid it: nothing; back from off screen otherwise: drawn.
    EXPECT_EQ(0, Count(image, 120, 172, 180, 208, [](const std::vector<int>& c) { return !IsBlack(c); }));
    EXPECT_TRUE(IsBlack(image.At(150, 222)));
    EXPECT_TRUE(IsWhite(image.At(80, 222)));
}

// A still scene draws a frame only when something changed: typing into a
// field, a box's new text and a field hidden by the game must each be drawn,
// headless and in a window.
TEST(TextViews, ChangesOnAStillSceneAreDrawn)
{
    const bool haveXvfb = access("/usr/bin/xvfb-run", X_OK) == 0;
    const std::string dir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/text-view-screenshots";
    const std::string game = std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/native_text_still";
    Vex_MakeDirectory(dir.c_str());
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window ? "in a window" : "headless");
        if (window && !haveXvfb) {
            GTEST_SKIP() << "xvfb-run not found: the window case is skipped";
        }
        const std::string path = dir + (window ? "/still-window.png" : "/still.png");
        remove(path.c_str());
        std::vector<std::string> argv = {std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell",
                                         "--fixed-step", "--frames", "10", "--size", "200x140", "--data",
                                         dir + "/data", "--events", game + "/events.txt", "--screenshot", path, game};
        if (window) {
            argv.insert(argv.begin(), {"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 640x480x24"});
        } else {
            argv.insert(argv.begin() + 1, "--headless");
        }
        std::string output;
        ASSERT_EQ(0, GameTestSupport::RunProgram(argv, dir, {}, output)) << output;
        EXPECT_NE(std::string::npos, output.find("T: editing MMM")) << output;
        PngTestSupport::Image image;
        ASSERT_TRUE(PngTestSupport::ReadPng(path, image)) << output;
        ASSERT_EQ(200, image.width);

        // The typed text in dark (a placeholder is never dark), the caret after it.
        EXPECT_GT(Count(image, 12, 8, 60, 32, IsDark), 30) << "typed text";
        EXPECT_GT(Count(image, 40, 8, 100, 32, IsCaretBlue), 10) << "caret after the text";
        // The box's text in place of its placeholder.
        EXPECT_GT(Count(image, 12, 52, 80, 88, IsDark), 30) << "box text";
        // The hidden field is gone.
        EXPECT_EQ(0, Count(image, 10, 105, 190, 135, [](const std::vector<int>& c) { return !IsBlack(c); }))
            << "hidden field";
    }
}

TEST(TextViews, TextLinesOfTheEventsFile)
{
    const struct {
        const char* line;
        const char* text;  // null: the line is refused
    } cases[] = {
        {"frame 3 text Hello world", "Hello world"},
        {"frame 3 text   two spaces  ", "  two spaces  "},
        {"frame 3\ttext\tü€😀", "ü€😀"},
        {"frame 3 text", nullptr},
        {"frame 3 text ", nullptr},
    };
    for (const auto& c : cases) {
        Vex::LinuxEventScript script;
        std::string error;
        const bool parsed = script.Parse(c.line, "events", error);
        ASSERT_EQ(c.text != nullptr, parsed) << c.line << ": " << error;
        if (c.text) {
            ASSERT_EQ(1u, script.GetCount());
            const auto events = script.EventsAt(3);
            ASSERT_EQ(1u, events.size());
            EXPECT_EQ(Vex::LinuxScriptedEvent::kText, events[0]->kind);
            EXPECT_EQ(c.text, events[0]->keyName) << c.line;
        } else {
            EXPECT_NE(std::string::npos, error.find("expected 'text STRING'")) << error;
        }
    }
}

} // namespace
