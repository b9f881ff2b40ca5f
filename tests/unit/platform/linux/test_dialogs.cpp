// Alerts and the activity indicator drawn by the platform over the scene: the
// games that use them headless (tests/games), screenshots of an open alert and
// of the indicator, and, under Xvfb, a click that answers an alert, the
// script-error alert whose "OK" ends playshell with status 1, and mail popups
// of a window (a stand-in xdg-email records what it gets).
#include "Vex_LinuxDialogs.h"

#include "game_test_support.h"
#include "mailer_test_support.h"
#include "png_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using GameTestSupport::Environment;
using PngTestSupport::Image;

const std::string kPlayshell = std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell";
const std::string kPictures = std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/dialog_pictures";

std::string OutputPath(const char* name)
{
    const std::string dir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/dialog-output";
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/" + name;
    std::remove(path.c_str());
    return path;
}

// The pixel matches rgb within 2 in each channel (blending rounds either way).
void ExpectNear(const std::vector<int>& rgb, const Image& image, int x, int y)
{
    const std::vector<int> p = image.At(x, y);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(rgb[(size_t)c], p[(size_t)c], 2) << "at " << x << ", " << y << " channel " << c;
    }
}

std::string DataDir(const char* name)
{
    return std::string(PLAYSHELL_BINARY_DIR) + "/tests/dialog-data-" + name;
}

class DialogGame : public ::testing::TestWithParam<const char*> {};

TEST_P(DialogGame, PrintsWhatItExpects)
{
    GameTestSupport::RunGame(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Application, DialogGame, ::testing::Values("native_alerts", "host_events", "app_properties"));

// A headless screenshot of the red scene with a dialog over it.
Image Picture(const char* dialog, const char* file, int frames, std::string& output, int& status)
{
    const std::string path = OutputPath(file);
    status = GameTestSupport::RunProgram({kPlayshell, "--headless", "--fixed-step", "--frames", std::to_string(frames),
                                          "--size", "320x480", "--data", DataDir(dialog), "--screenshot", path,
                                          kPictures},
                                         kPictures, {{"DIALOG", dialog}}, output);
    Image image;
    EXPECT_TRUE(PngTestSupport::ReadPng(path, image)) << output;
    return image;
}

TEST(DialogPictures, AnOpenAlertDimsTheSceneUnderItsPanel)
{
    std::string output;
    int status = -1;
    const Image image = Picture("alert", "alert.png", 4, output, status);
    ASSERT_EQ(0, status) << output;
    ASSERT_EQ(320, image.width);
    // Black at 0.4 over red outside the panel; the panel's own grey inside it
    // (270 wide, centred: x 25 to 295), left of the text.
    ExpectNear({153, 0, 0}, image, 5, 5);
    ExpectNear({153, 0, 0}, image, 315, 240);
    ExpectNear({245, 245, 245}, image, 30, 240);
    // The two buttons' blue labels lie in the panel's lower part.
    int blue = 0;
    for (int y = 240; y < 330; ++y) {
        for (int x = 25; x < 295; ++x) {
            const std::vector<int> p = image.At(x, y);
            blue += (p[2] > 200 && p[0] < 120) ? 1 : 0;
        }
    }
    EXPECT_GT(blue, 20);
}

TEST(DialogPictures, TheActivityIndicatorCoversTheSceneAndTurnsInItsCentre)
{
    std::string output;
    int status = -1;
    const Image image = Picture("indicator", "indicator.png", 4, output, status);
    ASSERT_EQ(0, status) << output;
    // Black at 0.7 over red; the middle of the indicator is empty; its spokes
    // (radius 8 to 18 pixels around the centre) are white.
    ExpectNear({77, 0, 0}, image, 10, 10);
    ExpectNear({77, 0, 0}, image, 160, 240);
    int bright = 0;
    for (int y = 222; y <= 258; ++y) {
        for (int x = 142; x <= 178; ++x) {
            bright += image.At(x, y)[1] > 60 ? 1 : 0;
        }
    }
    EXPECT_GT(bright, 40);
    EXPECT_EQ(0, image.At(160, 180)[1]);
}

TEST(DialogPictures, HeadlessScriptErrorsAreLoggedOnceWithoutAnAlert)
{
    std::string output;
    int status = -1;
    const Image image = Picture("error", "error.png", 4, output, status);
    EXPECT_EQ(1, status) << output;
    EXPECT_NE(std::string::npos, output.find("ERROR: Runtime error\n")) << output;
    EXPECT_EQ(output.find("boom"), output.rfind("boom")) << output;
    EXPECT_EQ(std::string::npos, output.find("Alert:")) << output;
    EXPECT_EQ(std::vector<int>({255, 0, 0}), image.At(5, 5));
}

// ----------------------------------------------------------------------------
// In a window under Xvfb, answered by a real click (xdotool).

bool HasXvfbTools()
{
    return std::system("command -v xvfb-run >/dev/null 2>&1 && command -v xdotool >/dev/null 2>&1") == 0;
}

// The centre of button (0-based) of an alert laid out on a 320 x 480 window.
void ButtonCentre(const char* title, const char* message, const std::vector<std::string>& labels, int button, int& x,
                  int& y)
{
    Vex::LinuxDialogs dialogs;
    ASSERT_NE(nullptr, dialogs.ShowAlert(title, message, labels, nullptr));
    const Vex::LinuxDialogs::Layout layout = dialogs.CurrentLayout(320, 480);
    ASSERT_LT(button, (int)layout.buttons.size());
    const Vex::Rect& r = layout.buttons[(size_t)button];
    x = (int)((r.xMin + r.xMax) / 2);
    y = (int)((r.yMin + r.yMax) / 2);
}

// Runs the picture game in a window with DIALOG=dialog and clicks at (x, y)
// in the window every half second until playshell ends (clicks before the
// alert shows reach the game and do nothing); returns playshell's status.
int RunClicked(const char* dialog, int x, int y, std::string& output)
{
    const std::string script =
        "\"$0\" --size 320x480 --data \"$1\" \"$2\" & pid=$!; "
        "wid=$(xdotool search --sync --onlyvisible --name 'playshell - dialog_pictures' | head -n 1); "
        "for i in $(seq 1 60); do sleep 0.5; kill -0 $pid 2>/dev/null || break; "
        "xdotool mousemove --window \"$wid\" $3 $4 click 1; done; wait $pid";
    return GameTestSupport::RunProgram({"/usr/bin/timeout", "60", "xvfb-run", "-a", "-s", "-screen 0 640x600x24", "sh",
                                        "-c", script, kPlayshell, DataDir(dialog), kPictures, std::to_string(x),
                                        std::to_string(y)},
                                       kPictures, {{"DIALOG", dialog}}, output);
}

TEST(DialogWindow, AClickOnAButtonAnswersTheAlert)
{
    if (!HasXvfbTools()) {
        GTEST_SKIP() << "xvfb-run or xdotool not found";
    }
    int x = 0, y = 0;
    ButtonCentre("Picture", "Over the scene", {"Left", "Right"}, 1, x, y);
    std::string output;
    const int status = RunClicked("alert", x, y, output);
    EXPECT_EQ(0, status) << output;
    EXPECT_NE(std::string::npos, output.find("T: completion index=2 action=clicked")) << output;
    EXPECT_EQ(std::string::npos, output.find("T: timed out")) << output;
}

TEST(DialogWindow, TheScriptErrorAlertsOKEndsWithStatus1)
{
    if (!HasXvfbTools()) {
        GTEST_SKIP() << "xvfb-run or xdotool not found";
    }
    int x = 0, y = 0;
    ButtonCentre("Runtime error", "boom", {"OK"}, 0, x, y);
    std::string output;
    const int status = RunClicked("error", x, y, output);
    EXPECT_EQ(1, status) << output;
    EXPECT_NE(std::string::npos, output.find("Alert: Runtime error: boom [1] OK")) << output;
    EXPECT_NE(std::string::npos, output.find("Mirelle Runtime Error: boom")) << output;
    EXPECT_EQ(std::string::npos, output.find("T: timed out")) << output;
}

TEST(DialogWindow, MailPopupsOfAWindowGoToXdgEmailOrSayWhyNot)
{
    if (!HasXvfbTools()) {
        GTEST_SKIP() << "xvfb-run or xdotool not found";
    }
    const std::string dir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/dialog-mailer";
    const std::string record = dir + "/record.txt";
    MailerTestSupport::WriteRecordingMailer(dir, record);
    const char* path = std::getenv("PATH");
    std::string output;
    const int status = GameTestSupport::RunProgram(
        {"/usr/bin/timeout", "60", "xvfb-run", "-a", kPlayshell, "--frames", "3", "--data", DataDir("mail"), kPictures},
        kPictures, {{"DIALOG", "mail"}, {"PATH", dir + ":" + (path ? path : "/usr/bin:/bin")}}, output);
    EXPECT_EQ(0, status) << output;
    for (const char* line : {"T: can mail true true, sms false", "T: options number false",
                             "native.showPopup() bad argument #2 (expected table but got number)",
                             "T: while an alert is open false",
                             "native.showPopup() does not support mail popups on this device", "T: shown true"}) {
        EXPECT_NE(std::string::npos, output.find(line)) << line << "\n" << output;
    }
    EXPECT_EQ(std::vector<std::string>({"--subject", "From the game", "b@example.com"}),
              MailerTestSupport::WaitForRecord(record));
}

} // namespace
