// End-to-end runs of the runtime's small games in tests/games/<name> (start-up
// order, frame steps, suspend and resume, exit, errors, loaders), one of them
// also from the archive the build made of its folder. See game_test_support.h
// for what expect.txt says.
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct GameCase {
    const char* name;
    bool fromArchive;  // run the archive the build made of the folder
};

void PrintTo(const GameCase& c, std::ostream* os)
{
    *os << c.name << (c.fromArchive ? " (archive)" : "");
}

class GameTest : public ::testing::TestWithParam<GameCase> {};

TEST_P(GameTest, PrintsWhatItExpects)
{
    GameTestSupport::GameRunOptions options;
    options.fromArchive = GetParam().fromArchive;
    GameTestSupport::RunGame(GetParam().name, options);
}

const GameCase kGames[] = {
    {"startup_order", false},  {"frame_steps_30", false}, {"frame_steps_60", false},
    {"frame_steps_59", false}, {"suspend_resume", false}, {"exit_event", false},
    {"listener_error", false}, {"exit_on_error", false},  {"loaders", false},
    {"require_paths", false},  {"archive_modules", false}, {"archive_modules", true},
    {"runtime_stage", false},  {"system_orientation", false}, {"listener_names", false},
};

INSTANTIATE_TEST_SUITE_P(RuntimeGames, GameTest, ::testing::ValuesIn(kGames),
                         [](const ::testing::TestParamInfo<GameCase>& info) {
                             return std::string(info.param.name) + (info.param.fromArchive ? "_archive" : "");
                         });

TEST(RuntimeRelaunch, ResidentMemoryStaysFlatOverTwoHundredRelaunches)
{
    GameTestSupport::GameRunOptions options;
    // The game measures its resident size: in sanitizer builds freed blocks
    // would wait in the quarantine and count as growth.
    options.env = {{"ASAN_OPTIONS", "detect_leaks=0:quarantine_size_mb=0"}};
    GameTestSupport::RunGame("runtime_relaunch_memory", options);
}

} // namespace
