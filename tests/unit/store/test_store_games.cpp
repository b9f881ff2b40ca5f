// The store library end to end: games in tests/games/store_<name> run headless
// without a store, and with the sandbox store's products file (--store).
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class StoreGame : public ::testing::TestWithParam<const char*> {};

TEST_P(StoreGame, PrintsWhatItExpects)
{
    GameTestSupport::RunGame(GetParam());
}

INSTANTIATE_TEST_SUITE_P(StoreGames, StoreGame, ::testing::Values("store_none", "store_sandbox", "store_faults"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
