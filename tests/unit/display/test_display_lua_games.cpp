// End-to-end runs of the display games (tests/games/display_*): the display
// library, the property tables of groups and stages, content scaling and
// touch dispatch, driven from Lua in the playshell executable, headless with
// a fixed clock step. Each game is copied into a temporary folder next to
// the test module displaytest.so (a hit-testable box that draws nothing),
// which Lua's C loader finds beside main.lua. expect.txt is as for the
// runtime games (game_test_support.h).
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class DisplayGameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(DisplayGameTest, PrintsWhatItExpects)
{
    GameTestSupport::GameRunOptions options;
    options.copyTemplate = "/tmp/psdisplay-XXXXXX";
    options.companions = {
        {std::string(PLAYSHELL_BINARY_DIR) + "/tests/games/display_leaf/displaytest.so", "displaytest.so"}};
    GameTestSupport::RunGame(GetParam(), options);
}

INSTANTIATE_TEST_SUITE_P(DisplayLuaGames, DisplayGameTest,
                         ::testing::Values("display_scaling_letterbox", "display_scaling_letterbox_edges",
                                           "display_scaling_zoomeven", "display_scaling_stretch",
                                           "display_scaling_adaptive", "display_groups",
                                           "display_defaults", "display_bounds", "display_hit_order",
                                           "display_hit_alpha", "display_focus", "display_remove_in_touch",
                                           "display_input", "display_color_sample", "display_snapshots",
                                           "display_capture", "display_last_change", "display_move_changes",
                                           "display_frames_churn", "display_move_touch"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
