// End-to-end runs of the small games in tests/games/<name>: the playshell
// executable runs a game headless with a fixed clock step, and the game's
// expect.txt says what it must print.
//
// expect.txt: "# ..." comments; "@args ..." extra arguments (paths relative to
// the game folder); "@realtime" frames follow the real clock (no --fixed-step:
// for games that wait for sound to play); "@status N" the exit status (default 0); "@env NAME=VALUE"
// an environment variable for the program ("{game}" stands for the game
// folder); "@font NAME" a font file NAME written into the game folder (see
// GameRunOptions::fontFile); "@runs N" how many times the program runs with
// the same data directory (a restart); "@run K" starts the expectations of run
// K (the lines before it belong to run 1); "@peak-memory MB" each run's peak
// resident memory (the child's rusage) must stay below MB megabytes (not
// checked under the address sanitizer); "!text" text no output line of that
// run may contain; "@pixel X Y R G B [what]" the run writes a screenshot, whose
// pixel (X, Y) must be that colour (each sample within 3); "@png FILE X Y R G
// B A [what]" the same for a PNG file the run wrote (FILE relative to the data
// directory, alpha checked too); "@area X0 Y0 X1 Y1 R,G,B [R,G,B ...] [what]"
// every pixel of the screenshot's box from (X0, Y0) to (X1, Y1) inclusive is
// one of those colours (within 3), and each of them is seen; "@each NAME V1 V2 ..." runs everything once
// for each value of the environment variable NAME, which "{each}" in "@args"
// also stands for (one fixture at several settings); "@shared FILE" copies tests/games/shared/
// FILE beside main.lua (fixtures that several games use: the game runs from a
// temporary copy); any other line must appear in that run's output, in this
// order. Output lines starting with "T:" (printed by the game) must be exactly
// the run's expected "T:" lines.
#pragma once

#include <sys/types.h>

#include <array>
#include <functional>
#include <istream>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace GameTestSupport {

using Environment = std::vector<std::pair<std::string, std::string>>;

// The canonical path, or path itself when it cannot be resolved.
std::string RealPath(const std::string& path);

// s without leading and trailing blanks and tabs.
std::string Trim(const std::string& s);

// text with every from made to.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to);

// Starts argv in directory cwd with no display (DISPLAY, WAYLAND_DISPLAY and
// GTK_THEME removed) and the extra environment variables env, its standard
// output and error merged into a pipe whose reading end goes to output; returns
// the process id, or -1 (nothing started).
pid_t StartProgram(const std::vector<std::string>& argv, const std::string& cwd, const Environment& env, int& output);

// Runs argv in directory cwd with no display (DISPLAY, WAYLAND_DISPLAY and
// GTK_THEME removed) and the extra environment variables env; returns the exit
// status (-1 when it did not exit) and the merged standard output and error;
// peakKilobytes (when not null) gets its peak resident memory.
int RunProgram(const std::vector<std::string>& argv, const std::string& cwd, const Environment& env,
               std::string& output, long* peakKilobytes = nullptr);

// One line per message line (split at '\n' and '\r'): without the sink's
// "playshell[pid] " or "playshell: " prefix, without the game folder in paths,
// trimmed, empty ones dropped.
std::vector<std::string> Normalize(const std::string& output, const std::string& gameDir);

// True for a line the game printed for the test ("T:...").
bool IsGameLine(const std::string& line);

// A pixel of a run's screenshot.
struct PixelExpectation {
    std::string file;  // a PNG in the data directory; empty: the screenshot
    int x = 0;
    int y = 0;
    int rgba[4] = {0, 0, 0, 255};
    std::string what;
};

// "@area": the screenshot's pixels in a box are only of the given colours.
struct AreaExpectation {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::vector<std::array<int, 3>> colours;
    std::string what;
};

// What one run must print and must not, and what it must show.
struct RunExpectation {
    std::vector<std::string> expected;
    std::vector<std::string> forbidden;
    std::vector<PixelExpectation> pixels;
    std::vector<AreaExpectation> areas;
};

// The contents of an expect.txt.
struct GameExpectation {
    std::vector<std::string> args;
    Environment env;                 // values as written, "{game}" not replaced
    std::vector<std::string> fonts;  // "@font" names, relative to the game folder
    std::vector<std::string> shared; // "@shared" file names in tests/games/shared
    std::string eachName;            // "@each": the variable and its values
    std::vector<std::string> eachValues;
    int status = 0;
    long peakMegabytes = 0;  // "@peak-memory": 0 when not checked
    int runs = 1;
    bool realTime = false;
    std::map<int, RunExpectation> byRun;

    // The expectations of run (1-based); none for a run expect.txt does not name.
    const RunExpectation& ForRun(int run) const;
};

// Reads expect.txt from in; false with the offending line in error when a
// directive is malformed.
bool ParseExpectation(std::istream& in, GameExpectation& out, std::string& error);

// Checks one run's exit status and normalised output lines against what was
// expected, as gtest failures: the status, the "T:" lines exactly, the other
// expected lines in order, and no forbidden text.
void CheckRun(const std::vector<std::string>& lines, int status, int expectedStatus, const RunExpectation& expected);

// Checks the pixels of the PNG at path, as gtest failures (alpha only when the
// file has it).
void CheckPixels(const std::string& path, const std::vector<PixelExpectation>& pixels);

// How a suite runs its games.
struct GameRunOptions {
    // Run the archive the build made of the folder (PLAYSHELL_BINARY_DIR/tests/
    // games/<name>) instead of the folder itself; its data directory gets the
    // suffix "-archive".
    bool fromArchive = false;
    // When not empty, a mkdtemp template ("/tmp/psname-XXXXXX"): the game is
    // copied into <temporary folder>/<name>, run from there, and the folder is
    // removed afterwards.
    std::string copyTemplate;
    // Files put beside main.lua in the copy: the path of a file that must
    // exist, and its path in the game folder (sub-folders are made).
    std::vector<std::pair<std::string, std::string>> companions;
    // Put before the game's name in its data directory's name.
    std::string dataPrefix;
    // The contents of each "@font" file (a game with "@font" fails without it).
    std::function<std::string()> fontFile;
    // Environment variables given to every run (before expect.txt's "@env").
    Environment env;
};

// Runs tests/games/<name> as expect.txt says, every run, and reports what does
// not match as gtest failures. Call it from the body of a test.
void RunGame(const std::string& name, const GameRunOptions& options = GameRunOptions());

} // namespace GameTestSupport
