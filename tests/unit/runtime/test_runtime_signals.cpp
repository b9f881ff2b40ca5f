// SIGINT and SIGTERM sent to a running playshell (tests/games/signals, copied
// beside the test plug-in): a script stuck in a loop is interrupted with
// "interrupted!" and the run ends in order with 128 + the signal number; a
// second signal ends a process stuck in native code at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// How soon a signalled playshell must be gone: well under a second on an idle
// machine; the rest is slack for a test machine busy with other tests.
const double kPromptly = 3.0;

const char kGameSource[] = PLAYSHELL_SOURCE_DIR "/tests/games/signals";

bool CopyFile(const std::string& from, const std::string& to)
{
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(to, std::ios::binary);
    out << in.rdbuf();
    return in.good() && out.good();
}

// playshell running headless on the signals game in a temporary folder, its
// standard output and error read through a pipe.
class RunningGame {
public:
    RunningGame(const std::string& mode, const std::vector<std::string>& extraArgs = {})
    {
        char folder[] = "/tmp/pssignals-XXXXXX";
        if (!mkdtemp(folder)) {
            return;
        }
        fFolder = folder;
        fGame = fFolder + "/signals";
        mkdir(fGame.c_str(), 0755);
        if (!CopyFile(std::string(kGameSource) + "/main.lua", fGame + "/main.lua") ||
            !CopyFile(std::string(kGameSource) + "/config.lua", fGame + "/config.lua") ||
            !CopyFile(std::string(PLAYSHELL_BINARY_DIR) + "/plugins/shared/tavrintest.so", fGame + "/tavrintest.so")) {
            return;
        }
        std::vector<std::string> argv = {std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell", "--headless",
                                          "--fixed-step", "--data", fFolder + "/data"};
        argv.insert(argv.end(), extraArgs.begin(), extraArgs.end());
        argv.push_back(fGame);

        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        fPid = fork();
        if (fPid == 0) {
            close(fds[0]);
            dup2(fds[1], 1);
            dup2(fds[1], 2);
            close(fds[1]);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("SIGNAL_MODE", mode.c_str(), 1);
            std::vector<char*> args;
            for (const std::string& a : argv) {
                args.push_back(const_cast<char*>(a.c_str()));
            }
            args.push_back(nullptr);
            execv(args[0], args.data());
            _exit(127);
        }
        close(fds[1]);
        fOutput = fds[0];
        fcntl(fOutput, F_SETFL, O_NONBLOCK);
    }

    ~RunningGame()
    {
        if (fPid > 0 && !fReaped) {
            kill(fPid, SIGKILL);
            waitpid(fPid, nullptr, 0);
        }
        if (fOutput >= 0) {
            close(fOutput);
        }
        if (!fFolder.empty()) {
            std::system(("rm -rf '" + fFolder + "'").c_str());
        }
    }

    bool Started() const { return fPid > 0 && fOutput >= 0; }
    const std::string& Output() const { return fText; }
    const std::string& Folder() const { return fFolder; }

    // Reads output until it holds text; false after timeout or at its end.
    bool WaitFor(const std::string& text, double timeoutSeconds)
    {
        const Clock::time_point end = Clock::now() + ToDuration(timeoutSeconds);
        while (fText.find(text) == std::string::npos) {
            if (!ReadSome(end)) {
                return false;
            }
        }
        return true;
    }

    void Send(int signal) { kill(fPid, signal); }

    // Waits for the process to end: true with its wait status in status.
    bool WaitExit(double timeoutSeconds, int& status)
    {
        const Clock::time_point end = Clock::now() + ToDuration(timeoutSeconds);
        for (;;) {
            ReadSome(std::min(end, Clock::now() + std::chrono::milliseconds(20)));
            const pid_t done = waitpid(fPid, &status, WNOHANG);
            if (done == fPid) {
                fReaped = true;
                while (ReadSome(Clock::now() + std::chrono::milliseconds(200))) {
                }
                return true;
            }
            if (Clock::now() >= end) {
                return false;
            }
        }
    }

private:
    static Clock::duration ToDuration(double seconds)
    {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }

    // One read, waiting no later than end: false at end of output or timeout.
    bool ReadSome(Clock::time_point end)
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        struct pollfd p = {fOutput, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, (int)left) <= 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t n = read(fOutput, buffer, sizeof buffer);
        if (n <= 0) {
            return false;
        }
        fText.append(buffer, (size_t)n);
        return true;
    }

    std::string fFolder;
    std::string fGame;
    pid_t fPid = -1;
    int fOutput = -1;
    bool fReaped = false;
    std::string fText;
};

struct SignalCase {
    const char* mode;
    int signal;
    int status;
    bool interrupts;  // stuck in Lua: "interrupted!" and a traceback
};

void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.mode << " signal " << c.signal;
}

class SignalTest : public ::testing::TestWithParam<SignalCase> {};

TEST_P(SignalTest, EndsInOrderWithTheSignalsStatus)
{
    const SignalCase c = GetParam();
    RunningGame game(c.mode);
    ASSERT_TRUE(game.Started());
    ASSERT_TRUE(game.WaitFor("T: ready", 30)) << game.Output();
    // Give a stuck loop time to be well inside its loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));

    game.Send(c.signal);
    const Clock::time_point sent = Clock::now();
    int status = 0;
    ASSERT_TRUE(game.WaitExit(10, status)) << "still running after the signal:\n" << game.Output();
    const double seconds = std::chrono::duration<double>(Clock::now() - sent).count();
    EXPECT_LT(seconds, kPromptly) << game.Output();

    const std::string& out = game.Output();
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << ":\n" << out;
    EXPECT_EQ(c.status, WEXITSTATUS(status)) << out;
    EXPECT_NE(std::string::npos, out.find("T: applicationExit")) << out;
    if (c.interrupts) {
        // The message names the line of the loop itself.
        ASSERT_NE(std::string::npos, out.find("main.lua:16: interrupted!")) << out;
        EXPECT_NE(std::string::npos, out.find("stack traceback:", out.find("interrupted!"))) << out;
        // The listener's error comes before the shutdown's event.
        EXPECT_LT(out.find("interrupted!"), out.find("T: applicationExit")) << out;
    }
    // A game that is not stuck may still be inside the engine's per-frame Lua
    // when the signal comes, so an "interrupted!" is allowed there.
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalTest,
                         ::testing::Values(SignalCase{"main", SIGINT, 130, true},
                                           SignalCase{"frame", SIGINT, 130, true},
                                           SignalCase{"frame", SIGTERM, 143, true},
                                           SignalCase{"strict", SIGINT, 130, true},
                                           SignalCase{"idle", SIGTERM, 143, false}),
                         [](const ::testing::TestParamInfo<SignalCase>& info) {
                             return std::string(info.param.mode) + (info.param.signal == SIGINT ? "_SIGINT" : "_SIGTERM");
                         });

TEST(Signals, InterruptedRunStillWritesItsScreenshot)
{
    char path[] = "/tmp/pssignals-shot-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    unlink(path);
    const std::string shot = std::string(path) + ".png";

    {
        RunningGame game("frame", {"--screenshot", shot});
        ASSERT_TRUE(game.Started());
        ASSERT_TRUE(game.WaitFor("T: ready", 30)) << game.Output();
        game.Send(SIGINT);
        int status = 0;
        ASSERT_TRUE(game.WaitExit(10, status)) << game.Output();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(130, WEXITSTATUS(status)) << game.Output();
    }
    struct stat info;
    ASSERT_EQ(0, stat(shot.c_str(), &info)) << "no screenshot written";
    EXPECT_GT(info.st_size, 0);
    unlink(shot.c_str());
}

TEST(Signals, NormalEndStillExitsZero)
{
    RunningGame game("normal", {"--frames", "3"});
    ASSERT_TRUE(game.Started());
    int status = 0;
    ASSERT_TRUE(game.WaitExit(30, status)) << game.Output();
    ASSERT_TRUE(WIFEXITED(status)) << game.Output();
    EXPECT_EQ(0, WEXITSTATUS(status)) << game.Output();
    EXPECT_NE(std::string::npos, game.Output().find("T: applicationExit")) << game.Output();
}

// The first signal cannot reach a native call that does not return; the
// second one takes the default action at once.
TEST(Signals, SecondSignalEndsNativeHangAtOnce)
{
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal == SIGINT ? "SIGINT" : "SIGTERM");
        RunningGame game("sleep");
        ASSERT_TRUE(game.Started());
        ASSERT_TRUE(game.WaitFor("T: ready", 30)) << game.Output();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));

        game.Send(signal);
        int status = 0;
        ASSERT_FALSE(game.WaitExit(0.3, status)) << "the first signal ended the native call:\n" << game.Output();

        // The native call sleeps for a minute: ending within the wait, killed
        // by the signal, is ending at once (no wall-clock bound, which a
        // loaded machine would break).
        game.Send(signal);
        ASSERT_TRUE(game.WaitExit(10, status)) << game.Output();
        ASSERT_TRUE(WIFSIGNALED(status)) << game.Output();
        EXPECT_EQ(signal, WTERMSIG(status));
    }
}

} // namespace
