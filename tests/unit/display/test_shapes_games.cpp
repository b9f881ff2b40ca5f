// playshell --screenshot on a game of shapes: the PNG written after the last
// frame holds the pixels the scene draws, headless and in a window (under
// Xvfb); a file that cannot be written ends playshell with status 1.
#include "png_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const std::string kPlayshell = std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell";
const std::string kGame = std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/shapes_scene";

// Runs argv; returns the exit status (-1 when it did not exit) and the merged
// output. With window false the child sees no display.
int RunProgram(const std::vector<std::string>& argv, bool window, std::string& output)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[1]);
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        if (!window) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, (size_t)n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using PngTestSupport::Image;
using PngTestSupport::ReadPng;

std::string OutputPath(const char* name)
{
    const std::string dir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/shapes-screenshots";
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/" + name;
    remove(path.c_str());
    return path;
}

void ExpectScene(const Image& image)
{
    ASSERT_EQ(64, image.width);
    ASSERT_EQ(64, image.height);
    ASSERT_EQ(3, image.channels);  // RGB: the screen as shown
    const std::vector<int> red = {255, 0, 0}, green = {0, 255, 0}, blue = {0, 0, 255}, white = {255, 255, 255},
                           yellow = {255, 255, 0}, background = {0, 0, 127};
    EXPECT_EQ(red, image.At(12, 12));
    EXPECT_EQ(red, image.At(5, 5));
    EXPECT_EQ(background, image.At(12, 22));
    // The circle moved to x 44 on the second frame: the last frame shows it there.
    EXPECT_EQ(green, image.At(44, 44));
    EXPECT_EQ(blue, image.At(44 + 8, 44));
    EXPECT_EQ(background, image.At(20, 44));
    EXPECT_EQ(white, image.At(30, 60));
    // The bar is 40 wide, its container 16 (40..56).
    EXPECT_EQ(yellow, image.At(48, 16));
    EXPECT_EQ(yellow, image.At(41, 16));
    EXPECT_EQ(background, image.At(36, 16));
    EXPECT_EQ(background, image.At(60, 16));
}

} // namespace

TEST(ShapesGames, ScreenshotHoldsTheLastFrameHeadless)
{
    const std::string path = OutputPath("headless.png");
    std::string output;
    const int status = RunProgram({kPlayshell, "--headless", "--fixed-step", "--frames", "4", "--size", "64x64",
                                   "--data", std::string(PLAYSHELL_BINARY_DIR) + "/tests/shapes-data", "--screenshot",
                                   path, kGame},
                                  false, output);
    ASSERT_EQ(0, status) << output;
    Image image;
    ASSERT_TRUE(ReadPng(path, image)) << output;
    ExpectScene(image);
}

TEST(ShapesGames, ScreenshotHoldsTheLastFrameInAWindow)
{
    if (system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xvfb-run not found";
    }
    const std::string path = OutputPath("window.png");
    std::string output;
    const int status = RunProgram({"xvfb-run", "-a", "-s", "-screen 0 640x480x24", kPlayshell, "--fixed-step",
                                   "--frames", "4", "--size", "64x64", "--data",
                                   std::string(PLAYSHELL_BINARY_DIR) + "/tests/shapes-data", "--screenshot", path,
                                   kGame},
                                  true, output);
    ASSERT_EQ(0, status) << output;
    Image image;
    ASSERT_TRUE(ReadPng(path, image)) << output;
    ExpectScene(image);
}

TEST(ShapesGames, AScreenshotThatCannotBeWrittenFailsTheRun)
{
    std::string output;
    int status = RunProgram({kPlayshell, "--headless", "--frames", "2", "--size", "64x64", "--data",
                             std::string(PLAYSHELL_BINARY_DIR) + "/tests/shapes-data", "--screenshot",
                             "/nonexistent-folder/shot.png", kGame},
                            false, output);
    EXPECT_EQ(1, status) << output;
    EXPECT_NE(std::string::npos, output.find("cannot write the screenshot /nonexistent-folder/shot.png")) << output;

    output.clear();
    status = RunProgram({kPlayshell, "--headless", kGame, "--screenshot"}, false, output);
    EXPECT_EQ(2, status) << output;
    EXPECT_NE(std::string::npos, output.find("--screenshot needs a file")) << output;
}

// The default draws each frame on the render thread (the tests above); off
// draws on the main thread, with the same last frame.
TEST(ShapesGames, RenderThreadOffShowsTheSameLastFrame)
{
    const std::string path = OutputPath("sequential.png");
    std::string output;
    int status = RunProgram({kPlayshell, "--headless", "--fixed-step", "--frames", "4", "--size", "64x64",
                             "--render-thread", "off", "--data",
                             std::string(PLAYSHELL_BINARY_DIR) + "/tests/shapes-data", "--screenshot", path, kGame},
                            false, output);
    ASSERT_EQ(0, status) << output;
    Image image;
    ASSERT_TRUE(ReadPng(path, image)) << output;
    ExpectScene(image);

    output.clear();
    status = RunProgram({kPlayshell, "--headless", "--render-thread", "sometimes", kGame}, false, output);
    EXPECT_EQ(2, status) << output;
    EXPECT_NE(std::string::npos, output.find("--render-thread needs on or off")) << output;
}
