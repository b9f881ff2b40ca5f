// The recorder through SDL's disk capture driver: the capture reads a raw
// file of signed 16-bit mono samples (a tone written by the test) in real
// time, and the recording is read back as the AIFF file it must be.
#include "game_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// What an AIFF file holds, read strictly.
struct Aiff {
    bool valid = false;
    std::string error;
    int channels = 0;
    uint32_t frames = 0;
    int bits = 0;
    double rate = 0;
    std::vector<int16_t> samples;
};

uint32_t BigEndian(const unsigned char* p, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        v = (v << 8) | p[i];
    }
    return v;
}

Aiff ReadAiff(const std::string& path)
{
    Aiff aiff;
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "FORM" ||
        std::string(b.begin() + 8, b.begin() + 12) != "AIFF") {
        aiff.error = "not an AIFF file";
        return aiff;
    }
    if (BigEndian(&b[4], 4) != b.size() - 8) {
        aiff.error = "the FORM size is not the file's";
        return aiff;
    }
    bool comm = false, ssnd = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id(b.begin() + at, b.begin() + at + 4);
        const uint32_t size = BigEndian(&b[at + 4], 4);
        const unsigned char* p = &b[at + 8];
        if (at + 8 + size > b.size()) {
            aiff.error = "chunk " + id + " runs past the end";
            return aiff;
        }
        if (id == "COMM" && size >= 18) {
            comm = true;
            aiff.channels = (int)BigEndian(p, 2);
            aiff.frames = BigEndian(p + 2, 4);
            aiff.bits = (int)BigEndian(p + 6, 2);
            // 80-bit extended: sign and exponent, then a 64-bit mantissa.
            const int exponent = (int)(BigEndian(p + 8, 2) & 0x7fff) - 16383;
            const double mantissa = (double)BigEndian(p + 10, 4) * 4294967296.0 + BigEndian(p + 14, 4);
            aiff.rate = std::ldexp(mantissa, exponent - 63);
        } else if (id == "SSND" && size >= 8) {
            ssnd = true;
            const uint32_t offset = BigEndian(p, 4);
            for (size_t i = 8 + offset; i + 1 < size; i += 2) {
                aiff.samples.push_back((int16_t)BigEndian(p + i, 2));
            }
        }
        at += 8 + size + (size & 1);
    }
    if (!comm || !ssnd) {
        aiff.error = "no COMM or SSND chunk";
    } else if (aiff.frames != aiff.samples.size() / (aiff.channels ? aiff.channels : 1)) {
        aiff.error = "COMM says " + std::to_string(aiff.frames) + " frames, SSND holds " +
                     std::to_string(aiff.samples.size());
    } else {
        aiff.valid = true;
    }
    return aiff;
}

// Sample i of the fed tone: 1000 Hz at 44100 Hz.
int16_t Fed(size_t i)
{
    return (int16_t)std::lround(12000 * std::sin(2 * M_PI * 1000.0 * (double)i / 44100));
}

// sizeOf(path): the file's size in bytes (0 when it does not exist).
const std::string kSizeOf = R"(
    function sizeOf(path)
        local f = io.open(path, "rb")
        if not f then return 0 end
        local size = f:seek("end")
        f:close()
        return size
    end
)";

class MediaRecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/psrecord-XXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        fDir = dir;
        std::vector<int16_t> tone(44100 * 3);
        for (size_t i = 0; i < tone.size(); ++i) {
            tone[i] = Fed(i);
        }
        std::ofstream(fDir + "/in.raw", std::ios::binary)
            .write(reinterpret_cast<const char*>(tone.data()), (std::streamsize)(tone.size() * 2));
    }

    void TearDown() override { std::system(("rm -rf '" + fDir + "'").c_str()); }

    // Runs main for frames real-time frames with the capture fed from input.
    std::string Run(const std::string& main, int frames, const std::string& input)
    {
        std::ofstream(fDir + "/main.lua") << main;
        std::string output;
        const int status = GameTestSupport::RunProgram(
            {std::string(PLAYSHELL_BINARY_DIR) + "/platform/linux/playshell", "--headless", "--frames",
             std::to_string(frames), "--data", fDir + "/data", fDir},
            fDir, {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILEIN", fDir + "/" + input}}, output);
        EXPECT_EQ(0, status) << output;
        return output;
    }

    // Expects path to be a 16-bit mono AIFF at rate holding the start of the fed tone.
    void ExpectRecording(const std::string& path, int rate)
    {
        SCOPED_TRACE(path);
        const Aiff aiff = ReadAiff(path);
        ASSERT_TRUE(aiff.valid) << aiff.error;
        EXPECT_EQ(1, aiff.channels);
        EXPECT_EQ(16, aiff.bits);
        EXPECT_EQ(rate, aiff.rate);
        // What was fed, sample for sample.
        ASSERT_GE(aiff.samples.size(), (size_t)rate / 2);
        size_t wrong = 0;
        for (size_t i = 0; i < aiff.samples.size(); ++i) {
            wrong += aiff.samples[i] != Fed(i);
        }
        EXPECT_EQ(0u, wrong);
    }

    std::string fDir;
};

TEST_F(MediaRecorderTest, ARecordingIsThe16BitMonoAiffOfWhatWasCaptured)
{
    // The file exists already (it is replaced); the permission answer comes
    // in the next frame; the recording stops once a second is written.
    const std::string output = Run(kSizeOf + R"(
        local path = system.pathForFile("take.aif", system.DocumentsDirectory)
        local old = io.open(path, "wb")
        old:write("an older file, longer than the header of an AIFF file would be")
        old:close()
        local recorder = media.newRecording(path)
        recorder:startRecording()
        print("at start", recorder:isRecording())
        local frames = 0
        Runtime:addEventListener("enterFrame", function()
            frames = frames + 1
            if frames == 2 then
                print("next frame", recorder:isRecording())
            elseif recorder:isRecording() and sizeOf(path) > 2 * 44100 then
                recorder:stopRecording()
                print("stopped", recorder:isRecording())
                os.exit(0)
            end
        end)
    )", 150, "in.raw");
    EXPECT_NE(std::string::npos, output.find("at start\tfalse")) << output;
    EXPECT_NE(std::string::npos, output.find("next frame\ttrue")) << output;
    EXPECT_NE(std::string::npos, output.find("stopped\tfalse")) << output;
    ExpectRecording(fDir + "/data/Documents/take.aif", 44100);
}

TEST_F(MediaRecorderTest, TheSampleRateFormsSetTheFilesRate)
{
    // Three recorders at once: the default rate, a fraction, a string; each
    // stops once it has written half a second.
    const std::string output = Run(kSizeOf + R"(
        local recorders = {}
        for i, rate in ipairs({false, 22050.7, "8000"}) do
            local path = system.pathForFile("take" .. i .. ".aif", system.DocumentsDirectory)
            local r = media.newRecording(path)
            if rate then r:setSampleRate(rate) end
            print("rate", i, r:getSampleRate())
            r:startRecording()
            recorders[i] = {r, path}
        end
        Runtime:addEventListener("enterFrame", function()
            for _, r in ipairs(recorders) do
                if r[1]:isRecording() and sizeOf(r[2]) >= r[1]:getSampleRate() then
                    r[1]:stopRecording()
                    stopped = (stopped or 0) + 1
                end
            end
            if stopped == #recorders then os.exit(0) end
        end)
    )", 120, "in.raw");
    EXPECT_NE(std::string::npos, output.find("rate\t2\t22050")) << output;
    const int rates[] = {44100, 22050, 8000};
    for (int i = 0; i < 3; ++i) {
        ExpectRecording(fDir + "/data/Documents/take" + std::to_string(i + 1) + ".aif", rates[i]);
    }
}

TEST_F(MediaRecorderTest, WithoutPermissionNoFileIsMade)
{
    // Stopped before the answer, or no capture device: idle, and no file.
    const struct {
        const char* name;
        const char* input;
        bool stopAtOnce;
    } cases[] = {
        {"stopped before the answer", "in.raw", true},
        {"no capture device", "missing.raw", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::system(("rm -rf '" + fDir + "/data'").c_str());
        const std::string output = Run(std::string(R"(
            local path = system.pathForFile("take.aif", system.DocumentsDirectory)
            local recorder = media.newRecording(path)
            recorder:startRecording()
            )") + (c.stopAtOnce ? "recorder:stopRecording()" : "") + R"(
            local frames = 0
            Runtime:addEventListener("enterFrame", function()
                frames = frames + 1
                if frames == 10 then
                    print("recording", recorder:isRecording(), io.open(path) ~= nil)
                    recorder:stopRecording()
                end
            end)
        )", 12, c.input);
        EXPECT_NE(std::string::npos, output.find("recording\tfalse\tfalse")) << output;
    }
}

} // namespace
