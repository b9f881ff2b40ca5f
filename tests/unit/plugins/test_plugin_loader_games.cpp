// The plug-in loader end to end (tests/games/plugin_loader): the test
// framework binary frameworktest.so copied into the game's Frameworks folder
// under several framework names, the game's own main.lua standing in for a
// binary that does not load, and the provider stubs built into playshell.
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PluginLoaderGame, FindsFrameworksAndBuiltInPluginsAndReportsWhatItMisses)
{
    const std::string binary = std::string(PLAYSHELL_BINARY_DIR) + "/tests/games/plugin_loader/frameworktest.so";
    const std::string notCode = std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/plugin_loader/main.lua";
    auto framework = [](const std::string& name) {
        return "Frameworks/Tavrin_" + name + ".framework/Tavrin_" + name;
    };
    GameTestSupport::GameRunOptions options;
    options.copyTemplate = "/tmp/psloader-XXXXXX";
    options.companions = {{binary, framework("foo_bar")},
                          {binary, framework("foo_lib")},
                          {binary, framework("foo_refuse")},
                          {binary, framework("foo_none")},
                          {notCode, framework("foo_broken")}};
    options.dataPrefix = "plugin-";
    GameTestSupport::RunGame("plugin_loader", options);
}

} // namespace
