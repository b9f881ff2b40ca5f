// Image, texture and sprite games run end to end by the playshell executable
// (headless, fixed 16 ms clock): tests/games/images_* and sprites_*. Each
// game's expect.txt says what it must print ("@args", "!text", "T:" lines
// exactly, other lines in order).
#include "Vex_FileUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// One game to run; name is both its folder under tests/games and the name of its test.
struct GameCase {
    const char* name;
    bool fromArchive;  // run the archive the build made of the folder
};

// Falls back to the path as given when it cannot be resolved, so a missing folder shows up later
// as a failed check in the test.
std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Strips spaces and tabs from both ends; a string of nothing else becomes empty.
std::string Trim(const std::string& s)
{
    const size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return std::string();
    }
    const size_t end = s.find_last_not_of(" \t");
    return s.substr(begin, end - begin + 1);
}

// Runs argv in directory cwd; returns the exit status (-1 when it did not exit)
// and the merged standard output and error.
int RunProgram(const std::vector<std::string>& argv, const std::string& cwd, std::string& output)
{
    int fds[2];
    if (pipe(fds) != 0) {
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        // Both streams go into the one pipe, so output holds them in the order they were written.
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[1]);
        if (chdir(cwd.c_str()) != 0) {
            _exit(126);
        }
        // execv needs a null-terminated array of non-const pointers. They borrow the strings in
        // argv, which stay alive until the new program replaces this one.
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        execv(args[0], args.data());
        // Reached when execv fails. _exit leaves the child without running the exit handlers or
        // flushing the stdio buffers it inherited from the test process.
        _exit(127);
    }
    // The parent must drop its own write end, or read would never report end of file after the
    // child exits.
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    // Drain the pipe before waiting: a child that fills it blocks until someone reads, and waitpid
    // would then never return.
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, (size_t)n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One line per message line: without the sink's "playshell[pid] " or
// "playshell: " prefix, without the game folder in paths, trimmed.
std::vector<std::string> Normalize(const std::string& output, const std::string& gameDir)
{
    std::vector<std::string> lines;
    std::string line;
    auto flush = [&]() {
        std::string text = line;
        line.clear();
        // For "playshell[42] T:ok", at starts at 9, moves to 13 past the bracket and to 14 past
        // the space, leaving "T:ok".
        if (text.compare(0, 9, "playshell") == 0) {
            size_t at = 9;
            if (at < text.size() && text[at] == '[') {
                const size_t close = text.find(']', at);
                if (close != std::string::npos) {
                    at = close + 1;
                }
            } else if (at < text.size() && text[at] == ':') {
                ++at;
            }
            if (at < text.size() && text[at] == ' ') {
                ++at;
            }
            text.erase(0, at);
        }
        const std::string prefix = gameDir + "/";
        // The search resumes at p itself, because erasing moves the following text to that
        // position.
        for (size_t p = text.find(prefix); p != std::string::npos; p = text.find(prefix, p)) {
            text.erase(p, prefix.size());
        }
        text = Trim(text);
        if (!text.empty()) {
            lines.push_back(text);
        }
    };
    for (char c : output) {
        // "\r\n" flushes twice; the second, empty line is dropped by the check in flush.
        if (c == '\n' || c == '\r') {
            flush();
        } else {
            line += c;
        }
    }
    // Keeps a last line that has no line break after it.
    flush();
    return lines;
}

bool IsGameLine(const std::string& line)
{
    return line.compare(0, 2, "T:") == 0;
}

class ImageGameTest : public ::testing::TestWithParam<GameCase> {};

TEST_P(ImageGameTest, PrintsWhatItExpects)
{
    const GameCase& c = GetParam();
    const std::string sourceDir = RealPath(std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/" + c.name);
    const std::string gameDir =
        c.fromArchive ? RealPath(std::string(PLAYSHELL_BINARY_DIR) + "/tests/games/" + c.name) : sourceDir;
    if (c.fromArchive) {
        ASSERT_TRUE(Vex_FileExists((gameDir + "/resource.tavrin-archive").c_str())) << gameDir;
    }

    // The expectations come from the source folder even when the archive is run.
    std::ifstream in(sourceDir + "/expect.txt");
    ASSERT_TRUE(in.good()) << "no expect.txt in " << sourceDir;
    std::vector<std::string> args;
    std::vector<std::string> expected;
    std::vector<std::string> forbidden;
    int expectedStatus = 0;
    for (std::string raw; std::getline(in, raw);) {
        const std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line.compare(0, 6, "@args ") == 0) {
            // Arguments are split at white space, so a single one cannot contain a space; several
            // "@args" lines add up.
            std::istringstream words(line.substr(6));
            for (std::string w; words >> w;) {
                args.push_back(w);
            }
        } else if (line.compare(0, 8, "@status ") == 0) {
            expectedStatus = std::atoi(line.c_str() + 8);
        } else if (line[0] == '!') {
            forbidden.push_back(line.substr(1));
        } else {
            expected.push_back(line);
        }
    }

    const std::string dataDir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/games-data/" + c.name +
                                (c.fromArchive ? "-archive" : "");
    // Data saved by an earlier test run must not influence this one.
    Vex_DeleteDirectory(dataDir.c_str());

    std::vector<std::string> argv = {std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell", "--headless",
                                     "--fixed-step", "--data", dataDir};
    // The game's own arguments go between the fixed options and the game folder, which comes last.
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(gameDir);

    std::string output;
    const int status = RunProgram(argv, sourceDir, output);
    const std::vector<std::string> lines = Normalize(output, gameDir);
    std::string shown;
    for (const std::string& l : lines) {
        shown += "  | " + l + "\n";
    }

    EXPECT_EQ(expectedStatus, status) << shown;

    // The "T:" lines are compared as whole lists, so an extra, repeated or missing one fails even
    // though the ordered search below would skip over extras.
    std::vector<std::string> gameLines, expectedGameLines;
    for (const std::string& l : lines) {
        if (IsGameLine(l)) {
            gameLines.push_back(l);
        }
    }
    for (const std::string& l : expected) {
        if (IsGameLine(l)) {
            expectedGameLines.push_back(l);
        }
    }
    EXPECT_EQ(expectedGameLines, gameLines) << shown;

    // Ordered search with gaps allowed: for expected A, C and output A, B, C, at goes to 1 after
    // A, skips B, finds C at 2 and ends at 3. Because at moves past each match, a line expected
    // twice must be printed twice.
    size_t at = 0;
    for (const std::string& e : expected) {
        while (at < lines.size() && lines[at] != e) {
            ++at;
        }
        EXPECT_LT(at, lines.size()) << "missing, or out of order: " << e << "\n" << shown;
        // A missing line has used up the rest of the output, so later expectations would fail for
        // no reason of their own.
        if (at == lines.size()) {
            break;
        }
        ++at;
    }
    // Forbidden text matches anywhere inside a line, unlike expected lines, which must be equal to
    // the whole line.
    for (const std::string& f : forbidden) {
        for (const std::string& l : lines) {
            EXPECT_EQ(std::string::npos, l.find(f)) << "unexpected: " << l << "\n" << shown;
        }
    }
}

// The names become test names, so they must be unique here and use just letters, digits and
// underscores.
const GameCase kGames[] = {
    {"images_basic", false},
    {"sprites_phases", false},
    {"sprites_timing", false},
};

INSTANTIATE_TEST_SUITE_P(ImageGames, ImageGameTest, ::testing::ValuesIn(kGames),
                         [](const ::testing::TestParamInfo<GameCase>& info) { return std::string(info.param.name); });

} // namespace
