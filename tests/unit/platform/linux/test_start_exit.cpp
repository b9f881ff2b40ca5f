// playshell's start and end as the game sees them, headless and in a window
// (under Xvfb): the configuration, the main chunk, "applicationStart", the
// frames, "applicationExit", then the Lua state's close (finalizers run, a file
// left open is flushed), with the last frame's pixels and exit status 0, and
// the output of the game complete when it goes through a pipe; an archive
// without its main chunk ends with status 1.
#include "game_test_support.h"
#include "png_test_support.h"

#include "Vex_FileUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kPlayshell = std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell";
const std::string kGame = std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/window_start_exit";

std::string ReadText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the game for three frames (in a window when window is set) and checks
// what it printed, the file it left open at exit and the last frame.
void CheckStartAndExit(bool window)
{
    const std::string dir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/start-exit-" + (window ? "window" : "headless");
    Vex_DeleteDirectory(dir.c_str());
    ASSERT_TRUE(Vex_MakeDirectory(dir.c_str()));
    const std::string shot = dir + "/last.png";
    std::vector<std::string> argv = {kPlayshell, "--fixed-step", "--frames", "3", "--size", "64x64",
                                     "--data",   dir + "/data",  "--screenshot", shot, kGame};
    if (window) {
        argv.insert(argv.begin(), {"/usr/bin/xvfb-run", "-a", "-s", "-screen 0 320x240x24"});
    } else {
        argv.insert(argv.begin() + 1, "--headless");
    }
    std::string output;
    const int status = GameTestSupport::RunProgram(argv, kGame, {}, output);
    EXPECT_EQ(0, status) << output;

    std::vector<std::string> seen;
    for (const std::string& line : GameTestSupport::Normalize(output, kGame)) {
        if (GameTestSupport::IsGameLine(line)) {
            seen.push_back(line);
        }
    }
    const std::vector<std::string> expected = {
        "T: config",         "T: main, libcurl loaded false", "T: system applicationStart",
        "T: enterFrame 0",   "T: enterFrame 1",               "T: enterFrame 2",
        "T: system applicationExit",
        "T: finalizer",
    };
    EXPECT_EQ(expected, seen) << output;
    EXPECT_EQ("written at exit", ReadText(dir + "/data/Documents/exit.txt"));

    PngTestSupport::Image image;
    ASSERT_TRUE(PngTestSupport::ReadPng(shot, image)) << output;
    EXPECT_EQ(std::vector<int>({255, 0, 0}), image.At(32, 32));
    Vex_DeleteDirectory(dir.c_str());
}

// A resource archive without the main chunk: the game cannot start, status 1.
TEST(StartExit, AnArchiveWithoutMainEndsWithStatus1)
{
    const std::string dir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/start-exit-nomain";
    Vex_DeleteDirectory(dir.c_str());
    ASSERT_TRUE(Vex_MakeDirectory((dir + "/game").c_str()));
    {
        std::ofstream chunk(dir + "/other.lu");
        chunk << "print('T: other')\n";
    }
    std::string output;
    ASSERT_EQ(0, GameTestSupport::RunProgram({QOV_PATH, "create", dir + "/game/resource.tavrin-archive",
                                              dir + "/other.lu"}, dir, {}, output)) << output;
    const int status = GameTestSupport::RunProgram({kPlayshell, "--headless", "--fixed-step", "--frames", "3", "--data",
                                                    dir + "/data", dir + "/game"}, dir, {}, output);
    EXPECT_EQ(1, status) << output;
    EXPECT_NE(std::string::npos, output.find("resource.tavrin-archive holds no main.lu: the game cannot start")) << output;
    Vex_DeleteDirectory(dir.c_str());
}

TEST(StartExit, HeadlessTheGameStartsAndEndsInOrder)
{
    CheckStartAndExit(false);
}

TEST(StartExit, InAWindowTheGameStartsAndEndsInOrder)
{
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "xvfb-run not found";
    }
    CheckStartAndExit(true);
}

} // namespace
