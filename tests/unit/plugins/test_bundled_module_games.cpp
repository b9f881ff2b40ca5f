// The Lua modules bundled with the engine, end to end in playshell: a game per
// module (tests/games/modules_*), and the test scripts that ship with the
// LPeg, LuaFileSystem and LuaSocket sources, run inside the engine. The
// network modules' games reach the suite's local HTTP(S) server through
// PS_HTTP and PS_HTTPS.
#include "game_test_support.h"
#include "network_test_server.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class BundledModuleGameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BundledModuleGameTest, PrintsWhatItExpects)
{
    GameTestSupport::GameRunOptions options;
    options.dataPrefix = "modules-";
    GameTestSupport::RunGame(GetParam(), options);
}

INSTANTIATE_TEST_SUITE_P(BundledModules, BundledModuleGameTest,
                         ::testing::Values("modules_lfs", "modules_lpeg", "modules_sqlite", "modules_utf8"));

// The local server, started once for the suite.
NetworkTestServer& Server(std::string& error)
{
    static NetworkTestServer server;
    static std::string startError;
    static const bool started = server.Start(startError);
    error = started ? std::string() : startError;
    return server;
}

GameTestSupport::GameRunOptions NetworkOptions()
{
    std::string error;
    NetworkTestServer& server = Server(error);
    EXPECT_TRUE(error.empty()) << error;
    GameTestSupport::GameRunOptions options;
    options.dataPrefix = "modules-";
    options.env = {{"PS_HTTP", server.HttpURL()},
                   {"PS_HTTPS", server.HttpsURL()},
                   {"PS_HTTPS_PORT", std::to_string(server.HttpsPort())},
                   {"SSL_CERT_FILE", server.CertificatePath()}};
    return options;
}

class NetworkModuleGameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NetworkModuleGameTest, PrintsWhatItExpects)
{
    GameTestSupport::RunGame(GetParam(), NetworkOptions());
}

INSTANTIATE_TEST_SUITE_P(NetworkModules, NetworkModuleGameTest, ::testing::Values("modules_socket", "modules_openssl", "modules_luasec",
                                                                           "modules_luasec_system"));

TEST(BundledModuleSourceTests, PassInsideTheEngine)
{
    const std::string deps = std::string(PLAYSHELL_BINARY_DIR) + "/deps/";
    GameTestSupport::GameRunOptions options;
    options.copyTemplate = "/tmp/psdebtests-XXXXXX";
    options.companions = {{deps + "lua-lpeg/test.lua", "lpeg_test.lua"},
                          {deps + "lua-filesystem/tests/test.lua", "lfs_test.lua"}};
    for (const char* script : {"testsupport.lua", "urltest.lua", "mimetest.lua", "ltn12test.lua", "stufftest.lua",
                               "excepttest.lua", "test_bind.lua", "test_getaddrinfo.lua", "test_socket_error.lua"}) {
        options.companions.push_back({deps + "luasocket/test/" + script, script});
    }
    options.dataPrefix = "modules-";
    GameTestSupport::RunGame("modules_debian_tests", options);
}

} // namespace
