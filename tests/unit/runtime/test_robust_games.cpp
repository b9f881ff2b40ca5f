// Wrong arguments and damaged files from Lua, end to end: tests/games/robust_*
// run headless in the playshell executable (see game_test_support.h).
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RobustGame : public ::testing::TestWithParam<const char*> {};

TEST_P(RobustGame, PrintsWhatItExpects)
{
    GameTestSupport::RunGame(GetParam());
}

INSTANTIATE_TEST_SUITE_P(RobustGames, RobustGame, ::testing::Values("robust_arguments"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
