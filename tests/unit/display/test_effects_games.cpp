// End-to-end runs of the effect games (tests/games/effects_*): effect
// parameters, graph nodes, custom effects and their messages, driven from Lua
// in the playshell executable, headless with a fixed clock step.
#include "game_test_support.h"
#include "png_test_support.h"

#include "Vex_FileUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

class EffectsGameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(EffectsGameTest, PrintsWhatItExpects)
{
    GameTestSupport::GameRunOptions options;
    options.copyTemplate = "/tmp/pseffects-XXXXXX";
    GameTestSupport::RunGame(GetParam(), options);
}

INSTANTIATE_TEST_SUITE_P(EffectsLuaGames, EffectsGameTest,
                         ::testing::Values("effects_parameters", "effects_define"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Over the square [x0, x0 + n) x [y0, y0 + n) of the red channel: the
// variance along each column and along each row, and the mean difference
// between neighbours across (dx) and down (dy).
struct LineStatistics {
    double alongColumns = 0, alongRows = 0, dx = 0, dy = 0;
};

LineStatistics Measure(const PngTestSupport::Image& image, int x0, int y0, int n)
{
    LineStatistics m;
    for (int pass = 0; pass < 2; ++pass) {
        double variance = 0, difference = 0;
        for (int line = 0; line < n; ++line) {
            double sum = 0, squares = 0;
            for (int k = 0; k < n; ++k) {
                auto at = [&](int i) {
                    return (double)(pass == 0 ? image.At(x0 + line, y0 + i)[0] : image.At(x0 + i, y0 + line)[0]);
                };
                const double v = at(k);
                sum += v;
                squares += v * v;
                difference += k > 0 ? std::fabs(v - at(k - 1)) : 0.0;
            }
            variance += squares / n - (sum / n) * (sum / n);
        }
        (pass == 0 ? m.alongColumns : m.alongRows) = variance / n;
        (pass == 0 ? m.dy : m.dx) = difference / (n * (n - 1.0));
    }
    return m;
}

// Noise generators at the default shader precision: they vary down columns
// as much as along rows (vertical stripes vary across only).
TEST(EffectsGames, NoiseGeneratorsAreNotStriped)
{
    const std::string dir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/effects-noise";
    Vex_MakeDirectory(dir.c_str());
    const std::string path = dir + "/noise.png";
    remove(path.c_str());
    std::string output;
    ASSERT_EQ(0, GameTestSupport::RunProgram(
                     {std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell", "--headless", "--fixed-step",
                      "--frames", "3", "--size", "200x100", "--data", dir + "/data", "--screenshot", path,
                      std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/effects_noise"},
                     dir, {}, output))
        << output;
    PngTestSupport::Image image;
    ASSERT_TRUE(PngTestSupport::ReadPng(path, image)) << output;
    const struct {
        const char* name;
        int x0;
    } generators[] = {{"perlinNoise", 5}, {"random", 105}};
    for (const auto& g : generators) {
        const LineStatistics m = Measure(image, g.x0, 5, 90);
        SCOPED_TRACE(std::string(g.name) + ": variance down columns " + std::to_string(m.alongColumns) +
                     ", along rows " + std::to_string(m.alongRows) + "; neighbour differences across " +
                     std::to_string(m.dx) + ", down " + std::to_string(m.dy));
        EXPECT_GT(m.alongColumns, 100.0);
        EXPECT_GT(m.alongRows, 100.0);
        EXPECT_GT(m.dy / m.dx, 0.5);
        EXPECT_LT(m.dy / m.dx, 2.0);
    }
}

} // namespace
