// End-to-end runs of the network games (tests/games/network_*) in the
// playshell executable, headless on the real clock ("@realtime"), against a local HTTP and
// HTTPS server on 127.0.0.1 that the suite starts (network_test_server.h).
// The games find the server in PS_HTTP and PS_HTTPS and trust its certificate
// through SSL_CERT_FILE; expect.txt is as for the runtime games.
#include "game_test_support.h"
#include "network_test_server.h"

#include "Vex_FileUtils.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

namespace {

class NetworkGames {
public:
    static NetworkTestServer& Server(std::string& error)
    {
        static NetworkTestServer server;
        static std::string startError;
        static const bool started = server.Start(startError);
        error = started ? std::string() : startError;
        return server;
    }

    static GameTestSupport::GameRunOptions Options()
    {
        std::string error;
        NetworkTestServer& server = Server(error);
        GameTestSupport::GameRunOptions options;
        options.dataPrefix = "network-";
        options.env = {{"PS_HTTP", server.HttpURL()},
                       {"PS_HTTPS", server.HttpsURL()},
                       {"PS_HTTPS_PORT", std::to_string(server.HttpsPort())},
                       {"PS_SERVER_DIR", server.Directory()},
                       {"SSL_CERT_FILE", server.CertificatePath()}};
        return options;
    }
};

// Names of the files in a folder that start with prefix.
std::vector<std::string> FilesStartingWith(const std::string& folder, const std::string& prefix)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name.compare(0, prefix.size(), prefix) == 0) {
                names.push_back(name);
            }
        }
        closedir(dir);
    }
    return names;
}

class NetworkGameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(NetworkGameTest, PrintsWhatItExpects)
{
    std::string error;
    NetworkGames::Server(error);
    ASSERT_TRUE(error.empty()) << error;
    GameTestSupport::RunGame(GetParam(), NetworkGames::Options());
    // No game leaves a half-written download behind.
    const std::string documents =
        std::string(PLAYSHELL_BINARY_DIR) + "/tests/games-data/network-" + GetParam() + "/Documents";
    EXPECT_TRUE(FilesStartingWith(documents, "download-").empty()) << documents;
}

INSTANTIATE_TEST_SUITE_P(NetworkGames, NetworkGameTest, ::testing::Values("network_events", "network_responses", "network_files", "network_cancel", "network_tls", "network_tls_untrusted", "network_arguments", "network_status", "network_redirects", "network_symlinks"));

} // namespace
