// playshell --version, and playshell installed by cmake --install into a
// prefix of its own: it finds its resources under the prefix and runs a
// widget game from there (a copy of the executable without them does not).
#include "game_test_support.h"

#include "Vex_FileUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The build tree's executable, which the version test runs. The install test runs copies under its
// own temporary directories instead.
const std::string kPlayshell = std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell";

TEST(Version, NamesPlayshellAndItsLibraries)
{
    std::string output;
    ASSERT_EQ(0, GameTestSupport::RunProgram({kPlayshell, "--version"}, "/", {}, output)) << output;
    const std::vector<std::string> patterns = {
        "playshell [0-9]+\\.[0-9]+\\.[0-9]+", "Lua 5\\.1\\.5 .*", "SDL2 2\\.[0-9]+\\.[0-9]+",
        "OpenAL Soft 1\\.[0-9]+\\.[0-9]+",   "Box2D 2\\.4\\.1",  "libcurl [0-9]+\\.[0-9]+\\.[0-9]+",
        "FFmpeg [0-9]+\\..*",
    };
    std::istringstream lines(output);
    std::string line;
    // Patterns and output lines are paired by position, so the order of the table matters.
    // regex_match must cover the whole line, which is why entries with free text after the version
    // end in ".*".
    for (const std::string& pattern : patterns) {
        ASSERT_TRUE(std::getline(lines, line)) << output;
        EXPECT_TRUE(std::regex_match(line, std::regex(pattern))) << line << " is not " << pattern;
    }
    // A line beyond the table fails too, so a library added to the version output needs its own
    // pattern.
    EXPECT_FALSE(std::getline(lines, line)) << output;
}

TEST(Install, TheInstalledExecutableFindsItsResourcesUnderItsPrefix)
{
    // mkdtemp replaces the X's in place, so this must be a writable array; afterwards it holds the
    // real directory name.
    char pattern[] = "/tmp/psinstall-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const std::string prefix = pattern;
    std::string output;
    ASSERT_EQ(0, GameTestSupport::RunProgram({CMAKE_COMMAND_PATH, "--install", PLAYSHELL_BINARY_DIR, "--prefix",
                                              prefix},
                                             "/", {}, output))
        << output;
    EXPECT_TRUE(Vex_FileExists((prefix + "/bin/playshell").c_str())) << output;
    EXPECT_TRUE(Vex_FileExists((prefix + "/share/playshell/widget_theme_ios7.png").c_str())) << output;

    const std::string game = prefix + "/game";
    ASSERT_TRUE(Vex_MakeDirectory(game.c_str()));
    // The stream is a temporary, closed at the end of this statement, so the script is fully
    // written before playshell runs.
    std::ofstream(game + "/main.lua")
        << "local widget = require('widget')\n"
           "local button = widget.newButton({ label = 'Go', x = 160, y = 240 })\n"
           "print('T: button ' .. math.floor(button.contentWidth) .. 'x' .. math.floor(button.contentHeight))\n";

    // A copy of the executable alone (outside the prefix) has no resources.
    char alonePattern[] = "/tmp/psalone-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(alonePattern));
    // The same bin/ layout as the prefix, but with no share/ beside it, so only the missing
    // resources set the two cases apart.
    const std::string alone = std::string(alonePattern) + "/bin";
    ASSERT_TRUE(Vex_MakeDirectory(alone.c_str()));
    ASSERT_EQ(0, std::system(("cp '" + prefix + "/bin/playshell' '" + alone + "/'").c_str()));

    struct Case {
        std::string executable;
        bool found;
    };
    for (const Case& c : {Case{prefix + "/bin/playshell", true}, Case{alone + "/playshell", false}}) {
        SCOPED_TRACE(c.executable);
        output.clear();
        const int status = GameTestSupport::RunProgram(
            {c.executable, "--headless", "--frames", "2", "--data", prefix + "/data", game}, game, {}, output);
        // Compares two truths: the installed copy must not print the message, and the lone copy
        // must print it. The exit status and the button line are checked just for the installed
        // copy.
        EXPECT_EQ(c.found, output.find("Failed to find image") == std::string::npos) << output;
        if (c.found) {
            EXPECT_EQ(0, status) << output;
            EXPECT_NE(std::string::npos, output.find("T: button ")) << output;
        }
    }
    // The game and its data directory lie under the prefix and go with it.
    Vex_DeleteDirectory(prefix.c_str());
    Vex_DeleteDirectory(alonePattern);
}

} // namespace
