// End-to-end runs of the composer games in tests/games/<name>: scenes logging
// their events, headless with a fixed clock step, so every frame is exact. See
// game_test_support.h for expect.txt.
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ComposerGame : public ::testing::TestWithParam<const char*> {};

TEST_P(ComposerGame, PrintsWhatItExpects)
{
    GameTestSupport::RunGame(GetParam());
}

const char* const kGames[] = {
    "composer_events", "composer_effects", "composer_manage", "composer_touch",
    "composer_faults", "composer_debug", "composer_scenefile", "composer_scene_drag", "composer_overlap",
};

INSTANTIATE_TEST_SUITE_P(ComposerGames, ComposerGame, ::testing::ValuesIn(kGames),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
