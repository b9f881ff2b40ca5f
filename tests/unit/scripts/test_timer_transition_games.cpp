// End-to-end runs of the timer, easing and transition games in
// tests/games/<name>: headless with a fixed clock step, so every frame time and
// every value a game prints is exact. See game_test_support.h for expect.txt.
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TimerTransitionGame : public ::testing::TestWithParam<const char*> {};

TEST_P(TimerTransitionGame, PrintsWhatItExpects)
{
    GameTestSupport::RunGame(GetParam());
}

const char* const kGames[] = {
    "timer_schedule", "timer_control", "timer_fault_delays", "timer_fault_error", "timer_fault_pending",
    "timer_fault_own_pause", "timer_fault_cancel_paused", "timer_cancel_release", "easing_values",
    "transition_tween", "transition_control", "transition_suspend", "transition_sequence", "transition_errors",
};

INSTANTIATE_TEST_SUITE_P(TimerTransitionGames, TimerTransitionGame, ::testing::ValuesIn(kGames),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
