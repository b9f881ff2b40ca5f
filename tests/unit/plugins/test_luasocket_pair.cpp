// LuaSocket's own client/server test pair (testsrvr.lua, testclnt.lua from its
// source), each in a playshell of its own on 127.0.0.1, over the LuaSocket
// core built with LUASOCKET_DEBUG as a framework of the game
// (tests/games/modules_socket_pair). The server picks a free port and prints
// it; the client runs every check against it and finally tells the server to
// exit.
#include "Vex_FileUtils.h"
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A program run with its merged output read through a pipe; killed and reaped
// when the object goes while it still runs.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child()
    {
        if (fPid > 0) {
            kill(fPid, SIGKILL);
            waitpid(fPid, nullptr, 0);
        }
        if (fOutput >= 0) {
            close(fOutput);
        }
    }

    bool Start(const std::vector<std::string>& argv, const std::string& cwd, const GameTestSupport::Environment& env)
    {
        fPid = GameTestSupport::StartProgram(argv, cwd, env, fOutput);
        return fPid > 0;
    }

    int OutputFd() const { return fOutput; }
    const std::string& Output() const { return fText; }
    bool Exited() const { return fPid <= 0; }
    int Status() const { return fStatus; }

    // Reads what is there; at the end of the output, reaps the program.
    void Read()
    {
        char buffer[4096];
        const ssize_t n = read(fOutput, buffer, sizeof buffer);
        if (n > 0) {
            fText.append(buffer, (size_t)n);
            return;
        }
        close(fOutput);
        fOutput = -1;
        int status = 0;
        waitpid(fPid, &status, 0);
        fPid = -1;
        fStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t fPid = -1;
    int fOutput = -1;
    int fStatus = -1;
    std::string fText;
};

// Reads the programs' output (all of it, so that neither blocks on a full
// pipe) until done() or the deadline; false at the deadline.
template <typename Done>
bool Pump(std::vector<Child*> children, Clock::time_point deadline, Done done)
{
    while (!done()) {
        std::vector<pollfd> fds;
        std::vector<Child*> open;
        for (Child* child : children) {
            if (child->OutputFd() >= 0) {
                fds.push_back({child->OutputFd(), POLLIN, 0});
                open.push_back(child);
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || fds.empty()) {
            return done();
        }
        if (poll(fds.data(), fds.size(), (int)std::min<long long>(left, 1000)) < 0) {
            continue;
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents) {
                open[i]->Read();
            }
        }
    }
    return true;
}

// The port in the server's "T: listening on <port>" line, or 0.
int ListeningPort(const std::string& output)
{
    const std::string mark = "T: listening on ";
    const size_t at = output.find(mark);
    if (at == std::string::npos || output.find('\n', at) == std::string::npos) {
        return 0;
    }
    return std::atoi(output.c_str() + at + mark.size());
}

TEST(LuaSocketTestPair, ClientChecksPassAgainstTheServerInsideTheEngine)
{
    const std::string built = std::string(PLAYSHELL_BINARY_DIR) + "/tests/games/modules_socket_pair/";
    const std::string source = std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/modules_socket_pair/";

    // The game folder: main.lua, the two scripts, the debug core as the
    // framework luasocket.debug.
    struct Remove {
        std::string path;
        ~Remove()
        {
            if (!path.empty()) {
                Vex_DeleteDirectory(path.c_str());
            }
        }
    } folder;
    char pattern[] = "/tmp/pssockpair-XXXXXX";
    ASSERT_NE(nullptr, Vex_MakeTempDirectory(pattern));
    folder.path = pattern;
    const std::string game = folder.path + "/game";
    const std::string framework = game + "/Frameworks/Tavrin_luasocket_debug.framework";
    ASSERT_TRUE(Vex_MakeDirectory(game.c_str()));
    ASSERT_TRUE(Vex_MakeDirectory((game + "/Frameworks").c_str()));
    ASSERT_TRUE(Vex_MakeDirectory(framework.c_str()));
    ASSERT_TRUE(Vex_CopyFile((source + "main.lua").c_str(), (game + "/main.lua").c_str()));
    ASSERT_TRUE(Vex_CopyFile((built + "testsrvr.lua").c_str(), (game + "/testsrvr.lua").c_str()));
    ASSERT_TRUE(Vex_CopyFile((built + "testclnt.lua").c_str(), (game + "/testclnt.lua").c_str()));
    ASSERT_TRUE(Vex_CopyFile((built + "luasocketdebug.so").c_str(), (framework + "/Tavrin_luasocket_debug").c_str()));

    const std::string playshell = std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell";
    auto argv = [&](const std::string& role) {
        return std::vector<std::string>{playshell, "--headless", "--fixed-step", "--frames", "1",
                                        "--data", folder.path + "/data-" + role, game};
    };

    Child server;
    ASSERT_TRUE(server.Start(argv("server"), game, {{"PS_SOCKET_ROLE", "server"}}));
    // Generous: the machine may be loaded.
    Pump({&server}, Clock::now() + std::chrono::seconds(60),
         [&] { return server.Exited() || ListeningPort(server.Output()) > 0; });
    const int port = ListeningPort(server.Output());
    ASSERT_GT(port, 0) << "the server did not listen:\n" << server.Output();

    Child client;
    ASSERT_TRUE(client.Start(argv("client"), game,
                             {{"PS_SOCKET_ROLE", "client"}, {"PS_SOCKET_PORT", std::to_string(port)}}));
    const bool clientDone =
        Pump({&server, &client}, Clock::now() + std::chrono::seconds(180), [&] { return client.Exited(); });
    const bool clientPassed = clientDone && client.Output().find("T: testclnt.lua passed") != std::string::npos;
    // The client's last command ends the server; after a failed check it
    // would wait for the next client (it is killed).
    const bool serverDone =
        clientPassed && Pump({&server}, Clock::now() + std::chrono::seconds(30), [&] { return server.Exited(); });
    SCOPED_TRACE("client output:\n" + client.Output() + "\nserver output:\n" + server.Output());
    ASSERT_TRUE(clientDone) << "the client did not finish";
    EXPECT_TRUE(clientPassed);
    EXPECT_NE(std::string::npos, client.Output().find("testing: done in "));
    EXPECT_EQ(std::string::npos, client.Output().find("ERROR"));
    EXPECT_EQ(0, client.Status());
    EXPECT_NE(std::string::npos, client.Output().find("T: debug core true, LuaSocket 3.0.0"));
    EXPECT_NE(std::string::npos, server.Output().find("T: debug core true, LuaSocket 3.0.0"));
    if (clientPassed) {
        ASSERT_TRUE(serverDone) << "the server did not exit";
        EXPECT_EQ(0, server.Status());
        EXPECT_EQ(std::string::npos, server.Output().find("T: testsrvr.lua failed"));
    }
}

} // namespace
