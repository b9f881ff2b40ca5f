// Web views and the web popup: headless there is no web engine; in a window
// under Xvfb the web_views game drives a real WebKit view against the local
// pages of its server.py.
#include "game_test_support.h"

#include "Vex_FileUtils.h"
#include "Vex_LinuxWebView.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

// tests/games/web_views/server.py, stopped when the object goes.
class WebPagesServer {
public:
    ~WebPagesServer()
    {
        // The pid is -1 before Start and after a failed fork, and kill with -1 would signal every
        // process the user may signal. The waitpid reaps the child, so no zombie is left.
        if (fPid > 0) {
            kill(fPid, SIGTERM);
            waitpid(fPid, nullptr, 0);
        }
    }

    // Starts the server and waits for the first line of its output, which carries both port
    // numbers: "ports 8001 8002" sets fPort to 8001 and fClosedPort to 8002. The wait ends when a
    // line comes or the pipe closes.
    bool Start(std::string& error)
    {
        int out[2];
        if (pipe(out) != 0) {
            error = "no pipe";
            return false;
        }
        const std::string script = std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/web_views/server.py";
        fPid = fork();
        if (fPid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execlp("python3", "python3", script.c_str(), (char*)nullptr);
            // Reached only if python3 could not be run. _exit leaves without running the exit
            // handlers or flushing the stdio buffers copied from the test process.
            _exit(127);
        }
        // The parent must drop its own write end, or fgets would never see the end of the pipe
        // when the child dies without printing.
        close(out[1]);
        FILE* reader = fdopen(out[0], "r");
        char line[128] = {0};
        const bool read = reader && fgets(line, sizeof line, reader);
        if (reader) {
            // Closes out[0] as well, since the stream owns the descriptor.
            fclose(reader);
        }
        // fPid stays set on this path, so the destructor still stops and reaps a child that
        // printed something else.
        if (!read || std::sscanf(line, "ports %d %d", &fPort, &fClosedPort) != 2) {
            error = "the server did not start (python3 " + script + ")";
            return false;
        }
        return true;
    }

    int fPid = -1;
    int fPort = 0;
    int fClosedPort = 0;
};

// The path of a program on PATH; empty when there is none.
std::string FindProgram(const char* name)
{
    const std::string command = std::string("command -v ") + name + " 2>/dev/null";
    std::string path;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char line[512];
        if (fgets(line, sizeof line, pipe)) {
            path = line;
        }
        pclose(pipe);
    }
    // The shell ends its answer with a newline, which would otherwise become part of the path
    // passed to RunProgram.
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) {
        path.pop_back();
    }
    return path;
}

} // namespace

TEST(WebViews, HeadlessThereIsNoWebViewAndNoPopup)
{
    GameTestSupport::RunGame("native_web_headless");
}

TEST(WebViews, NavigationsHistoryCookiesFilesAndThePopupInAWindow)
{
    const std::string binary = std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/";
    const std::string xvfb = FindProgram("xvfb-run");
    if (xvfb.empty()) {
        GTEST_SKIP() << "xvfb-run not found";
    }
    if (access((binary + "playshell-web.so").c_str(), R_OK) != 0) {
        GTEST_SKIP() << "built without the web module (webkit2gtk-4.1 missing)";
    }
    WebPagesServer server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;

    const std::string game = std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/web_views";
    const std::string data = std::string(PLAYSHELL_BINARY_DIR) + "/tests/games-data/web_views";
    // Each run starts without the data folder of the one before, so stored state cannot affect the
    // result.
    Vex_DeleteDirectory(data.c_str());
    std::string output;
    // The server picks its ports at run time, so the game learns them through the environment.
    const int status = GameTestSupport::RunProgram(
        {xvfb, "-a", "-s", "-screen 0 640x480x24", binary + "playshell", "--frames", "1800", "--size",
         "320x480", "--data", data, game},
        std::string(PLAYSHELL_BINARY_DIR),
        {{"PS_WEB", "http://127.0.0.1:" + std::to_string(server.fPort)},
         {"PS_WEB_CLOSED", std::to_string(server.fClosedPort)}},
        output);

    std::ifstream in(game + "/expect.txt");
    GameTestSupport::GameExpectation expectation;
    ASSERT_TRUE(GameTestSupport::ParseExpectation(in, expectation, error)) << error;
    // Attaches the game's whole output to any failure reported by CheckRun.
    SCOPED_TRACE(output);
    GameTestSupport::CheckRun(GameTestSupport::Normalize(output, game), status, 0, expectation.ForRun(1));
}

TEST(WebViews, FileReadsStayInsideTheBaseByRealPath)
{
    // A base folder holding a page, a link to a file outside and a link to a
    // folder outside; what lies outside is not readable through either.
    char pattern[] = "/tmp/psweb-XXXXXX";
    // The name is filled in within the array itself, so pattern must be a writable array and is
    // read only after the call.
    ASSERT_NE(nullptr, Vex_MakeTempDirectory(pattern));
    const std::string root = pattern;
    ASSERT_TRUE(Vex_MakeDirectory((root + "/base/sub").c_str()));
    ASSERT_TRUE(Vex_MakeDirectory((root + "/outside").c_str()));
    for (const char* file : {"/base/page.html", "/base/sub/inner.html", "/outside/secret.html"}) {
        ASSERT_TRUE(Vex_WriteFile((root + file).c_str(), "x", 1));
    }
    ASSERT_EQ(0, symlink((root + "/outside/secret.html").c_str(), (root + "/base/link.html").c_str()));
    ASSERT_EQ(0, symlink((root + "/outside").c_str(), (root + "/base/linkdir").c_str()));
    const std::string base = "file://" + root + "/base/";
    // The base and the tested addresses are file URLs, so a path must be decoded before it is
    // resolved: "lin%6B.html" is link.html, as %6B is k, and is refused like it. A fragment such
    // as #top is no part of the file name. The https address is accepted although it lies outside
    // the base, which limits files only.
    const struct {
        std::string url;
        bool readable;
    } cases[] = {
        {base, true},
        {base + "page.html", true},
        {base + "sub/inner.html#top", true},
        {base + "new.html", true},  // not made yet: its folder is inside
        {"https://example.com/", true},
        {base + "link.html", false},
        {base + "linkdir/secret.html", false},
        {base + "lin%6B.html", false},
        {base + "../outside/secret.html", false},
        {"file://" + root + "/outside/secret.html", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.readable, Vex::LinuxWebView::IsReadable(c.url, base)) << c.url;
    }
    Vex_DeleteDirectory(root.c_str());
}
