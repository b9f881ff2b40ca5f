// Image, texture and sprite games run end to end by the playshell executable
// (headless, fixed 16 ms clock): tests/games/images_* and sprites_*. Each
// game's expect.txt says what it must print ("@args", "!text", "T:" lines
// exactly, other lines in order); see game_test_support.h.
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

class ImageGameTest : public ::testing::TestWithParam<GameCase> {};

TEST_P(ImageGameTest, PrintsWhatItExpects)
{
    GameTestSupport::GameRunOptions options;
    options.fromArchive = GetParam().fromArchive;
    GameTestSupport::RunGame(GetParam().name, options);
}

const GameCase kGames[] = {
    {"images_basic", false},
    {"images_batching", false},
    {"images_cache_kinds", false},
    {"images_plain_quads", false},
    {"images_shared_fills", false},
    {"images_texel_exact", false},
    {"sprites_phases", false},
    {"sprites_timing", false},
    {"sprites_trimmed_bounds", false},
};

INSTANTIATE_TEST_SUITE_P(ImageGames, ImageGameTest, ::testing::ValuesIn(kGames),
                         [](const ::testing::TestParamInfo<GameCase>& info) { return std::string(info.param.name); });

} // namespace
