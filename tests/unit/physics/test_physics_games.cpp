// The physics library from Lua games run headless with a fixed clock step
// (tests/games/physics_*), and the debug drawing read back from screenshots.
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Runs a list of game directories through the shared game runner, one test instance per name, then
// checks the debug drawing of one further game in three modes. For the drawing, ExpectDrawing
// starts the player as a separate program that leaves a PNG, ReadPng unpacks it into RGB bytes,
// and the table passed by the test names the points to compare. The three drawing tests probe many
// of the same points, so a row can be read across the modes.
class PhysicsGameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PhysicsGameTest, PrintsWhatItExpects)
{
    GameTestSupport::RunGame(GetParam());
}

// The last argument turns the directory name into the test's suffix. GoogleTest accepts only
// letters, digits and underscores there, and each name once, so a directory with a hyphen could
// not be listed.
INSTANTIATE_TEST_SUITE_P(PhysicsGames, PhysicsGameTest,
                         ::testing::Values("physics_world", "physics_offstage", "physics_messages", "physics_bodies",
                                           "physics_collisions", "physics_joints", "physics_removal",
                                           "physics_body_type_locked", "physics_wheel_joint", "physics_continuous"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

struct Rgb {
    int r, g, b;
};

// The pixels of an RGB PNG, row by row.
bool ReadPng(const std::string& path, int& width, std::vector<unsigned char>& pixels)
{
    png_image png;
    // libpng's simplified reader needs its opaque pointer null and the version set before the
    // first call.
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        return false;
    }
    // Set between the two read calls: it makes the second convert the stored pixels to three bytes
    // each, and PNG_IMAGE_SIZE depends on it.
    png.format = PNG_FORMAT_RGB;
    width = (int)png.width;
    pixels.resize(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means rows packed without padding, which the index in ExpectDrawing relies
    // on.
    const bool ok = png_image_finish_read(&png, nullptr, pixels.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

struct PixelCase {
    int x, y;
    Rgb rgb;
    const char* what;
};

void ExpectDrawing(const char* mode, const std::vector<PixelCase>& cases)
{
    const std::string shot = std::string(PLAYSHELL_BINARY_DIR) + "/tests/physics-draw-" + mode + ".png";
    // With an old picture left in place, a run that wrote none would be judged by it.
    remove(shot.c_str());
    std::string output;
    const int status = GameTestSupport::RunProgram(
        {std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell", "--headless", "--fixed-step", "--frames",
         "2", "--size", "100x100", "--data", std::string(PLAYSHELL_BINARY_DIR) + "/tests/physics-data", "--screenshot",
         shot, std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/physics_draw"},
        std::string(PLAYSHELL_BINARY_DIR), {{"PHYSICS_DRAW_MODE", mode}}, output);
    // ASSERT returns from this helper at once, so a failed run reads no pixels and shows the
    // program's output instead.
    ASSERT_EQ(0, status) << output;
    int width = 0;
    std::vector<unsigned char> pixels;
    ASSERT_TRUE(ReadPng(shot, width, pixels)) << output;
    for (const PixelCase& c : cases) {
        // Three bytes a pixel: at 100 wide, (50, 95) is pixel 9550 and starts at byte 28650.
        const unsigned char* p = &pixels[((size_t)c.y * width + c.x) * 3];
        EXPECT_NEAR(c.rgb.r, p[0], 3) << mode << ": " << c.what;
        EXPECT_NEAR(c.rgb.g, p[1], 3) << mode << ": " << c.what;
        EXPECT_NEAR(c.rgb.b, p[2], 3) << mode << ": " << c.what;
    }
}

// Colours: static bodies (0.5, 0.9, 0.5), sleeping ones (0.55, 0.55, 0.55);
// fills are half the colour at half alpha over what is below.
TEST(PhysicsDebugDraw, NormalModeDrawsOnlyTheObjects)
{
    ExpectDrawing("normal", {{50, 95, {255, 255, 255}, "white ground"},
                             {14, 46, {255, 0, 0}, "red box"},
                             {50, 80, {255, 255, 255}, "no outline on the ground's edge"},
                             {10, 15, {0, 0, 0}, "background"}});
}

TEST(PhysicsDebugDraw, HybridModeOutlinesOverTheObjects)
{
    // White under a static fill: red is 255 / 2 + 0.5 * 255 / 4, about 159.
    ExpectDrawing("hybrid", {{50, 95, {159, 184, 159}, "ground under a half-transparent static fill"},
                             {50, 80, {128, 230, 128}, "static outline"},
                             {14, 46, {162, 35, 35}, "red box under a sleeping fill"},
                             {20, 30, {140, 140, 140}, "sleeping outline"},
                             // The top edge: a line on a pixel boundary, which every
                             // rasterizer here puts in the row below it.
                             {57, 10, {128, 230, 128}, "object in a moved group outlined where it is seen"},
                             {10, 15, {0, 0, 0}, "not where its body's own position is"},
                             {80, 37, {0, 255, 0}, "a touch joint's green disc"}});
}

TEST(PhysicsDebugDraw, DebugModeDrawsOnlyTheWorld)
{
    // Over black only the fill's share is left: 0.5 * 255 / 4, about 32.
    ExpectDrawing("debug", {{50, 95, {32, 57, 32}, "static fill over the background"},
                            {14, 46, {35, 35, 35}, "sleeping fill, no red box"},
                            {20, 30, {140, 140, 140}, "sleeping outline"},
                            {57, 10, {128, 230, 128}, "moved group's object"},
                            {80, 37, {0, 255, 0}, "touch joint disc"}});
}

} // namespace
