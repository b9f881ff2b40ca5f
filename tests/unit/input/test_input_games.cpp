// Game controllers end to end: games in tests/games/input_<name> run headless
// in the playshell executable with controller lines in their events files
// (see game_test_support.h for what expect.txt says).
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class InputGame : public ::testing::TestWithParam<const char*> {};

TEST_P(InputGame, PrintsWhatItExpects)
{
    GameTestSupport::RunGame(GetParam());
}

INSTANTIATE_TEST_SUITE_P(InputGames, InputGame, ::testing::Values("input_controllers", "input_keys"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
