// End-to-end runs of the widget games in tests/games/widget_*: widgets driven
// by the touch and mouse lines of an events file, headless with a fixed clock
// step, printing what they report. See game_test_support.h for expect.txt.
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class WidgetGame : public ::testing::TestWithParam<const char*> {};

TEST_P(WidgetGame, PrintsWhatItExpects)
{
    GameTestSupport::RunGame(GetParam());
}

const char* const kGames[] = {
    "widget_button", "widget_scrollview", "widget_scrollview_bar", "widget_controls", "widget_lists",
    "widget_choices", "widget_themes", "widget_layout", "widget_layout_v1", "widget_table_sticky",
    "widget_picker_columns", "widget_switch_pixels",
};

INSTANTIATE_TEST_SUITE_P(WidgetGames, WidgetGame, ::testing::ValuesIn(kGames),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
