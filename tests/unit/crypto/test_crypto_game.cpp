// The crypto game (tests/games/crypto) run by playshell against digests and
// HMACs that python3 and the openssl command compute at test time
// (tests/games/crypto/vectors.py writes them as vectors.lua beside main.lua).
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

TEST(CryptoGame, MatchesReferenceDigestsAndReportsFailures)
{
    char path[] = "/tmp/psvectors-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    struct Remove {
        std::string path;
        ~Remove() { std::remove(path.c_str()); }
    } remove{path};

    const std::string command =
        std::string("python3 '") + PLAYSHELL_SOURCE_DIR + "/tests/games/crypto/vectors.py' '" + path + "'";
    ASSERT_EQ(0, std::system(command.c_str())) << command;

    GameTestSupport::GameRunOptions options;
    options.copyTemplate = "/tmp/pscrypto-XXXXXX";
    options.companions = {{path, "vectors.lua"}};
    GameTestSupport::RunGame("crypto", options);
}

} // namespace
