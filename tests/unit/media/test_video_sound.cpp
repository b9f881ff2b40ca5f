// Video sound as heard: a clip made by ffmpeg with a 441 Hz tone, played in a
// game run headless in real time with --audio-out, the mix measured (sox).
#include "audio_output_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using AudioOutputSupport::Bursts;
using AudioOutputSupport::Envelope;
using AudioOutputSupport::Mix;

TEST(VideoSound, HeardWhilePlayingSilentWhenPausedMutedOrRemoved)
{
    if (!AudioOutputSupport::HaveSox()) {
        GTEST_SKIP() << "sox not installed";
    }
    AudioOutputSupport::GameFolder game;
    const std::string command = "ffmpeg -loglevel error -y -f lavfi -i color=c=red:s=32x24:d=4:r=10 "
                                "-f lavfi -i sine=frequency=441:duration=4 -pix_fmt yuv420p -c:a aac -shortest '" +
                                game.Path() + "/tone.mp4'";
    ASSERT_EQ(0, std::system(command.c_str())) << "ffmpeg could not make the clip";
    // Times in ms: the inline video plays 0-600, is paused until 1100, plays,
    // is muted 1600-2100, plays again after a seek back, is removed at 2500;
    // the full-screen player starts at 2900.
    game.Write("main.lua", std::string(AudioOutputSupport::kScheduleLua) + R"(
        local v = native.newVideo(0, 0, 320, 240)
        v:addEventListener("video", function(event) print("video " .. event.phase) end)
        v:load("tone.mp4")
        v:play()
        schedule({{600, function() v:pause() end},
                  {1100, function() v:play() end},
                  {1600, function() v.isMuted = true end},
                  {2100, function() v.isMuted = false; v:seek(0.5) end},
                  {2500, function() v:removeSelf() end},
                  {2900, function() media.playVideo("tone.mp4", false, function() end) end},
                  {3500, function() print("done") end}})
    )");
    const Mix mix = AudioOutputSupport::Run(game.Path(), 115);
    ASSERT_NE(std::string::npos, mix.output.find("done")) << mix.output;
    ASSERT_NE(std::string::npos, mix.output.find("video ready")) << mix.output;
    const std::vector<double> env = Envelope(mix, 50);
    const auto bursts = Bursts(env, 400);
    ASSERT_EQ(4u, bursts.size()) << mix.output;
    // Each burst (windows of 50 ms) lasts about as long as its step; frames of
    // a loaded machine may come late.
    const int lengths[3] = {12, 10, 8};
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE((int)bursts[i].second, lengths[i] - 3) << "burst " << i;
        EXPECT_LE((int)bursts[i].second, lengths[i] + 4) << "burst " << i;
        // Silent for about 500 ms (pause, mute) or 400 ms (removed) after.
        EXPECT_GE((int)(bursts[i + 1].first - bursts[i].first - bursts[i].second), 6) << "gap " << i;
    }
    EXPECT_GE((int)bursts[3].second, 8);  // the full-screen video until the end of the run
}

// A file with sound and no picture plays as sound: heard for its length,
// then "ended".
TEST(VideoSound, SoundOnlyFileIsHeardForItsLength)
{
    if (!AudioOutputSupport::HaveSox()) {
        GTEST_SKIP() << "sox not installed";
    }
    AudioOutputSupport::GameFolder game;
    const std::string command = "ffmpeg -loglevel error -y -f lavfi -i sine=frequency=441:duration=0.8 '" +
                                game.Path() + "/tone.wav'";
    ASSERT_EQ(0, std::system(command.c_str())) << "ffmpeg could not make the sound";
    game.Write("main.lua", R"(
        local v = native.newVideo(0, 0, 320, 240)
        v:addEventListener("video", function(event)
            print("video " .. event.phase .. " " .. string.format("%.1f", v.totalTime))
            if event.phase == "ready" then v:play() end
        end)
        v:load("tone.wav")
    )");
    const Mix mix = AudioOutputSupport::Run(game.Path(), 45);
    ASSERT_NE(std::string::npos, mix.output.find("video ready 0.8")) << mix.output;
    EXPECT_NE(std::string::npos, mix.output.find("video ended 0.8")) << mix.output;
    const auto bursts = Bursts(Envelope(mix, 50), 400);
    ASSERT_EQ(1u, bursts.size()) << mix.output;
    EXPECT_NEAR(16, (int)bursts[0].second, 3);  // 800 ms in windows of 50 ms
}

} // namespace
