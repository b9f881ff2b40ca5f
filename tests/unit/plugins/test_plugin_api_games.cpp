// The plug-in interface games (tests/games/plugin_*) whose plug-in is part of
// the program: plugapitest.so, linked against nothing, is preloaded into
// playshell, so require("plugapi") finds luaopen_plugapi by the symbol search
// and the plug-in reaches the engine only through the executable's exports.
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

class PluginApiGameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PluginApiGameTest, PrintsWhatItExpects)
{
    GameTestSupport::GameRunOptions options;
    options.copyTemplate = "/tmp/psplugapi-XXXXXX";
    options.dataPrefix = "plugin-";
    // The sanitizer build's runtime would insist on coming first.
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.env = {{"LD_PRELOAD", std::string(PLAYSHELL_BINARY_DIR) + "/tests/games/plugin_api/plugapitest.so"},
                   {"ASAN_OPTIONS", std::string(asan ? asan : "") + (asan && *asan ? ":" : "") +
                                        "verify_asan_link_order=0"}};
    GameTestSupport::RunGame(GetParam(), options);
}

INSTANTIATE_TEST_SUITE_P(PluginApiGames, PluginApiGameTest,
                         ::testing::Values("plugin_textures", "plugin_memory", "plugin_values", "plugin_threads"));

} // namespace
