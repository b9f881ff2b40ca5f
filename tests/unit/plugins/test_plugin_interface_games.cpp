// End-to-end runs of the plug-in interface games (tests/games/plugin_*,
// class_system) in the playshell executable, headless with a fixed clock step.
// Each game is copied into a temporary folder next to the test plug-in module
// tavrintest.so, which Lua's C loader finds beside main.lua and which reaches
// the engine only through the executable's exported functions. expect.txt is
// as for the runtime games (game_test_support.h).
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PluginGameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PluginGameTest, PrintsWhatItExpects)
{
    GameTestSupport::GameRunOptions options;
    options.copyTemplate = "/tmp/psplugin-XXXXXX";
    options.companions = {{std::string(PLAYSHELL_BINARY_DIR) + "/plugins/shared/tavrintest.so", "tavrintest.so"}};
    options.dataPrefix = "plugin-";
    GameTestSupport::RunGame(GetParam(), options);
}

INSTANTIATE_TEST_SUITE_P(PluginInterfaceGames, PluginGameTest,
                         ::testing::Values("plugin_interface", "plugin_notifier", "class_system", "plugin_view"));

} // namespace
