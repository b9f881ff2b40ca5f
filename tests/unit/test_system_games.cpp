// The system library end to end: the games in tests/games/system_<name> run
// headless in the playshell executable, some of them several times with the
// same data directory (a restart of the program).
//
// expect.txt: "# ..." comments; "@args ..." extra arguments; "@env NAME=VALUE"
// an environment variable for the program ("{game}" stands for the game
// folder); "@runs N" how many times the program runs; "@run K" starts the
// expectations of run K (the lines before it belong to run 1); "!text" text no
// output line of that run may contain; any other line must appear in that
// run's output in this order, and its "T:" lines (printed by the game) must be
// exactly the run's expected "T:" lines.
#include "Vex_FileUtils.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

std::string Trim(const std::string& s)
{
    const size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return std::string();
    }
    const size_t end = s.find_last_not_of(" \t");
    return s.substr(begin, end - begin + 1);
}

std::string Replace(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// Runs argv in cwd with extra environment variables; returns the exit status
// (-1 when it did not exit) and the merged standard output and error.
int RunProgram(const std::vector<std::string>& argv, const std::string& cwd,
               const std::vector<std::pair<std::string, std::string>>& env, std::string& output)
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
        if (chdir(cwd.c_str()) != 0) {
            _exit(126);
        }
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("GTK_THEME");
        for (const auto& e : env) {
            setenv(e.first.c_str(), e.second.c_str(), 1);
        }
        std::vector<char*> args;
        for (const std::string& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) {
        output.append(buffer, (size_t)n);
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One entry per message line, without the sink's "playshell[pid] " or
// "playshell: " prefix and without the game folder in paths, trimmed.
std::vector<std::string> Normalize(const std::string& output, const std::string& gameDir)
{
    std::vector<std::string> lines;
    std::string line;
    auto flush = [&]() {
        std::string text = line;
        line.clear();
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
        text = Trim(Replace(text, gameDir + "/", ""));
        if (!text.empty()) {
            lines.push_back(text);
        }
    };
    for (char c : output) {
        if (c == '\n' || c == '\r') {
            flush();
        } else {
            line += c;
        }
    }
    flush();
    return lines;
}

bool IsGameLine(const std::string& line)
{
    return line.compare(0, 2, "T:") == 0;
}

struct RunExpectation {
    std::vector<std::string> expected;
    std::vector<std::string> forbidden;
};

class SystemGame : public ::testing::TestWithParam<const char*> {};

TEST_P(SystemGame, PrintsWhatItExpects)
{
    const std::string name = GetParam();
    const std::string gameDir = RealPath(std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/" + name);
    std::ifstream in(gameDir + "/expect.txt");
    ASSERT_TRUE(in.good()) << "no expect.txt in " << gameDir;

    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    std::map<int, RunExpectation> runs;
    int runCount = 1;
    int current = 1;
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
        } else if (line.compare(0, 5, "@env ") == 0) {
            const std::string assignment = Trim(line.substr(5));
            const size_t equals = assignment.find('=');
            ASSERT_NE(std::string::npos, equals) << line;
            env.emplace_back(assignment.substr(0, equals), Replace(assignment.substr(equals + 1), "{game}", gameDir));
        } else if (line.compare(0, 6, "@runs ") == 0) {
            runCount = std::atoi(line.c_str() + 6);
        } else if (line.compare(0, 5, "@run ") == 0) {
            current = std::atoi(line.c_str() + 5);
        } else if (line[0] == '!') {
            runs[current].forbidden.push_back(line.substr(1));
        } else {
            runs[current].expected.push_back(line);
        }
    }

    const std::string dataDir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/games-data/" + name;
    Vex_DeleteDirectory(dataDir.c_str());

    for (int run = 1; run <= runCount; ++run) {
        std::vector<std::string> argv = {std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell",
                                         "--headless", "--fixed-step", "--data", dataDir};
        argv.insert(argv.end(), args.begin(), args.end());
        argv.push_back(gameDir);

        std::string output;
        const int status = RunProgram(argv, gameDir, env, output);
        const std::vector<std::string> lines = Normalize(output, gameDir);
        std::string shown;
        for (const std::string& l : lines) {
            shown += "  | " + l + "\n";
        }
        SCOPED_TRACE("run " + std::to_string(run) + " of " + name);
        EXPECT_EQ(0, status) << shown;

        const RunExpectation& expectation = runs[run];
        std::vector<std::string> gameLines, expectedGameLines;
        for (const std::string& l : lines) {
            if (IsGameLine(l)) {
                gameLines.push_back(l);
            }
        }
        for (const std::string& l : expectation.expected) {
            if (IsGameLine(l)) {
                expectedGameLines.push_back(l);
            }
        }
        EXPECT_EQ(expectedGameLines, gameLines) << shown;

        size_t at = 0;
        for (const std::string& e : expectation.expected) {
            while (at < lines.size() && lines[at] != e) {
                ++at;
            }
            EXPECT_LT(at, lines.size()) << "missing, or out of order: " << e << "\n" << shown;
            if (at == lines.size()) {
                break;
            }
            ++at;
        }
        for (const std::string& f : expectation.forbidden) {
            for (const std::string& l : lines) {
                EXPECT_EQ(std::string::npos, l.find(f)) << "unexpected: " << l << "\n" << shown;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(SystemGames, SystemGame,
                         ::testing::Values("system_info", "system_info_dark", "system_paths", "system_prefs",
                                           "system_messages"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
