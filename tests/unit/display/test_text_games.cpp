// End-to-end runs of the text games (tests/games/text_*): text objects, fonts
// and font metrics driven from Lua in the playshell executable, headless
// with a fixed clock step. Each game is copied into a temporary folder.
//
// expect.txt as in game_test_support.h; its "@font NAME" lines write DejaVu
// Sans Mono renamed to the family "VexTst Sans Mono", PostScript name
// "VexTstSansMono" (a font no machine has installed), into the game folder.
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

// DejaVu Sans Mono with every "DejaVu" in its names made "VexTst".
std::string RenamedMonoFont()
{
    using GameTestSupport::ReplaceAll;
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    data = ReplaceAll(data, "DejaVu", "VexTst");
    data = ReplaceAll(data, std::string("\0D\0e\0j\0a\0V\0u", 12), std::string("\0V\0e\0x\0T\0s\0t", 12));
    return data;
}

class TextGameTest : public ::testing::TestWithParam<const char*> {};

TEST_P(TextGameTest, PrintsWhatItExpects)
{
    GameTestSupport::GameRunOptions options;
    options.copyTemplate = "/tmp/pstext-XXXXXX";
    options.fontFile = RenamedMonoFont;
    GameTestSupport::RunGame(GetParam(), options);
}

INSTANTIATE_TEST_SUITE_P(TextLuaGames, TextGameTest,
                         ::testing::Values("text_constructors", "text_properties", "text_embossed", "text_fonts",
                                           "text_scaled", "text_compat"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
