// The plug-in loader end to end (tests/games/plugin_loader): the test
// framework binary frameworktest.so copied into the game's Frameworks folder
// under several framework names, the game's own main.lua standing in for a
// binary that does not load, a binary that needs a symbol nothing defines,
// the framework binary marked for another machine, and the provider stubs
// built into playshell; the same binary as an application delegate.
#include "game_test_support.h"

#include "Vex_FileUtils.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

TEST(PluginLoaderGame, FindsFrameworksAndBuiltInPluginsAndReportsWhatItMisses)
{
    const std::string binary = std::string(PLAYSHELL_BINARY_DIR) + "/tests/games/plugin_loader/frameworktest.so";
    const std::string notCode = std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/plugin_loader/main.lua";
    auto framework = [](const std::string& name) {
        return "Frameworks/Tavrin_" + name + ".framework/Tavrin_" + name;
    };
    const std::string unresolved =
        std::string(PLAYSHELL_BINARY_DIR) + "/tests/games/plugin_loader/unresolvedtest.so";
    // The same ELF file marked as 32-bit (its class byte), as for another machine.
    const std::string foreign = std::string(PLAYSHELL_BINARY_DIR) + "/tests/games/plugin_loader/foreign.so";
    {
        std::ifstream in(binary, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_GT(bytes.size(), 64u);
        bytes[4] = 1;
        std::ofstream(foreign, std::ios::binary) << bytes;
    }
    GameTestSupport::GameRunOptions options;
    options.copyTemplate = "/tmp/psloader-XXXXXX";
    options.companions = {{binary, framework("foo_bar")},
                          {binary, framework("foo_lib")},
                          {binary, framework("foo_refuse")},
                          {binary, framework("foo_none")},
                          {notCode, framework("foo_broken")},
                          {unresolved, framework("foo_unresolved")},
                          {foreign, framework("foo_foreign")}};
    options.dataPrefix = "plugin-";
    GameTestSupport::RunGame("plugin_loader", options);
}

// require("foo.broken") also tries "foo_broken": the framework that does not
// load is reported once, with the loader's reason.
TEST(PluginLoaderGame, ReportsAFrameworkThatDoesNotLoadOnce)
{
    const std::string game = std::string(PLAYSHELL_BINARY_DIR) + "/tests/plugin-loader-once";
    Vex_DeleteDirectory(game.c_str());
    ASSERT_TRUE(Vex_MakeDirectory((game + "/Frameworks/Tavrin_foo_broken.framework").c_str()));
    std::ofstream(game + "/Frameworks/Tavrin_foo_broken.framework/Tavrin_foo_broken") << "not code\n";
    std::ofstream(game + "/main.lua") << "print('T: ' .. tostring(pcall(require, 'foo.broken')))\n";
    std::string output;
    const int status = GameTestSupport::RunProgram(
        {std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell", "--headless", "--frames", "1", "--data",
         game + "/data", game},
        game, {}, output);
    EXPECT_EQ(0, status) << output;
    int warnings = 0;
    for (const std::string& line : GameTestSupport::Normalize(output, game)) {
        warnings += line.find("WARNING: Could not load code in framework") == 0 ? 1 : 0;
    }
    EXPECT_EQ(1, warnings) << output;
    EXPECT_NE(std::string::npos, output.find("Tavrin_foo_broken: file too short")) << output;
    Vex_DeleteDirectory(game.c_str());
}

// A plug-in delegate named with a dot, found in its underscored framework,
// hears the game's life: launch, main chunk, background and foreground, a
// memory warning, orientations (one it leaves out is ignored), a URL, the end.
TEST(PluginDelegatesGame, HearsEveryMessageOfTheGamesLife)
{
    const std::string binary = std::string(PLAYSHELL_BINARY_DIR) + "/tests/games/plugin_loader/frameworktest.so";
    GameTestSupport::GameRunOptions options;
    options.copyTemplate = "/tmp/psdelegates-XXXXXX";
    options.companions = {{binary, "Frameworks/Tavrin_test_del.framework/Tavrin_test_del"}};
    options.dataPrefix = "plugin-";
    GameTestSupport::RunGame("plugin_delegates", options);
}

} // namespace
