// The mix in step with game time: games run headless under --fixed-step
// write --audio-out by rendering each frame's share of samples, so a run's
// file is the same every time and a sound is where its frame puts it; a
// stream's seek is heard at once; --audio-in is what the recorder hears, and
// a recording holds the game time it ran. Also real time: the file starts
// with the game.
#include "audio_output_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using AudioOutputSupport::Mix;
using AudioOutputSupport::ReadFile;

uint32_t LittleEndian(const std::string& b, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | (unsigned char)b[at + i];
    }
    return v;
}

// The left channel of a 16-bit stereo WAV file as playshell writes it (a
// 44-byte header), or nothing when the header is not that.
struct Wav {
    uint32_t rate = 0;
    std::vector<int16_t> left;
};

Wav ReadWav(const std::string& path)
{
    Wav wav;
    const std::string b = ReadFile(path);
    if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 ||
        LittleEndian(b, 22, 2) != 2 || LittleEndian(b, 34, 2) != 16 || b.compare(36, 4, "data") != 0 ||
        LittleEndian(b, 40, 4) != b.size() - 44 || LittleEndian(b, 4, 4) != b.size() - 8) {
        return wav;
    }
    wav.rate = LittleEndian(b, 24, 4);
    for (size_t at = 44; at + 4 <= b.size(); at += 4) {
        wav.left.push_back((int16_t)LittleEndian(b, at, 2));
    }
    return wav;
}

// The number after "key\t" in the output (the last such line), or NAN.
double Printed(const std::string& output, const std::string& key)
{
    const std::string tag = key + "\t";
    const size_t at = output.rfind(tag);
    return at == std::string::npos ? NAN : std::atof(output.c_str() + at + tag.size());
}

// The game times printed as "t" lines, in order.
std::vector<double> Times(const std::string& output)
{
    std::vector<double> times;
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t tab = line.find("] t\t");
        if (tab != std::string::npos) {
            times.push_back(std::atof(line.c_str() + tab + 4));
        }
    }
    return times;
}

// Sample index of game time ms at 44100 Hz (the sample at or before it).
long SampleAt(double ms)
{
    return (long)std::floor(ms * 44.1 + 1e-6);
}

size_t FirstNonZero(const std::vector<int16_t>& s, size_t from = 0)
{
    for (size_t i = from; i < s.size(); ++i) {
        if (s[i] != 0) {
            return i;
        }
    }
    return s.size();
}

int Peak(const std::vector<int16_t>& s, size_t from, size_t to)
{
    int peak = 0;
    for (size_t i = from; i < to && i < s.size(); ++i) {
        peak = std::max(peak, std::abs((int)s[i]));
    }
    return peak;
}

// Prints "t", the game time of each frame, and "frame", its count.
const char* const kFrameClock = R"(
    frame = 0
    Runtime:addEventListener("enterFrame", function()
        frame = frame + 1
        print("t", system.getTimer())
    end)
)";

class AudioLockstepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!AudioOutputSupport::HaveSox()) {
            GTEST_SKIP() << "sox not installed";
        }
        fGame.reset(new AudioOutputSupport::GameFolder());
    }

    // Runs main for frames fixed-step frames; the output.
    std::string Run(const std::string& main, int frames, const std::vector<std::string>& extra = {})
    {
        fGame->Write("main.lua", std::string(kFrameClock) + main);
        std::vector<std::string> args = {"--fixed-step"};
        args.insert(args.end(), extra.begin(), extra.end());
        return AudioOutputSupport::Run(fGame->Path(), frames, {}, args).output;
    }

    std::string Out() const { return fGame->Path() + "/out.wav"; }

    std::unique_ptr<AudioOutputSupport::GameFolder> fGame;
};

TEST_F(AudioLockstepTest, TheSameRunGivesTheSameFileAsLongAsTheGameTimeItRan)
{
    // A tone, a looping stream and a fade: the mix depends on the mixer's
    // bookkeeping, which keeps game time too.
    const std::string main = R"(
        local wav = require("wav")
        wav.tone("tone.wav", 700, 440, 0.4)
        wav.tone("hum.wav", 300, 300, 0.3)
        local tone = audio.loadSound("tone.wav", system.TemporaryDirectory)
        local hum = audio.loadStream("hum.wav", system.TemporaryDirectory)
        audio.play(hum, {loops = -1})
        Runtime:addEventListener("enterFrame", function()
            if frame == 20 then audio.play(tone, {onComplete = function() print("tone done", frame) end}) end
            if frame == 60 then audio.fade({channel = 1, time = 1500, volume = 0}) end
        end)
    )";
    const std::string first = Run(main, 200);
    const std::string bytes = ReadFile(Out());
    const std::string second = Run(main, 200);
    EXPECT_TRUE(bytes == ReadFile(Out())) << "two runs, two different files";

    const Wav wav = ReadWav(Out());
    ASSERT_EQ(44100u, wav.rate) << second;
    // The run covers its last frame's time and that frame's interval.
    const std::vector<double> times = Times(second);
    ASSERT_GE(times.size(), 2u) << second;
    const double last = times.back();
    EXPECT_EQ(SampleAt(last + (last - times[times.size() - 2])), (long)wav.left.size()) << second;
    // The tone's end is reported in the same frame every time.
    EXPECT_FALSE(std::isnan(Printed(second, "tone done"))) << second;
    EXPECT_EQ(Printed(first, "tone done"), Printed(second, "tone done"));
}

TEST_F(AudioLockstepTest, ASoundPlayedInAFrameStartsAtThatFramesSample)
{
    // Nothing is heard before the frame; the tone's first sample (a cosine:
    // not 0) is the frame's time in samples.
    const std::string output = Run(R"(
        local wav = require("wav")
        local path = system.pathForFile("c.wav", system.TemporaryDirectory)
        wav.write(path, 44100, 4410, function(i) return 0.5 * math.cos(2 * math.pi * 441 * i / 44100) end)
        local c = audio.loadSound("c.wav", system.TemporaryDirectory)
        Runtime:addEventListener("enterFrame", function()
            if frame == 45 then
                audio.play(c)
                print("played at", system.getTimer())
            end
        end)
    )", 60);
    const Wav wav = ReadWav(Out());
    ASSERT_FALSE(wav.left.empty()) << output;
    const double at = Printed(output, "played at");
    ASSERT_GT(at, 1000) << output;
    EXPECT_EQ(SampleAt(at), (long)FirstNonZero(wav.left)) << output;
    EXPECT_GT(wav.left[SampleAt(at)], 8000);
}

TEST_F(AudioLockstepTest, ASeekOnAStreamIsHeardAtOnce)
{
    // 3 s of tone, then 3 s of silence, streamed; at frame 30 a seek into
    // the silence: from that frame's sample on, nothing more is heard. The
    // seek by handle, by channel, and of a paused stream resumed later.
    const struct {
        const char* name;
        const char* seek;
    } cases[] = {
        {"channel", "audio.seek(4000, {channel = ch})"},
        {"handle", "audio.seek(4000, music)"},
        {"paused", "audio.pause(ch); audio.seek(4000, {channel = ch}); audio.resume(ch)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string output = Run(std::string(R"(
            local wav = require("wav")
            local path = system.pathForFile("music.wav", system.TemporaryDirectory)
            wav.write(path, 44100, 6 * 44100, function(i)
                return i < 3 * 44100 and 0.5 * math.sin(2 * math.pi * 441 * i / 44100) or 0
            end)
            music = audio.loadStream("music.wav", system.TemporaryDirectory)
            ch = audio.play(music)
            Runtime:addEventListener("enterFrame", function()
                if frame == 30 then
                    )") + c.seek + R"(
                    print("sought at", system.getTimer())
                end
            end)
        )", 45);
        const Wav wav = ReadWav(Out());
        const double at = Printed(output, "sought at");
        ASSERT_FALSE(std::isnan(at)) << output;
        const size_t seek = (size_t)SampleAt(at);
        ASSERT_GT(wav.left.size(), seek + 4410) << output;
        EXPECT_GT(Peak(wav.left, seek - 4410, seek), 5000) << "the tone before the seek";
        EXPECT_EQ(0, Peak(wav.left, seek, wav.left.size())) << "heard after the seek";
    }
}

TEST_F(AudioLockstepTest, TheRecorderHearsTheInputFileAndARecordingHoldsTheTimeItRan)
{
    // The input: 5 s of a 1000 Hz tone whose amplitude rises, so where a
    // recording starts in it shows. Recordings of 1 and 3 s, and one stopped
    // in the frame it began (still a file audio.loadSound takes).
    const std::string input = fGame->Path() + "/in.wav";
    {
        std::vector<int16_t> s(5 * 44100);
        for (size_t i = 0; i < s.size(); ++i) {
            s[i] = (int16_t)std::lround((1000.0 + 0.1 * (double)i) * std::sin(2 * M_PI * 1000.0 * (double)i / 44100));
        }
        std::ofstream out(input, std::ios::binary);
        auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
        auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
        out << "RIFF";
        u32(36 + (uint32_t)s.size() * 2);
        out << "WAVEfmt ";
        u32(16), u16(1), u16(1), u32(44100), u32(88200), u16(2), u16(16);
        out << "data";
        u32((uint32_t)s.size() * 2);
        out.write(reinterpret_cast<const char*>(s.data()), (std::streamsize)(s.size() * 2));
    }
    const std::string output = Run(R"(
        local function record(name, ms, done)
            local path = system.pathForFile(name, system.DocumentsDirectory)
            local r = media.newRecording(path)
            r:startRecording()
            local began = system.getTimer()
            local function stop()
                r:stopRecording()
                print(name, began, system.getTimer())
                done(path)
            end
            if ms == 0 then
                Runtime:addEventListener("enterFrame", function(e)
                    if r:isRecording() and not stopped then stopped = true; stop() end
                end)
            else
                timer.performWithDelay(ms, stop)
            end
        end
        record("one.aif", 1000, function()
            record("three.aif", 3000, function()
                record("short.aif", 0, function()
                    print("loads", audio.loadSound("short.aif", system.DocumentsDirectory) ~= nil)
                end)
            end)
        end)
    )", 170, {"--audio-in", input});
    EXPECT_NE(std::string::npos, output.find("loads\ttrue")) << output;
    const struct {
        const char* name;
        double atLeast;  // ms
    } recordings[] = {{"one.aif", 1000}, {"three.aif", 3000}, {"short.aif", 30}};
    for (const auto& r : recordings) {
        SCOPED_TRACE(r.name);
        // The times the game printed: "name\tbegan\tended".
        const size_t line = output.find(std::string(r.name) + "\t");
        ASSERT_NE(std::string::npos, line) << output;
        std::istringstream fields(output.substr(line + std::string(r.name).size()));
        double began = 0, ended = 0;
        fields >> began >> ended;
        ASSERT_GE(ended - began, r.atLeast);
        ASSERT_LT(ended - began, r.atLeast + 40);  // within a frame

        const std::string raw = fGame->Path() + "/rec.raw";
        const std::string aif = fGame->Path() + "/data/Documents/" + r.name;
        ASSERT_EQ("44100\n", AudioOutputSupport::Capture("soxi -r '" + aif + "' 2>&1"));
        AudioOutputSupport::Capture("sox '" + aif + "' -t raw -e signed -b 16 -L '" + raw + "' 2>&1");
        const std::string bytes = ReadFile(raw);
        EXPECT_EQ(SampleAt(ended) - SampleAt(began), (long)bytes.size() / 2);
        // Sample for sample the input from the time the recording began.
        const std::string in = ReadFile(input).substr(44 + 2 * (size_t)SampleAt(began), bytes.size());
        EXPECT_TRUE(in == bytes) << "not the input's signal";
    }
}

TEST(AudioInTest, AnUnreadableInputFileIsAnError)
{
    AudioOutputSupport::GameFolder game;
    game.Write("main.lua", "print('ran')\n");
    game.Write("in.wav", "RIFF, but not a sound");
    for (const std::string input : {game.Path() + "/missing.wav", game.Path() + "/in.wav"}) {
        SCOPED_TRACE(input);
        std::string output;
        const int status = GameTestSupport::RunProgram(
            {std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell", "--headless", "--frames", "2",
             "--audio-in", input, game.Path()},
            game.Path(), {}, output);
        EXPECT_EQ(2, status);
        EXPECT_NE(std::string::npos, output.find("--audio-in: cannot read " + input + ": ")) << output;
        EXPECT_EQ(std::string::npos, output.find("ran")) << output;
    }
}

TEST(AudioOutRealTimeTest, TheFileStartsWithTheGame)
{
    // Nothing is loaded before game time 2 s; the beep then is at 2 s of the file.
    if (!AudioOutputSupport::HaveSox()) {
        GTEST_SKIP() << "sox not installed";
    }
    AudioOutputSupport::GameFolder game;
    game.Write("main.lua", std::string(AudioOutputSupport::kScheduleLua) + R"(
        local wav = require("wav")
        schedule({{2000, function()
            wav.tone("beep.wav", 200, 880, 0.5)
            audio.play(audio.loadSound("beep.wav", system.TemporaryDirectory))
            print("beep at", system.getTimer())
        end}})
    )");
    const Mix mix = AudioOutputSupport::Run(game.Path(), 85);
    const auto bursts = AudioOutputSupport::Bursts(AudioOutputSupport::Envelope(mix, 5), 1000);
    ASSERT_EQ(1u, bursts.size()) << mix.output;
    const double beep = Printed(mix.output, "beep at") / 1000;
    ASSERT_GE(beep, 2.0) << mix.output;
    EXPECT_NEAR(beep, bursts[0].first * 0.005, 0.03) << mix.output;
}

} // namespace
