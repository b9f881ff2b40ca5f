// What the samples show on screen, read back from headless screenshots: the
// greeting of "hello", the shop's message when no store is present, and the
// margins of the dialogs' buttons.
#include "game_test_support.h"
#include "png_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using PngTestSupport::Image;

const std::string kPlayshell = std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell";

// Runs samples/NAME headless for some frames and reads its last frame.
Image SamplePicture(const std::string& name, int frames, std::string& output)
{
    const std::string dir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/sample-pictures";
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/" + name + ".png";
    std::remove(path.c_str());
    const std::string game = std::string(PLAYSHELL_SOURCE_DIR) + "/samples/" + name;
    const int status = GameTestSupport::RunProgram({kPlayshell, "--headless", "--fixed-step", "--frames",
                                                    std::to_string(frames), "--data", dir + "/data-" + name,
                                                    "--screenshot", path, game},
                                                   game, {}, output);
    EXPECT_EQ(0, status) << output;
    Image image;
    EXPECT_TRUE(PngTestSupport::ReadPng(path, image)) << output;
    return image;
}

// Pixels of the band y0..y1 (all columns) brighter than 160 in every channel.
int BrightPixels(const Image& image, int y0, int y1)
{
    int bright = 0;
    for (int y = y0; y < y1 && y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const std::vector<int> p = image.At(x, y);
            bright += (p[0] > 160 && p[1] > 160 && p[2] > 160) ? 1 : 0;
        }
    }
    return bright;
}

TEST(SamplePictures, HelloDrawsItsGreeting)
{
    std::string output;
    const Image image = SamplePicture("hello", 31, output);
    ASSERT_EQ(480, image.height) << output;
    // The greeting sits just above the centre, the frame counter below it.
    EXPECT_GT(BrightPixels(image, 200, 235), 300) << output;
    EXPECT_EQ(0, BrightPixels(image, 0, 150));
}

TEST(SamplePictures, ShopWithoutAStoreSaysSo)
{
    std::string output;
    const Image image = SamplePicture("shop", 10, output);
    EXPECT_NE(std::string::npos, output.find("Shop: no store present")) << output;
    EXPECT_EQ(std::string::npos, output.find("loading products")) << output;
    // The explanation in the middle of the screen.
    EXPECT_GT(BrightPixels(image, 170, 270), 500) << output;
}

TEST(SamplePictures, DialogsButtonsLeaveMarginsAroundTheirLabels)
{
    std::string output;
    const Image image = SamplePicture("dialogs", 5, output);
    ASSERT_EQ(320, image.width) << output;
    // The widest label ("Busy for two seconds", about 217 units) gets a wider
    // button: its blue reaches past 24 units left of the label.
    const std::vector<int> edge = image.At(40, 230);
    EXPECT_GT(edge[2], 150) << "button blue expected at the label's margin";
    EXPECT_LT(edge[0], 100);
    // The other buttons keep their 220 units.
    const std::vector<int> outside = image.At(40, 150);
    EXPECT_LT(outside[2], 100);
}

} // namespace
