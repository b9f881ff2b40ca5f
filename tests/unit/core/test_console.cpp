// Console sink: the formats seen by a pipe, a terminal and the system log,
// checked in a separate process (the sink mode is decided once per process).
#include "Vex_Console.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pty.h>
#include <regex>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// One finished run. The status of -1 survives only when the pipe or pty could not be opened, so a
// test that asserts status 0 also catches a probe that was not started.
struct Output {
    int status = -1;
    std::string out;
    std::string err;
};

const char* const kUnset = nullptr;

// Runs the probe with one scenario; env holds (name, value or kUnset) pairs.
// Standard output is a pipe unless terminal is set, then it is a pty.
Output RunProbe(const std::string& scenario, const std::vector<std::pair<const char*, const char*>>& env,
                bool terminal = false)
{
    // mkstemp replaces the X characters in place, so this has to be a writable array; afterwards
    // it holds the real name that is read back and unlinked below.
    char errTemplate[] = "/tmp/vex_console_err_XXXXXX";
    int errFd = mkstemp(errTemplate);
    int readFd = -1, writeFd = -1;
    if (terminal) {
        if (openpty(&readFd, &writeFd, nullptr, nullptr, nullptr) != 0) {
            return Output();
        }
    } else {
        int fds[2];
        if (pipe(fds) != 0) {
            return Output();
        }
        readFd = fds[0];
        writeFd = fds[1];
    }

    // A new process for each scenario gives the sink a new decision. The environment is changed in
    // the child only, so one case cannot leak into the next.
    pid_t pid = fork();
    if (pid == 0) {
        if (terminal) {
            setsid();
        }
        dup2(writeFd, 1);
        dup2(errFd, 2);
        close(readFd);
        close(writeFd);
        // Variables that are not listed are inherited from the test runner, which is why a test
        // has to unset a name explicitly when it wants it absent.
        for (const auto& e : env) {
            if (e.second) {
                setenv(e.first, e.second, 1);
            } else {
                unsetenv(e.first);
            }
        }
        execl(CONSOLE_PROBE_PATH, CONSOLE_PROBE_PATH, scenario.c_str(), (char*)nullptr);
        // Reached only if execl fails. _exit skips the exit handlers and stdio buffers copied from
        // the test process; the test then sees status 127.
        _exit(127);
    }
    // The parent's copy of the write end must go, or the read loop would never see the end of a
    // pipe after the child exits.
    close(writeFd);
    Output result;
    char buffer[4096];
    // Drain the output before waiting. With waitpid first, a child that filled the pipe would
    // block in write while the parent waited for it.
    for (;;) {
        ssize_t n = read(readFd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break; // a pty reports EIO once the child has gone
        }
        result.out.append(buffer, (size_t)n);
    }
    close(readFd);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal is reported as in a shell, for example 128 + 11 = 139 for signal
    // 11, so a crash never looks like success.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // Standard error goes to a file, so only one descriptor needs draining while the child runs.
    // Opening it by name starts at byte 0, independent of the offset that errFd shares with the
    // child.
    std::ifstream in(errTemplate, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    result.err = s.str();
    close(errFd);
    unlink(errTemplate);
    return result;
}

const std::pair<const char*, const char*> kLaunchedFromShell = {"_", "/usr/bin/env"};
// Unsetting clears a value that the test runner's own environment might hold, which would
// otherwise switch the sink.
const std::pair<const char*, const char*> kNoSystemLog = {"useSystemLog", kUnset};

TEST(ConsoleTest, PipeWritesEachMessageLineAsALine)
{
    Output r = RunProbe("pipe", {kLaunchedFromShell, kNoSystemLog});
    ASSERT_EQ(r.status, 0) << r.err;
    // Newlines, never carriage returns: a file or pipe reads line by line.
    std::string expected = "vex_console_probe: x\n"
                           "vex_console_probe: x\n"
                           "vex_console_probe: one\ntwo\n"
                           "vex_console_probe: 7:a\nb|c\n"
                           "vex_console_probe: \n"
                           "vex_console_probe: " + std::string(2000, 'a') + "-42-" + std::string(3000, 'b') + "\n";
    // The last message has 2000 + 4 + 3000 = 5004 characters, so a fixed-size format buffer that
    // cut it short would show here.
    EXPECT_EQ(r.out, expected);
    EXPECT_EQ(r.err, "");
}

TEST(ConsoleTest, TerminalStampsEveryMessage)
{
    Output r = RunProbe("terminal", {kLaunchedFromShell, kNoSystemLog}, true);
    ASSERT_EQ(r.status, 0) << r.err;
    // The terminal turns each "\n" into "\r\n".
    const std::string stamp = "[A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}: vex_console_probe: ";
    // regex_match has to cover the whole output, so nothing may precede or follow the four
    // messages. The message with an inner line break carries one stamp, not one for each line.
    std::regex expected(stamp + "x\r\n" + stamp + "y\r\n" + stamp + "p\r\nq\r\n" + stamp + "5 w{1500}\r\n");
    EXPECT_TRUE(std::regex_match(r.out, expected)) << r.out;
}

TEST(ConsoleTest, SystemLogWhenNotLaunchedFromAShell)
{
    // Each row alone must divert the output: the first two through the value of _, the last two
    // through useSystemLog although _ names a shell launch.
    struct {
        const char* what;
        std::vector<std::pair<const char*, const char*>> env;
    } cases[] = {
        {"no _", {{"_", kUnset}, kNoSystemLog}},
        {"launched by open", {{"_", "/usr/bin/open"}, kNoSystemLog}},
        {"useSystemLog set", {kLaunchedFromShell, {"useSystemLog", "1"}}},
        {"useSystemLog true", {kLaunchedFromShell, {"useSystemLog", "TRUE"}}},
    };
    for (const auto& c : cases) {
        Output r = RunProbe("pipe", c.env);
        ASSERT_EQ(r.status, 0) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        // The plain prefix check comes first so that wrongly routed output fails with a short
        // message before the long pattern is tried.
        std::string prefix = "vex_console_probe[";
        ASSERT_EQ(r.err.compare(0, prefix.size(), prefix), 0) << c.what << ": " << r.err;
        // One line per message, the text as formatted, a line break added when missing.
        std::string p = "vex_console_probe\\[[0-9]+\\] ";
        std::regex expected(p + "x\n" + p + "x\n" + p + "one\ntwo\n" + p + "7:a\nb\\|c\n" + p + "\n" + p +
                            "a{2000}-42-b{3000}\n");
        EXPECT_TRUE(std::regex_match(r.err, expected)) << c.what << ": " << r.err;
    }

    // The value counts, not the mere presence of the variable: "0" keeps the messages on standard
    // output.
    Output r = RunProbe("pipe", {kLaunchedFromShell, {"useSystemLog", "0"}});
    EXPECT_NE(r.out, "");
}

TEST(ConsoleTest, TheDecisionIsMadeOnceAndCanBeWired)
{
    Output r = RunProbe("query", {kLaunchedFromShell, kNoSystemLog});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "");
    std::regex expected("vex_console_probe\\[[0-9]+\\] to log 5\nvex_console_probe\\[[0-9]+\\] still log\n");
    EXPECT_TRUE(std::regex_match(r.err, expected)) << r.err;
}

TEST(ConsoleTest, DisabledOutputPrintsNothing)
{
    Output r = RunProbe("disabled", {kLaunchedFromShell, kNoSystemLog});
    ASSERT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "vex_console_probe: shown 1\n");
}

TEST(ConsoleTest, LuaPrintWritesToTheSystemLog)
{
    Output r = RunProbe("lua", {kLaunchedFromShell, kNoSystemLog});
    ASSERT_EQ(r.status, 0);
    std::string p = "vex_console_probe\\[[0-9]+\\] ";
    // The explicit length 7 counts a, the backslash, x, 0, 0, b and the newline. The pattern's
    // \x00 matches a real zero byte, so printed text must not end at an embedded zero.
    std::regex expected(p + "1\tnil\ttrue\n" + p + "\n" + p + std::string("a\\x00b\n", 7));
    EXPECT_TRUE(std::regex_match(r.err, expected)) << r.err;
    // The error names the caller's position, as luaL_error does.
    EXPECT_TRUE(std::regex_match(r.out, std::regex("error: \\[string .*\\]:5: 'tostring' must return a string to 'print'\n")))
        << r.out;
}

TEST(ConsoleTest, FormattingHelpersLeaveTheArgumentsUsable)
{
    struct Helper {
        static int Format(char** out, const char* format, ...)
        {
            va_list args;
            va_start(args, format);
            // The same va_list formats twice: neither call consumes it.
            char* first = nullptr;
            int n1 = Vex_VAsprintf(&first, format, args);
            int n2 = Vex_VAsprintf(out, format, args);
            va_end(args);
            bool same = n1 == n2 && first && *out && strcmp(first, *out) == 0;
            free(first);
            // -2 can never equal an expected length, so a mismatch between the two results fails
            // the caller's comparison.
            return same ? n2 : -2;
        }
    };
    std::string big(100000, 'q');
    char* out = nullptr;
    // The 10 extra characters are two bars, five digits and the three letters of "end".
    EXPECT_EQ(Helper::Format(&out, "%s|%d|%s", big.c_str(), 12345, "end"), (int)big.size() + 10);
    EXPECT_EQ(std::string(out), big + "|12345|end");
    free(out);
    // An empty result is still an allocated string that the caller frees; a null pointer would
    // make the helper return -2.
    EXPECT_EQ(Helper::Format(&out, "%s", ""), 0);
    EXPECT_STREQ(out, "");
    free(out);
}

} // namespace
