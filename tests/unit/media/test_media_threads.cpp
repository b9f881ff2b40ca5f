// The media sounds between the Lua thread and their service's thread, in a
// game loaded in this process on the null output: the background sound
// played, paused, stopped and replaced while the service refills it, and
// event sounds played and collected while the service notices their ends.
// These tests run again under ThreadSanitizer (audio_tsan_tests).
#include "loaded_game_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

class MediaThreadsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fSetDrivers = !getenv("ALSOFT_DRIVERS");
        setenv("ALSOFT_DRIVERS", "null", 0);
        ASSERT_TRUE(fGame.Load("media-threads", R"(
            TMP = system.TemporaryDirectory
            completions = 0
            function listener(event) completions = completions + 1 end
        )"));
        std::system(("cp '" PLAYSHELL_SOURCE_DIR "/samples/drumpad/wav.lua' '" + fGame.Dir() + "/wav.lua'").c_str());
        Frame();
    }

    void TearDown() override
    {
        if (fSetDrivers) {
            unsetenv("ALSOFT_DRIVERS");
        }
    }

    void Frame()
    {
        fGame.Runtime()();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // Runs frames until chunk returns "true"; false after 10 s.
    bool FramesUntil(const char* chunk)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (fGame.Eval(chunk) != "true") {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            Frame();
        }
        return true;
    }

    GameTestSupport::LoadedGame fGame;
    bool fSetDrivers = false;
};

TEST_F(MediaThreadsTest, TheBackgroundSoundIsDrivenWhileItsQueueIsRefilled)
{
    ASSERT_EQ("ok", fGame.Eval(R"(
        wav = require("wav")
        wav.tone("short.wav", 40, 440)
        wav.tone("long.wav", 1500, 440)
        return "ok")"));
    // Short sounds end by themselves on the service's thread: one event each.
    for (int i = 0; i < 5; ++i) {
        fGame.Eval("media.playSound('short.wav', TMP, listener); return ''");
        const std::string until = "return tostring(completions == " + std::to_string(i + 1) + ")";
        ASSERT_TRUE(FramesUntil(until.c_str())) << i;
    }
    // A long one paused, resumed, replaced and stopped from this thread while
    // the service refills it: no event.
    fGame.Eval("completions = 0; media.playSound('long.wav', TMP, true); return ''");
    const char* steps[] = {"media.pauseSound()", "media.playSound()", "media.setSoundVolume(0.5)",
                           "media.playSound('long.wav', TMP, listener)", "media.stopSound()",
                           "media.playSound()"};
    for (int round = 0; round < 3; ++round) {
        for (const char* step : steps) {
            fGame.Eval((std::string(step) + "; return ''").c_str());
            for (int i = 0; i < 3; ++i) {
                Frame();
            }
        }
    }
    fGame.Eval("media.stopSound(); return ''");
    for (int i = 0; i < 5; ++i) {
        Frame();
    }
    EXPECT_EQ("0", fGame.Eval("return tostring(completions)"));
}

TEST_F(MediaThreadsTest, EventSoundsEndAndAreCollectedWhileTheServicePolls)
{
    // Twenty short sounds with listeners, half of them collected at once;
    // every one sends its event; then sounds without listeners collected
    // while they play go by themselves.
    ASSERT_EQ("ok", fGame.Eval(R"(
        wav = require("wav")
        wav.tone("tick.wav", 30, 880)
        kept = {}
        for i = 1, 20 do
            local sound = media.newEventSound("tick.wav", TMP, listener)
            media.playEventSound(sound, listener)
            if i % 2 == 0 then kept[#kept + 1] = sound end
        end
        collectgarbage("collect")
        return "ok")"));
    EXPECT_TRUE(FramesUntil("return tostring(completions == 20)")) << fGame.Eval("return tostring(completions)");
    ASSERT_EQ("ok", fGame.Eval(R"(
        kept = nil
        for i = 1, 10 do media.playEventSound("tick.wav", TMP) end
        collectgarbage("collect")
        return "ok")"));
    for (int i = 0; i < 20; ++i) {
        Frame();
    }
    EXPECT_EQ("20", fGame.Eval("collectgarbage('collect'); return tostring(completions)"));
}

} // namespace
