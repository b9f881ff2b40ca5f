// plugin.pasteboard end to end, headless (tests/games/pasteboard): the game's
// copies, pastes and errors, then the pasted image files read back.
#include "game_test_support.h"
#include "png_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PasteboardGame, CopiesAndPastesOnTheProcessClipboard)
{
    GameTestSupport::RunGame("pasteboard");

    // The image copied from the resource directory, pasted three times past
    // the names the game had taken, decodes to the same pixels each time.
    PngTestSupport::Image original;
    ASSERT_TRUE(PngTestSupport::ReadPng(std::string(PLAYSHELL_SOURCE_DIR) + "/tests/games/pasteboard/colours.png",
                                        original));
    const std::string documents = std::string(PLAYSHELL_BINARY_DIR) + "/tests/games-data/pasteboard/Documents/";
    for (const char* name : {"_pasteboard_paste.png2.png", "_pasteboard_paste.png3.png", "_pasteboard_paste.png4.png"}) {
        SCOPED_TRACE(name);
        PngTestSupport::Image pasted;
        ASSERT_TRUE(PngTestSupport::ReadPng(documents + name, pasted));
        ASSERT_EQ(original.width, pasted.width);
        ASSERT_EQ(original.height, pasted.height);
        for (int y = 0; y < original.height; ++y) {
            for (int x = 0; x < original.width; ++x) {
                EXPECT_EQ(original.At(x, y), pasted.At(x, y)) << "at " << x << "," << y;
            }
        }
    }
}

} // namespace
