// End-to-end runs of the text games (tests/games/text_*): text objects, fonts
// and font metrics driven from Lua in the playshell executable, headless
// with a fixed clock step. Each game is copied into a temporary folder.
//
// expect.txt: "# ..." comments; "@args ..." extra arguments; "@font NAME" a
// font file NAME written into the game folder (DejaVu Sans Mono renamed to
// the family "VexTst Sans Mono", PostScript name "VexTstSansMono", a font
// no machine has installed); "@status N" the exit status (default 0);
// "!text" text no output line may contain; any other line must appear in the
// output, in this order; the game's "T:" lines must be exactly the expected
// "T:" lines.
#include "Vex_FileUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Strips spaces and tabs from both ends, for lines of expect.txt as well as program output; a
// blank line becomes empty, which callers use to skip it.
std::string Trim(const std::string& s)
{
    const size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return std::string();
    }
    const size_t end = s.find_last_not_of(" \t");
    return s.substr(begin, end - begin + 1);
}

// Runs argv in directory cwd, appends its merged standard output and error to output, and returns
// its exit status, or -1 when it did not exit normally. argv[0] must be a path, since execv does
// not search PATH.
int RunProgram(const std::vector<std::string>& argv, const std::string& cwd, std::string& output)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[1]);
        // The directory is changed in the child, so the test process keeps its own. Exit status
        // 126 marks a failure here, 127 one of execv.
        if (chdir(cwd.c_str()) != 0) {
            _exit(126);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        // The program inherits the test's environment, so the display variables are removed to
        // keep it from finding a desktop session.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execv(args[0], args.data());
        _exit(127);
    }
    // While the parent holds a write end open, the read loop below cannot see end of file.
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    // Reading to the end comes before waitpid, because a child blocked on a full pipe would not
    // exit.
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, (size_t)n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Output lines without the console's "playshell[pid] " or "playshell: "
// prefix and without the game folder in paths, trimmed, empty ones dropped.
std::vector<std::string> OutputLines(const std::string& output, const std::string& gameDir)
{
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string text; std::getline(in, text, '\n');) {
        // Splits a line further at carriage returns: "a\rb" gives part "a" and leaves "b" for the
        // next pass. Without a carriage return, substr takes the whole line and text becomes
        // empty, which ends the loop.
        for (std::string part; !text.empty();) {
            const size_t cr = text.find('\r');
            part = text.substr(0, cr);
            text = cr == std::string::npos ? std::string() : text.substr(cr + 1);
            if (part.compare(0, 9, "playshell") == 0) {
                size_t at = 9;
                if (at < part.size() && part[at] == '[') {
                    const size_t close = part.find(']', at);
                    // Without a closing bracket just the word "playshell" is removed and the rest
                    // of the line is kept.
                    at = close == std::string::npos ? at : close + 1;
                } else if (at < part.size() && part[at] == ':') {
                    ++at;
                }
                if (at < part.size() && part[at] == ' ') {
                    ++at;
                }
                part.erase(0, at);
            }
            const std::string prefix = gameDir + "/";
            for (size_t p = part.find(prefix); p != std::string::npos; p = part.find(prefix, p)) {
                part.erase(p, prefix.size());
            }
            part = Trim(part);
            if (!part.empty()) {
                lines.push_back(part);
            }
        }
    }
    return lines;
}

// Replaces in place and goes on after the inserted text, so a replacement that contains from is
// not replaced again. from must not be empty, as an empty string is found at every position.
void ReplaceAll(std::string& data, const std::string& from, const std::string& to)
{
    for (size_t at = data.find(from); at != std::string::npos; at = data.find(from, at + to.size())) {
        data.replace(at, from.size(), to);
    }
}

// DejaVu Sans Mono with every "DejaVu" in its names made "VexTst".
std::string RenamedMonoFont()
{
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Both names have six letters, so the data keeps its size and the table offsets inside the
    // font file still point to the right places.
    ReplaceAll(data, "DejaVu", "VexTst");
    // Font names may also be stored as UTF-16 with the high byte first, hence a zero before each
    // letter. The length 12 is given because the constructor would otherwise stop at the first
    // zero.
    ReplaceAll(data, std::string("\0D\0e\0j\0a\0V\0u", 12), std::string("\0V\0e\0x\0T\0s\0t", 12));
    return data;
}

class TextGameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TextGameTest, PrintsWhatItExpects)
{
    const std::string name = GetParam();
    const std::string sourceDir = std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/" + name;

    // A writable array, because the call gets it as a template and the code below uses it as the
    // name of the new folder.
    char folder[] = "/tmp/pstext-XXXXXX";
    ASSERT_NE(nullptr, Vex_MakeTempDirectory(folder));
    // A failed ASSERT returns from the test at once, so the folder is deleted by a destructor and
    // not by a last statement.
    struct Remove {
        std::string path;
        ~Remove() { Vex_DeleteDirectory(path.c_str()); }
    } remove{folder};
    const std::string gameDir = std::string(folder) + "/" + name;
    ASSERT_TRUE(Vex_MakeDirectory(gameDir.c_str()));
    // The run uses a copy so that a font file can be added without touching the source tree.
    for (const std::string& path : Vex_ListDirectory(sourceDir.c_str())) {
        // Keeps the part after the last slash; with no slash, npos + 1 wraps to 0 and the whole
        // string is kept.
        const std::string file = path.substr(path.find_last_of('/') + 1);
        ASSERT_TRUE(Vex_CopyFile(path.c_str(), (gameDir + "/" + file).c_str())) << path;
    }

    std::ifstream in(sourceDir + "/expect.txt");
    ASSERT_TRUE(in.good()) << "no expect.txt in " << sourceDir;
    std::vector<std::string> args, expected, forbidden;
    int expectedStatus = 0;
    for (std::string raw; std::getline(in, raw);) {
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line.compare(0, 6, "@args ") == 0) {
            std::istringstream words(line.substr(6));
            for (std::string w; words >> w;) {
                args.push_back(w);
            }
        } else if (line.compare(0, 6, "@font ") == 0) {
            const std::string data = RenamedMonoFont();
            // An absent system font gives empty data; this stops the test here with a clear cause
            // instead of writing a useless file.
            ASSERT_GT(data.size(), 1000u);
            const std::string path = gameDir + "/" + Trim(line.substr(6));
            ASSERT_TRUE(Vex_WriteFile(path.c_str(), data.data(), data.size())) << path;
        } else if (line.compare(0, 8, "@status ") == 0) {
            expectedStatus = std::atoi(line.c_str() + 8);
        } else if (line[0] == '!') {
            forbidden.push_back(line.substr(1));
        } else {
            expected.push_back(line);
        }
    }

    const std::string dataDir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/games-data/" + name;
    // The data folder lies in the build tree and outlives the temporary game folder, so what an
    // earlier run left there is cleared first.
    Vex_DeleteDirectory(dataDir.c_str());
    std::vector<std::string> argv = {std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell", "--headless",
                                     "--fixed-step", "--data", dataDir};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(gameDir);

    std::string output;
    const int status = RunProgram(argv, gameDir, output);
    const std::vector<std::string> lines = OutputLines(output, gameDir);
    // The cleaned output is attached to each failure message, so a failed run can be read without
    // repeating it.
    std::string shown;
    for (const std::string& l : lines) {
        shown += "  | " + l + "\n";
    }
    EXPECT_EQ(expectedStatus, status) << shown;

    // Comparing the full lists catches surplus "T:" lines, which the ordered search below lets
    // pass.
    std::vector<std::string> gameLines, expectedGameLines;
    for (const std::string& l : lines) {
        if (l.compare(0, 2, "T:") == 0) {
            gameLines.push_back(l);
        }
    }
    for (const std::string& l : expected) {
        if (l.compare(0, 2, "T:") == 0) {
            expectedGameLines.push_back(l);
        }
    }
    EXPECT_EQ(expectedGameLines, gameLines) << shown;

    // Each expected line is looked for after the previous match. For output A, B and expected B,
    // A, B is found at 1, at becomes 2, and A is reported although it was printed earlier.
    size_t at = 0;
    for (const std::string& e : expected) {
        while (at < lines.size() && lines[at] != e) {
            ++at;
        }
        EXPECT_LT(at, lines.size()) << "missing, or out of order: " << e << "\n" << shown;
        if (at == lines.size()) {
            break;
        }
        ++at;
    }
    // Checked even after a missing line, since EXPECT does not end the test; the text may stand
    // anywhere in a line.
    for (const std::string& f : forbidden) {
        for (const std::string& l : lines) {
            EXPECT_EQ(std::string::npos, l.find(f)) << "unexpected: " << l << "\n" << shown;
        }
    }
}

// Each value names a folder in tests/games and, through the lambda, its test, so it must be unique
// and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(TextLuaGames, TextGameTest,
                         ::testing::Values("text_constructors", "text_properties", "text_embossed", "text_fonts",
                                           "text_scaled", "text_compat"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
