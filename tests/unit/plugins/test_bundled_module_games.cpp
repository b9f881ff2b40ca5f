// The Lua modules bundled with the engine, end to end in playshell: a game per
// module (tests/games/modules_*), and the test scripts that ship with the
// LPeg and LuaFileSystem sources, run inside the engine.
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class BundledModuleGameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BundledModuleGameTest, PrintsWhatItExpects)
{
    GameTestSupport::GameRunOptions options;
    options.dataPrefix = "modules-";
    GameTestSupport::RunGame(GetParam(), options);
}

INSTANTIATE_TEST_SUITE_P(BundledModules, BundledModuleGameTest,
                         ::testing::Values("modules_lfs", "modules_lpeg", "modules_sqlite", "modules_utf8"));

TEST(BundledModuleSourceTests, PassInsideTheEngine)
{
    const std::string deps = std::string(PLAYSHELL_BINARY_DIR) + "/deps/";
    GameTestSupport::GameRunOptions options;
    options.copyTemplate = "/tmp/psdebtests-XXXXXX";
    options.companions = {{deps + "lua-lpeg/test.lua", "lpeg_test.lua"},
                          {deps + "lua-filesystem/tests/test.lua", "lfs_test.lua"}};
    options.dataPrefix = "modules-";
    GameTestSupport::RunGame("modules_debian_tests", options);
}

} // namespace
