// The media library's background sound and event sounds as heard: games run
// headless in real time with --audio-out, the mix measured (sox), and the
// "completion" events they print counted.
#include "audio_output_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using AudioOutputSupport::Bursts;
using AudioOutputSupport::Envelope;
using AudioOutputSupport::Mix;

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++n;
    }
    return n;
}

// The lowest window strictly inside a burst, relative to its level 10 windows in.
double LowestInside(const std::vector<double>& env, const std::pair<size_t, size_t>& burst)
{
    double lowest = 1e9;
    for (size_t i = burst.first + 1; i + 1 < burst.first + burst.second; ++i) {
        lowest = std::min(lowest, env[i]);
    }
    return lowest / env[burst.first + 10];
}

class MediaSoundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AudioOutputSupport::HaveSox()) {
            GTEST_SKIP() << "sox not installed";
        }
        fGame.reset(new AudioOutputSupport::GameFolder());
    }

    // Runs main (after the common lines) for frames real-time frames.
    Mix Run(const std::string& main, int frames)
    {
        fGame->Write("main.lua", std::string(R"(
            wav = require("wav")
            TMP = system.TemporaryDirectory
        )") + AudioOutputSupport::kScheduleLua + main);
        return AudioOutputSupport::Run(fGame->Path(), frames);
    }

    std::unique_ptr<AudioOutputSupport::GameFolder> fGame;
};

TEST_F(MediaSoundsTest, ASoundThatEndsByItselfSendsOneCompletionAndPausingSendsNone)
{
    // 400 ms, paused 150 ms in for 300 ms, resumed by playSound() without a file.
    const Mix mix = Run(R"(
        wav.tone("beep.wav", 400, 441)
        media.playSound("beep.wav", TMP, function(event) print("heard " .. event.name) end)
        schedule({{150, function() media.pauseSound() end},
                  {450, function() media.playSound() end},
                  {1400, function() print("done") end}})
    )", 50);
    EXPECT_EQ(1u, Count(mix.output, "heard completion")) << mix.output;
    ASSERT_NE(std::string::npos, mix.output.find("done")) << mix.output;
    EXPECT_LT(mix.output.find("heard completion"), mix.output.find("done"));
    const auto bursts = Bursts(Envelope(mix, 5), 1000);
    ASSERT_EQ(2u, bursts.size()) << mix.output;
    EXPECT_NEAR(80, (int)(bursts[0].second + bursts[1].second), 3);  // 400 ms in windows of 5 ms
    // Paused for about 300 ms (frames of a loaded machine may come late).
    EXPECT_GT((int)(bursts[1].first - bursts[0].first - bursts[0].second), 40);
}

TEST_F(MediaSoundsTest, ALoopIsHeardWithoutAGapAndStopSoundEndsItWithoutAnEvent)
{
    // 13200 frames of 441 Hz are whole periods: looped, an unbroken tone
    // until stopSound. A playing sound stopped sends nothing either.
    const Mix mix = Run(R"(
        wav.write(system.pathForFile("hum.wav", TMP), 44100, 13200,
            function(i) return 0.5 * math.sin(2 * math.pi * 441 * i / 44100) end)
        local function listener(event) print("heard " .. event.name) end
        media.playSound("hum.wav", TMP, listener)
        media.playSound("hum.wav", TMP, true)
        schedule({{1500, function() media.stopSound() end},
                  {1800, function() media.playSound("hum.wav", TMP, listener) end},
                  {1900, function() media.stopSound() end},
                  {2600, function() print("done") end}})
    )", 85);
    EXPECT_EQ(0u, Count(mix.output, "heard")) << mix.output;
    ASSERT_NE(std::string::npos, mix.output.find("done")) << mix.output;
    const std::vector<double> env = Envelope(mix, 5);
    const auto bursts = Bursts(env, 2000);
    ASSERT_EQ(2u, bursts.size()) << mix.output;
    // 1.5 s (five times the file) until stopSound, which a late frame delays.
    EXPECT_GE((int)bursts[0].second, 295);
    EXPECT_LE((int)bursts[0].second, 340);
    EXPECT_GT(LowestInside(env, bursts[0]), 0.9);
    EXPECT_GE((int)bursts[1].second, 10);
    EXPECT_LE((int)bursts[1].second, 45);
}

TEST_F(MediaSoundsTest, TheVolumeScalesTheSoundWithinItsLimits)
{
    // One looping tone at 0.5, then 2 (that is 1), then -1 (that is 0).
    const Mix mix = Run(R"(
        wav.tone("tone.wav", 500, 441)
        media.setSoundVolume(0.5)
        media.playSound("tone.wav", TMP, true)
        schedule({{500, function() media.setSoundVolume(2) end},
                  {1000, function() media.setSoundVolume(-1) end},
                  {1500, function() media.stopSound() end}})
    )", 60);
    const std::vector<double> env = Envelope(mix, 50);
    const auto bursts = Bursts(env, 200);
    ASSERT_EQ(1u, bursts.size()) << mix.output;
    const size_t start = bursts[0].first;  // windows of 50 ms
    ASSERT_LT(start + 14, env.size());
    const double half = env[start + 4], full = env[start + 14];
    EXPECT_NEAR(0.5, half / full, 0.05);
    // Silent from volume -1 on (1000 ms, later when frames come late), well
    // before stopSound at 1500 ms.
    EXPECT_GE((int)bursts[0].second, 19);
    EXPECT_LE((int)bursts[0].second, 26);
}

TEST_F(MediaSoundsTest, EventSoundsPlayAndOneReleasedWhilePlayingFinishes)
{
    // A 300 ms sound whose userdata is collected while it plays is heard to
    // its end and still sends its event; then one played by file name.
    const Mix mix = Run(R"(
        wav.tone("tick.wav", 300, 882)
        local sound = media.newEventSound("tick.wav", TMP)
        media.playEventSound(sound, function(event)
            print("heard " .. event.name .. " " .. tostring(event.sound))
        end)
        sound = nil
        collectgarbage("collect")
        collectgarbage("collect")
        print("collected")
        schedule({{600, function()
                      media.playEventSound("tick.wav", TMP, function(event) print("again " .. event.name) end)
                  end},
                  {1300, function() print("done") end}})
    )", 50);
    EXPECT_EQ(1u, Count(mix.output, "heard completion nil")) << mix.output;
    EXPECT_EQ(1u, Count(mix.output, "again completion")) << mix.output;
    EXPECT_LT(mix.output.find("collected"), mix.output.find("heard completion"));
    const auto bursts = Bursts(Envelope(mix, 5), 1000);
    ASSERT_EQ(2u, bursts.size()) << mix.output;
    EXPECT_NEAR(60, (int)bursts[0].second, 3);
    EXPECT_NEAR(60, (int)bursts[1].second, 3);
}

} // namespace
