// What the mixer really plays, measured: small Lua games run headless with
// --audio-out (OpenAL Soft's file back end, real time), and sox turns the
// file into numbers: a tone's pitch and length, the loops heard, a looping
// stream without a gap, the rate following "audioPlayFrequency", silence at
// master gain 0, and a fade's envelope.
#include "audio_output_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

using AudioOutputSupport::Bursts;
using AudioOutputSupport::Envelope;
using AudioOutputSupport::Mix;

class AudioOutputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AudioOutputSupport::HaveSox()) {
            GTEST_SKIP() << "sox not installed";
        }
        fGame.reset(new AudioOutputSupport::GameFolder());
    }

    // Runs main (with config when given) for frames real-time frames and reads the mix.
    Mix Run(const std::string& main, int frames, const std::string& config = "")
    {
        fGame->Write("main.lua", main);
        if (!config.empty()) {
            fGame->Write("config.lua", config);
        }
        return AudioOutputSupport::Run(fGame->Path(), frames);
    }

    // A value of sox's "stat" for the mono mix between two times (s).
    double Stat(const std::string& name, double from, double length)
    {
        return AudioOutputSupport::Stat(fGame->Path() + "/out.wav", name, from, length);
    }

    std::unique_ptr<AudioOutputSupport::GameFolder> fGame;
};

TEST_F(AudioOutputTest, AToneIsHeardAtItsPitchForItsLength)
{
    const Mix mix = Run(R"(
        local wav = require("wav")
        wav.tone("tone.wav", 500, 440, 0.5)
        audio.play(audio.loadSound("tone.wav", system.TemporaryDirectory))
    )", 35);
    ASSERT_EQ(44100, mix.rate);
    const auto bursts = Bursts(Envelope(mix, 5), 1000);
    ASSERT_EQ(1u, bursts.size()) << mix.output;
    EXPECT_NEAR(100, (int)bursts[0].second, 2);  // 500 ms in windows of 5 ms
    const double start = bursts[0].first * 0.005;
    EXPECT_NEAR(440, Stat("Rough", start + 0.1, 0.3), 6);
}

TEST_F(AudioOutputTest, LoopsAreHeardAndAStreamLoopsWithoutAGap)
{
    // 100 ms of tone then 100 ms of silence, loops 2: three bursts. Then a
    // streamed tone of whole periods (88 of 441 Hz) looped 3 times: one
    // unbroken burst four times its length.
    const Mix mix = Run(R"(
        local wav = require("wav")
        local rate = 44100
        local beep = wav.write(system.pathForFile("beep.wav", system.TemporaryDirectory), rate, 8820,
            function(i) return i < 4410 and 0.5 * math.sin(2 * math.pi * 441 * i / rate) or 0 end)
        local hum = wav.write(system.pathForFile("hum.wav", system.TemporaryDirectory), rate, 8800,
            function(i) return 0.5 * math.sin(2 * math.pi * 441 * i / rate) end)
        local stream = audio.loadStream("hum.wav", system.TemporaryDirectory, {bufferSize = 8192})
        audio.play(audio.loadSound("beep.wav", system.TemporaryDirectory), {loops = 2, onComplete = function()
            audio.play(stream, {loops = 3})
        end})
    )", 60);
    const std::vector<double> env = Envelope(mix, 5);
    const auto bursts = Bursts(env, 2000);
    ASSERT_EQ(4u, bursts.size()) << mix.output;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(20, (int)bursts[i].second, 2) << "beep " << i;
    }
    EXPECT_NEAR(160, (int)bursts[3].second, 2);
    // No dip inside the looping stream: every window keeps the tone's level.
    double lowest = 1e9;
    for (size_t i = bursts[3].first + 1; i + 1 < bursts[3].first + bursts[3].second; ++i) {
        lowest = std::min(lowest, env[i]);
    }
    EXPECT_GT(lowest, 0.9 * env[bursts[3].first + 10]);
}

TEST_F(AudioOutputTest, TheRateFollowsAudioPlayFrequency)
{
    const Mix mix = Run(R"(
        local wav = require("wav")
        wav.tone("tone.wav", 400, 1000, 0.5)
        audio.play(audio.loadSound("tone.wav", system.TemporaryDirectory))
        print("rate", audio.getSessionProperty(1667789682))
    )", 25, "application = {content = {width = 320, height = 480, audioPlayFrequency = 22050}}\n");
    EXPECT_EQ(22050, mix.rate);
    EXPECT_NE(std::string::npos, mix.output.find("rate\t22050"));
    const auto bursts = Bursts(Envelope(mix, 5), 1000);
    ASSERT_EQ(1u, bursts.size());
    EXPECT_NEAR(80, (int)bursts[0].second, 2);
    EXPECT_NEAR(1000, Stat("Rough", bursts[0].first * 0.005 + 0.1, 0.2), 15);
}

TEST_F(AudioOutputTest, MasterGainZeroIsSilenceAndAFadeIsLinear)
{
    // Silent first (master gain 0), then a tone at full gain for 300 ms, faded
    // to 0 over 1000 ms.
    const Mix mix = Run(R"(
        local wav = require("wav")
        wav.tone("tone.wav", 3000, 440, 0.5)
        local tone = audio.loadSound("tone.wav", system.TemporaryDirectory)
        audio.setVolume(0)
        local ch = audio.play(tone)
        timer = nil
        local frames = 0
        Runtime:addEventListener("enterFrame", function()
            frames = frames + 1
            if frames == 15 then
                audio.stop()
                audio.setVolume(1)
                ch = audio.play(tone)
            elseif frames == 24 then
                audio.fade({channel = ch, time = 1000, volume = 0})
            end
        end)
    )", 70);
    const std::vector<double> env = Envelope(mix, 10);
    const auto bursts = Bursts(env, 200);
    ASSERT_EQ(1u, bursts.size()) << mix.output;
    // Nothing at all before the tone at full gain.
    for (size_t i = 0; i + 1 < bursts[0].first; ++i) {
        ASSERT_EQ(0.0, env[i]) << "window " << i;
    }
    const size_t start = bursts[0].first;
    const double level = env[start + 10];
    // The level falls from the fade's start: find where it first drops by 2%.
    size_t fadeStart = start + 5;
    while (fadeStart < env.size() && env[fadeStart] > 0.98 * level) {
        ++fadeStart;
    }
    for (double part : {0.25, 0.5, 0.75}) {
        const size_t at = fadeStart + (size_t)(part * 100);
        ASSERT_LT(at, env.size());
        EXPECT_NEAR(1.0 - part, env[at] / level, 0.1) << "at " << part;
    }
    // Down all the way, never up again.
    for (size_t i = fadeStart + 1; i < fadeStart + 100 && i < env.size(); ++i) {
        EXPECT_LE(env[i], env[i - 1] * 1.02 + 1) << "window " << i;
    }
    EXPECT_LT(env[fadeStart + 110] / level, 0.02);
}

} // namespace
