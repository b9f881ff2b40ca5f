// Particle systems from Lua games run headless with a fixed clock step
// (tests/games/particles_*), and their drawing read back from screenshots.
#include "game_test_support.h"
#include "png_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

class ParticleGameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ParticleGameTest, PrintsWhatItExpects)
{
    GameTestSupport::RunGame(GetParam());
}

INSTANTIATE_TEST_SUITE_P(ParticleGames, ParticleGameTest,
                         ::testing::Values("particles_system", "particles_collisions", "particles_faults"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

struct PixelCase {
    int x, y;
    std::vector<int> rgb;
    const char* what;
};

// Runs tests/games/particles_draw in a draw mode; its output.
std::string ExpectDrawing(const char* mode, const std::vector<PixelCase>& cases)
{
    const std::string shot = std::string(PLAYSHELL_BINARY_DIR) + "/tests/particles-draw-" + mode + ".png";
    remove(shot.c_str());
    std::string output;
    const int status = GameTestSupport::RunProgram(
        {std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell", "--headless", "--fixed-step", "--frames",
         "4", "--size", "100x100", "--screenshot", shot,
         std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/particles_draw"},
        std::string(PLAYSHELL_BINARY_DIR), {{"PARTICLE_DRAW_MODE", mode}}, output);
    EXPECT_EQ(0, status) << output;
    PngTestSupport::Image image;
    if (!PngTestSupport::ReadPng(shot, image)) {
        ADD_FAILURE() << "no screenshot: " << output;
        return output;
    }
    for (const PixelCase& c : cases) {
        const std::vector<int> p = image.At(c.x, c.y);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(c.rgb[k], p[k], 3) << mode << ": " << c.what << " channel " << k;
        }
    }
    return output;
}

// Squares of twice the image radius (5) around each particle, coloured from
// a white texture; the object's x moves its drawing; the particles of both
// systems (one texture) in one draw call.
TEST(ParticleDrawing, ColouredSquaresInOneDrawCall)
{
    const std::string output =
        ExpectDrawing("normal", {{20, 20, {255, 0, 0}, "red particle"},
                                 {24, 16, {255, 0, 0}, "red square's corner"},
                                 {26, 20, {0, 0, 0}, "outside the square"},
                                 {50, 20, {0, 255, 0}, "green"},
                                 {80, 20, {0, 0, 255}, "blue"},
                                 {20, 50, {127, 127, 127}, "half-transparent white"},
                                 {70, 80, {255, 255, 0}, "moved with its object"},
                                 {20, 80, {0, 0, 0}, "not where its world position is"}});
    EXPECT_NE(std::string::npos, output.find("T: draw calls 1, the same with 729 more particles: true")) << output;
}

// Debug mode: only the world, each particle a white disc (half-white fill,
// white outline) whatever its colour; all the discs in two draws (fills,
// outlines), however many particles there are.
TEST(ParticleDrawing, DebugModeDrawsWhiteDiscs)
{
    const std::string output = ExpectDrawing("debug", {{20, 20, {64, 64, 64}, "red particle's disc fill"},
                            {80, 20, {64, 64, 64}, "blue particle's disc fill"},
                            {70, 80, {64, 64, 64}, "moved object's particle"},
                            {20, 80, {0, 0, 0}, "nothing at its world position"},
                            {35, 20, {0, 0, 0}, "background"}});
    EXPECT_NE(std::string::npos, output.find("T: debug draw calls 2, the same with 729 more particles: true")) << output;
}

} // namespace
