// Particle systems from Lua games run headless with a fixed clock step
// (tests/games/particles_*).
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ParticleGameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ParticleGameTest, PrintsWhatItExpects)
{
    GameTestSupport::RunGame(GetParam());
}

INSTANTIATE_TEST_SUITE_P(ParticleGames, ParticleGameTest,
                         ::testing::Values("particles_system", "particles_collisions", "particles_faults"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
