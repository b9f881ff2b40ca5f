// End-to-end runs of the effect games (tests/games/effects_*): effect
// parameters, graph nodes, custom effects and their messages, driven from Lua
// in the playshell executable, headless with a fixed clock step.
#include "game_test_support.h"

#include <gtest/gtest.h>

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

} // namespace
