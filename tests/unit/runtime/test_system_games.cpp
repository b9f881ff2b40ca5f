// The system library end to end: the games in tests/games/system_<name> run
// headless in the playshell executable, some of them several times with the
// same data directory (a restart of the program: "@runs N" and "@run K" in
// expect.txt), some with environment variables ("@env NAME=VALUE"); see
// game_test_support.h.
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class SystemGame : public ::testing::TestWithParam<const char*> {};

TEST_P(SystemGame, PrintsWhatItExpects)
{
    GameTestSupport::RunGame(GetParam());
}

INSTANTIATE_TEST_SUITE_P(SystemGames, SystemGame,
                         ::testing::Values("system_info", "system_info_dark", "system_texture_memory", "system_paths",
                                           "system_prefs", "system_messages", "system_files"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
