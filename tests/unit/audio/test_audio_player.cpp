// The player between the Lua thread and the mixer's thread, in a game loaded
// in this process on the null output: every play gets exactly one "audio"
// event while channels end on the mixer's thread and are stopped on the main
// one, disposal and interruptions around playing channels, listeners released
// at shut-down, and the library when the game runs without a player. These
// tests run again under ThreadSanitizer (audio_tsan_tests).
#include "Vex_PlatformOpenALPlayer.h"
#include "loaded_game_support.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kGame[] = R"(
log = ""
events = {}
function listener(event)
    events[#events + 1] = event.channel .. (event.completed and "+" or "-")
end
function take()
    local text = table.concat(events, " ")
    events = {}
    return text
end
)";

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fSetDrivers = !getenv("ALSOFT_DRIVERS");
        setenv("ALSOFT_DRIVERS", "null", 0);
    }

    // Programs the other tests run choose their own output.
    void TearDown() override
    {
        if (fSetDrivers) {
            unsetenv("ALSOFT_DRIVERS");
        }
    }

    bool Load(const char* main = kGame, int launchFlags = Vex::Runtime::kLaunchRunShell)
    {
        Vex::Runtime::LoadParameters parameters;
        parameters.launchFlags = launchFlags;
        if (!fGame.Load("audio-player", main, parameters)) {
            return false;
        }
        fGame.Runtime()();  // runs main.lua
        return true;
    }

    // A 16-bit mono sine of ms milliseconds in the game folder.
    void Tone(const char* name, int ms)
    {
        SF_INFO info = {};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open((fGame.Dir() + "/" + name).c_str(), SFM_WRITE, &info);
        ASSERT_TRUE(f);
        std::vector<short> data((size_t)44100 * ms / 1000);
        for (size_t i = 0; i < data.size(); ++i) {
            data[i] = (short)(8000 * std::sin(2 * M_PI * 440.0 * (double)i / 44100));
        }
        sf_writef_short(f, data.data(), (sf_count_t)data.size());
        sf_close(f);
    }

    std::string Eval(const char* chunk) { return fGame.Eval(chunk); }

    // Runs frames (a few ms apart) until chunk returns "true"; false after 10 s.
    bool FramesUntil(const char* chunk)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Eval(chunk) != "true") {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            fGame.Runtime()();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        return true;
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            fGame.Runtime()();
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    }

    GameTestSupport::LoadedGame fGame;
    bool fSetDrivers = false;
};

TEST_F(PlayerTest, EveryPlayGetsOneEventWhileChannelsEndOnBothThreads)
{
    ASSERT_TRUE(Load());
    Tone("blip.wav", 5);
    Tone("long.wav", 3000);
    // Each round fills the 32 channels with 5 ms sounds, and stops every
    // third one at once: some stops race the mixer's own end of the sound.
    ASSERT_EQ("true", Eval(R"(
        blip = audio.loadSound("blip.wav")
        plays, stops = 0, 0
        function round()
            for i = 1, 32 do
                local channel = audio.play(blip, {onComplete = listener})
                if channel > 0 then
                    plays = plays + 1
                    if i % 3 == 0 then audio.stop(channel) end
                end
            end
            return "true"
        end
        return "true")"));
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ("true", Eval("return round()"));
        ASSERT_TRUE(FramesUntil("return tostring(#events == plays and audio.freeChannels == 32)"))
            << Eval("return #events .. ' of ' .. plays");
        // No late or second event for the channels of this round.
        Frames(3);
        const std::string seen = Eval("return tostring(#events == plays)");
        EXPECT_EQ("true", seen) << Eval("return #events .. ' of ' .. plays");
        Eval("events = {}; plays = 0; return ''");
    }

    // A listener of a channel that ended never fires for the next sound on it.
    ASSERT_EQ("1", Eval("return tostring(audio.play(audio.loadSound('long.wav'), {channel = 1}))"));
    Frames(5);
    EXPECT_EQ("", Eval("return take()"));
    EXPECT_EQ("1", Eval("return tostring(audio.stop(1))"));
    Frames(2);
    EXPECT_EQ("", Eval("return take()"));
}

TEST_F(PlayerTest, DisposalAndInterruptionsAroundPlayingChannels)
{
    ASSERT_TRUE(Load());
    Tone("loop.wav", 200);
    Vex::PlatformOpenALPlayer* player = Vex::PlatformOpenALPlayer::GetExistingInstance();
    ASSERT_TRUE(player);
    ASSERT_EQ("2", Eval(R"(
        loop = audio.loadSound("loop.wav")
        audio.play(loop, {channel = 1, loops = -1, onComplete = listener})
        return tostring(audio.play(loop, {channel = 2, loops = -1, onComplete = listener})))"));

    // Disposed of while it plays: the handle keeps working until its last channel stops.
    EXPECT_EQ("", Eval("audio.dispose(loop); return ''"));
    EXPECT_EQ("200", Eval("return tostring(audio.getDuration(loop))"));

    // An interruption pauses both channels on the main thread while the
    // mixer's thread would refill them; its end brings them back.
    for (int i = 0; i < 5; ++i) {
        player->BeginInterruption();
        EXPECT_TRUE(player->IsInInterruption());
        Frames(2);
        player->EndInterruption();
        Frames(2);
    }
    EXPECT_EQ("true true", Eval("return tostring(audio.isChannelPlaying(1)) .. ' ' .. "
                                "tostring(audio.isChannelPlaying(2))"));
    EXPECT_EQ("", Eval("return take()"));

    EXPECT_EQ("1", Eval("return tostring(audio.stop(1))"));
    EXPECT_EQ("200", Eval("return tostring(audio.getDuration(loop))"));
    EXPECT_EQ("1", Eval("return tostring(audio.stop(2))"));
    EXPECT_TRUE(FramesUntil("return tostring(#events == 2)"));
    EXPECT_EQ("1- 2-", Eval("return take()"));
    EXPECT_NE(std::string::npos, Eval("return tostring(audio.getDuration(loop))").find("invalid sound object"));

    // Disposed of sounds that end by themselves are freed on the mixer's
    // thread while the main thread loads others.
    Tone("short.wav", 20);
    ASSERT_EQ("true", Eval(R"(
        for i = 1, 8 do
            local short = audio.loadStream("short.wav")
            audio.play(short, {onComplete = listener})
            audio.dispose(short)
        end
        return "true")"));
    for (int i = 0; i < 20; ++i) {
        Eval("audio.dispose(audio.loadStream('loop.wav')); return ''");
    }
    EXPECT_TRUE(FramesUntil("return tostring(#events == 8)"));
    Eval("take(); return ''");

    // Listeners released at shut-down halt their channels with no event.
    Tone("again.wav", 2000);
    Eval("audio.play(audio.loadSound('again.wav'), {channel = 5, onComplete = listener}); return ''");
    player->ReleaseChannelListeners();
    EXPECT_EQ("false", Eval("return tostring(audio.isChannelActive(5))"));
    Frames(3);
    EXPECT_EQ("", Eval("return take()"));
}

TEST_F(PlayerTest, WithoutAPlayerNothingRaisesAndReserveChannelsSaysWhy)
{
    ASSERT_TRUE(Load(kGame, Vex::Runtime::kLaunchRunShell | Vex::Runtime::kLaunchNoAudio));
    ASSERT_EQ(nullptr, Vex::PlatformOpenALPlayer::GetExistingInstance());
    Tone("tone.wav", 100);
    const struct {
        const char* call;
        const char* result;
    } cases[] = {
        {"audio.loadSound('tone.wav')", ""},
        {"audio.loadStream('tone.wav')", ""},
        {"audio.play(nil)", "0 0"},
        {"audio.pause(1)", ""},
        {"audio.resume()", ""},
        {"audio.stop(1)", ""},
        {"audio.stopWithDelay(10, {channel = 1})", ""},
        {"audio.setVolume(0.5)", ""},
        {"audio.getVolume()", ""},
        {"audio.setMaxVolume(0.5)", ""},
        {"audio.getMinVolume()", ""},
        {"audio.fade({channel = 1, time = 10, volume = 0})", ""},
        {"audio.fadeOut({channel = 1, time = 10})", ""},
        {"audio.reserveChannels(2)", ""},
        {"audio.findFreeChannel()", ""},
        {"audio.getSourceFromChannel(1)", ""},
        {"audio.getChannelFromSource(1)", ""},
        {"audio.isChannelActive(1)", "false"},
        {"audio.isSourcePlaying(1)", "false"},
        {"audio.freeChannels", "0"},
        {"audio.totalChannels", "0"},
        {"audio.seek(10, {channel = 1})", ""},
        {"audio.rewind({channel = 1})", ""},
    };
    testing::internal::CaptureStdout();
    std::vector<std::string> results;
    for (const auto& c : cases) {
        const std::string chunk = std::string("local r = {pcall(function() return ") + c.call +
                                  " end)}\n"
                                  "local parts = {}\n"
                                  "for i = 2, table.maxn(r) do parts[#parts + 1] = tostring(r[i]) end\n"
                                  "return (r[1] and '' or 'raised: ') .. table.concat(parts, ' ')";
        results.push_back(Eval(chunk.c_str()));
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(cases[i].result, results[i]) << cases[i].call;
    }
    EXPECT_NE(std::string::npos, printed.find("audio.reserveChannels() called with no valid audio player")) << printed;
}

} // namespace
