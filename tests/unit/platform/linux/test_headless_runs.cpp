// Headless runs as a test script sees them: the exit status after script
// errors (1 when any error was left unhandled, the run going on to its end),
// the console's bytes (lines ended by newlines, each error once with its
// traceback, no terminal codes) and the warnings about config.lua's content
// table.
#include "game_test_support.h"

#include "Vex_FileUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Taken from the build tree, so playshell has to be built before these tests can run.
const std::string kPlayshell = std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell";

// Counts matches that do not overlap: "aa" occurs once in "aaa". The searched text must not be
// empty, since the position would then stop advancing and the loop would not end.
size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) {
        ++n;
    }
    return n;
}

// A game folder of its own under /tmp, removed with the object.
class TempGame {
public:
    // An empty config means that no config.lua is written at all, which is a different case from
    // an empty file.
    TempGame(const std::string& config, const std::string& main)
    {
        char pattern[] = "/tmp/psruns-XXXXXX";
        fRoot = mkdtemp(pattern) ? pattern : "";
        // The game gets a subfolder so that the data folder that Run names, fRoot/data, lies
        // beside it and not among the game's files. Both go when the root is deleted.
        fDir = fRoot + "/game";
        Vex_MakeDirectory(fDir.c_str());
        if (!config.empty()) {
            std::ofstream(fDir + "/config.lua") << config;
        }
        // The temporary stream is closed at the end of this statement, so the script is complete
        // on disk before Run starts playshell.
        std::ofstream(fDir + "/main.lua") << main;
    }
    ~TempGame() { Vex_DeleteDirectory(fRoot.c_str()); }

    const std::string& Dir() const { return fDir; }

    // Runs playshell headless with a fixed step for frames frames (after the
    // command prefix, with options added); env is added to the environment.
    int Run(int frames, std::string& output, const GameTestSupport::Environment& env = {},
            const std::vector<std::string>& prefix = {}, const std::vector<std::string>& options = {}) const
    {
        // The order matters: the prefix is a command that starts playshell, so it comes first, and
        // the game folder comes last, behind the options. With a prefix of env -u _ the line
        // reads: /usr/bin/env -u _ playshell --headless ... folder.
        std::vector<std::string> argv = prefix;
        const std::vector<std::string> args = {kPlayshell, "--headless", "--fixed-step", "--frames",
                                               std::to_string(frames), "--data", fRoot + "/data"};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.insert(argv.end(), options.begin(), options.end());
        argv.push_back(fDir);
        return GameTestSupport::RunProgram(argv, fDir, env, output);
    }

    // Reduces the console output to the lines the script printed itself, in their order, so that a
    // test can compare them as a whole without the error reports and warnings between them.
    std::vector<std::string> GameLines(const std::string& output) const
    {
        std::vector<std::string> lines;
        for (const std::string& line : GameTestSupport::Normalize(output, fDir)) {
            if (GameTestSupport::IsGameLine(line)) {
                lines.push_back(line);
            }
        }
        return lines;
    }

private:
    std::string fRoot;
    std::string fDir;
};

// The start of most main.lua scripts below. It ends in a newline so that a case can append its own
// code, and its listener is registered first, so "T: frame 1" is printed before an appended
// listener fails in that frame.
const char kFrames[] = "Runtime:addEventListener('enterFrame', function(e) print('T: frame ' .. e.frame) end)\n"
                       "Runtime:addEventListener('system', function(e) print('T: ' .. e.type) end)\n";

TEST(HeadlessRuns, ExitStatusIsOneAfterAnUnhandledScriptError)
{
    // An empty lines list means that the game's lines are not compared, not that there must be
    // none.
    struct Case {
        const char* what;
        std::string config;
        std::string main;
        int status;
        size_t errors;  // "ERROR:" reports
        std::vector<std::string> lines;
    };
    // Each case runs three frames, 0 to 2, so a listener that fails in each one gives 3 reports. A
    // handled error is still reported once, though the status stays 0. With exitOnError the run
    // stops inside frame 1: neither "T: frame 2" nor "T: applicationExit" follows.
    const std::vector<Case> cases = {
        {"a clean run", "", kFrames, 0, 0,
         {"T: applicationStart", "T: frame 0", "T: frame 1", "T: frame 2", "T: applicationExit"}},
        {"a syntax error in main.lua", "", std::string(kFrames) + "x = = 1\n", 1, 1, {}},
        {"a runtime error in main.lua: the frames go on", "", std::string(kFrames) + "error('at start')\n", 1, 1,
         {"T: applicationStart", "T: frame 0", "T: frame 1", "T: frame 2", "T: applicationExit"}},
        {"a listener that fails every frame: the frames go on", "",
         std::string(kFrames) + "Runtime:addEventListener('enterFrame', function() error('every frame') end)\n", 1,
         3, {"T: applicationStart", "T: frame 0", "T: frame 1", "T: frame 2", "T: applicationExit"}},
        {"a syntax error in config.lua: main.lua still runs", "application = {", std::string(kFrames), 1, 1,
         {"T: applicationStart", "T: frame 0", "T: frame 1", "T: frame 2", "T: applicationExit"}},
        {"an error in config.lua", "error('no config')", "print('T: main')\n", 1, 1, {"T: main"}},
        {"errors an unhandledError listener handles", "",
         "Runtime:addEventListener('unhandledError', function(e) print('T: handled ' .. e.errorMessage) "
         "return true end)\n"
         "Runtime:addEventListener('enterFrame', function(e) if e.frame == 1 then error('handled', 0) end end)\n",
         0, 1, {"T: handled handled"}},
        {"a listener that does not return true", "",
         "Runtime:addEventListener('unhandledError', function(e) print('T: seen') end)\n"
         "Runtime:addEventListener('enterFrame', function(e) if e.frame == 1 then error('seen', 0) end end)\n",
         1, 1, {"T: seen"}},
        // Both errors, and the note that the second is not offered again.
        {"an error inside the unhandledError listener", "",
         "Runtime:addEventListener('unhandledError', function(e) error('in the listener') end)\n"
         "Runtime:addEventListener('enterFrame', function(e) if e.frame == 1 then error('first') end end)\n",
         1, 3, {}},
        {"no alert wanted (showRuntimeErrors = false) is still a failure",
         "application = { showRuntimeErrors = false }",
         "Runtime:addEventListener('enterFrame', function(e) if e.frame == 1 then error('quiet') end end)\n", 1, 1,
         {}},
        {"exitOnError: the first error ends the run",
         "application = { content = { exitOnError = true } }",
         std::string(kFrames) + "Runtime:addEventListener('enterFrame', function(e) if e.frame == 1 then "
                                "error('fatal') end end)\n",
         1, 1, {"T: applicationStart", "T: frame 0", "T: frame 1"}},
    };
    // The closing "not handled" note is expected exactly once for a status of 1 and not at all for
    // 0. The exitOnError case is the exception: it ends with status 1 but without the note.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempGame game(c.config, c.main);
        std::string output;
        EXPECT_EQ(c.status, game.Run(3, output)) << output;
        // Counts the reports and not the failed status, so an error printed twice is caught even
        // when the exit status is right.
        EXPECT_EQ(c.errors, Count(output, "ERROR: ")) << output;
        if (!c.lines.empty()) {
            EXPECT_EQ(c.lines, game.GameLines(output)) << output;
        }
        // A failed run says why at its end.
        EXPECT_EQ(c.status == 1 && c.config.find("exitOnError") == std::string::npos ? 1u : 0u,
                  Count(output, "not handled: exit status 1"))
            << output;
    }
}

// The bytes of an error report, through the standard-output sink (started
// from a shell) and through the system log (standard error).
TEST(HeadlessRuns, EachErrorIsPrintedOnceAsLinesWithItsTraceback)
{
    TempGame game("",
                  "local function fail()\n"
                  "    error('boom')\n"
                  "end\n"
                  "Runtime:addEventListener('enterFrame', function(e) if e.frame == 1 then fail() end end)\n"
                  "print('T: multi\\nline')\n");
    // For the system log, lead holds just the end of what stands before the message, so the text
    // in front of "] " is not checked.
    struct Case {
        const char* what;
        GameTestSupport::Environment env;
        std::vector<std::string> prefix;
        std::string lead;  // what begins the report's first line
    };
    // The variable "_" decides which sink the run uses here. The env map can add variables but not
    // take one away, so the second case starts playshell through env -u _ to make sure that none
    // is inherited.
    const std::vector<Case> cases = {
        {"standard output", {{"_", "/bin/sh"}, {"useSystemLog", "0"}}, {}, "playshell: ERROR: Runtime error\n"},
        {"the system log", {{"useSystemLog", "0"}}, {"/usr/bin/env", "-u", "_"}, "] ERROR: Runtime error\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string output;
        EXPECT_EQ(1, game.Run(3, output, c.env, c.prefix)) << output;
        EXPECT_EQ(std::string::npos, output.find('\r')) << output;
        EXPECT_EQ(std::string::npos, output.find('\x1b')) << output;
        // The message may appear just once in the whole output, so neither the traceback nor a
        // second sink may repeat it.
        EXPECT_EQ(1u, Count(output, "boom")) << output;
        // The report is matched as one unbroken string, which fixes the order of its lines and
        // rules out other output between them. The raw output is searched, so the expected text
        // has to contain this run's own folder.
        const std::string report = c.lead + game.Dir() + "/main.lua:2: boom\nstack traceback:\n\t[C]: in function "
                                                           "'error'\n\t" +
                                   game.Dir() + "/main.lua:2: in function 'fail'\n";
        EXPECT_NE(std::string::npos, output.find(report)) << output;
        EXPECT_NE(std::string::npos, output.find("T: multi\nline\n")) << output;
    }
}

TEST(HeadlessRuns, ConfigMistakesGetOneWarningEachAndTheirFallback)
{
    // The warnings are the complete set that a run may print; an empty list demands a run without
    // warnings.
    struct Case {
        const char* what;
        std::string content;
        std::vector<std::string> warnings;
        std::vector<std::string> lines;
    };
    // Shows the settings that took effect, so that each case checks the fall-back value as well as
    // the text of the warning.
    const std::string probe = "print('T: fps ' .. display.fps .. ' scale ' .. display.contentScaleX .. ' ' .. "
                              "display.contentScaleY .. ' origin ' .. display.screenOriginX)\n";
    // The numbers follow from a 640 x 480 screen. Content of 320 x 480 that is stretched has 320 /
    // 640 = 0.5 units per pixel across and 1 down. Letterboxed it keeps scale 1 and leaves 320
    // units free, 160 on each side when centred, hence the origin of -160; with xAlign "left" it
    // is 0.
    const std::vector<Case> cases = {
        {"every key right", "width = 320, height = 480, scale = 'letterbox', fps = 60, xAlign = 'left', "
                            "yAlign = 'top', imageSuffix = { ['@2x'] = 2 }, shaderPrecision = 'highp', "
                            "graphicsCompatibility = 1, multisample = false, exitOnError = false, "
                            "audioPlayFrequency = 44100, maxSources = 16",
         {}, {"T: fps 60 scale 1 1 origin 0"}},
        {"an unknown scale name stretches", "width = 320, height = 480, scale = 'letterbx'",
         {"WARNING: config.lua: application.content.scale = \"letterbx\": accepted are \"letterbox\", \"zoomEven\", "
          "\"zoomStretch\" or \"adaptive\"; using \"zoomStretch\""},
         {"T: fps 30 scale 0.5 1 origin 0"}},
        {"an fps of 50 is 30", "width = 320, height = 480, scale = 'letterbox', fps = 50",
         {"WARNING: config.lua: application.content.fps = 50: accepted are 30 and 60; using 30"},
         {"T: fps 30 scale 1 1 origin -160"}},
        {"an fps read as 60 says so", "width = 320, height = 480, scale = 'letterbox', fps = '60'",
         {"WARNING: config.lua: application.content.fps = \"60\": accepted are 30 and 60; using 60"},
         {"T: fps 60 scale 1 1 origin -160"}},
        {"unknown keys and values of the wrong type",
         "width = 320, height = '480', scale = 'letterbox', colour = 'red', exitOnError = 'yes', xAlign = 'middle'",
         {"WARNING: config.lua: application.content.colour = \"red\": unknown key (accepted are width, height, "
          "scale, xAlign, yAlign, fps, imageSuffix, shaderPrecision, graphicsCompatibility, multisample, "
          "exitOnError, audioPlayFrequency and maxSources); ignored",
          "WARNING: config.lua: application.content.exitOnError = \"yes\": accepted are true and false; any value "
          "other than false and nil counts as true",
          "WARNING: config.lua: application.content.height = \"480\": a number of content units greater than 0 is "
          "accepted; read as 480",
          "WARNING: config.lua: application.content.xAlign = \"middle\": accepted are \"left\", \"center\" or "
          "\"right\"; using \"center\""},
         {"T: fps 30 scale 1 1 origin -160"}},
        {"a width that is no number leaves no content size", "width = 'wide', height = 480",
         {"WARNING: config.lua: application.content.width = \"wide\": a number of content units greater than 0 is "
          "accepted; without both width and height the content is the screen's size"},
         {"T: fps 30 scale 1 1 origin 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The case's text is placed inside the content table, so it has to be a list of Lua fields
        // and not a whole config.
        TempGame game("application = { content = { " + c.content + " } }\n", probe);
        std::string output;
        // A wide screen: letterbox bars left and right, a stretch otherwise.
        const int status = game.Run(1, output, {}, {}, {"--size", "640x480"});
        // Mistakes in the configuration are warnings and not script errors, so the run still has
        // to end with 0.
        EXPECT_EQ(0, status) << output;
        std::vector<std::string> warnings;
        for (const std::string& line : GameTestSupport::Normalize(output, game.Dir())) {
            // Takes just the lines that begin with the word; one that mentions it further on is
            // not collected.
            if (line.compare(0, 8, "WARNING:") == 0) {
                warnings.push_back(line);
            }
        }
        // A copy, because the cases are const and the sort works in place. Both lists are sorted
        // so that the order in which the warnings are printed does not matter.
        std::vector<std::string> expected = c.warnings;
        std::sort(expected.begin(), expected.end());
        std::sort(warnings.begin(), warnings.end());
        // Compares whole lists, so a missing, an additional or a repeated warning fails the case.
        EXPECT_EQ(expected, warnings) << output;
        EXPECT_EQ(c.lines, game.GameLines(output)) << output;
    }
}

} // namespace
