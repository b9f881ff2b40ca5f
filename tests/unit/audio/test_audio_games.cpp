// The audio and al libraries and the media library's sounds end to end:
// games in tests/games/audio_<name> and media_<name> run headless on OpenAL
// Soft's null output (in real time where sound must play at its own pace),
// writing their sounds with samples/drumpad/wav.lua.
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class AudioGame : public ::testing::TestWithParam<const char*> {};

TEST_P(AudioGame, PrintsWhatItExpects)
{
    GameTestSupport::GameRunOptions options;
    options.copyTemplate = "/tmp/psaudio-XXXXXX";
    options.companions.emplace_back(std::string(PLAYSHELL_SOURCE_DIR) + "/samples/drumpad/wav.lua",
                                    "wav.lua");
    GameTestSupport::RunGame(GetParam(), options);
}

INSTANTIATE_TEST_SUITE_P(AudioGames, AudioGame, ::testing::Values("audio_library", "audio_session", "audio_suspend", "media_messages"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
