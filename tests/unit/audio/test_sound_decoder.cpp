// The sound decoder over libsndfile, on fixtures written at test time with
// libsndfile itself: formats, channel counts, the end of a file, rewinding
// and seeking, and what is not sound.
#include "Vex_SoundDecoder.h"
#include "breakable_stream.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const int kFrames = 4410;

// Channel c of frame f of the fixtures: a slow ramp per channel, distinct and exact in 16 bits.
short SampleAt(int f, int c)
{
    // Values run from -8000 to 7999. The ramp wraps on the way: frame 2285 gives 7995, frame 2286
    // gives -7998. The limited height leaves room for mixing in half of another channel without
    // clipping.
    return (short)(((f * 7 + c * 1000) % 16000) - 8000);
}

class SoundDecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char dir[] = "/tmp/psdecoder-XXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        fDir = dir;
        ASSERT_TRUE(SoundDecoder_Init());
    }
    void TearDown() override
    {
        SoundDecoder_Quit();
        std::system(("rm -rf '" + fDir + "'").c_str());
    }

    // Writes kFrames frames of the ramp; false when libsndfile cannot write the format.
    bool Write(const std::string& name, int format, int channels, int rate)
    {
        SF_INFO info = {};
        info.samplerate = rate;
        info.channels = channels;
        info.format = format;
        if (!sf_format_check(&info)) {
            return false;
        }
        SNDFILE* f = sf_open((fDir + "/" + name).c_str(), SFM_WRITE, &info);
        if (!f) {
            return false;
        }
        std::vector<short> data((size_t)kFrames * channels);
        for (int i = 0; i < kFrames; ++i) {
            for (int c = 0; c < channels; ++c) {
                // Samples are interleaved: in a stereo file frame 1 occupies elements 2 and 3. The
                // tests index decoded buffers the same way.
                data[(size_t)i * channels + c] = SampleAt(i, c);
            }
        }
        // The count is in frames, not samples: for six channels it is still 4410, and 26460 shorts
        // are read from data.
        sf_writef_short(f, data.data(), kFrames);
        // Closing completes the header and flushes the data, so it has to happen before a test
        // opens the file for decoding.
        sf_close(f);
        return true;
    }

    // Asks for signed 16-bit little-endian samples and leaves the other two fields at 0, so the
    // file's own rate and channel count come back, except that three channels become two. The
    // result is null when the file is refused; otherwise the test releases it with
    // SoundDecoder_FreeSample.
    Sound_Sample* Open(const std::string& name, uint32_t bufferSize = 4096)
    {
        SoundDecoder_AudioInfo desired = {kSoundFormatS16LSB, 0, 0};
        return SoundDecoder_NewSampleFromFile((fDir + "/" + name).c_str(), &desired, bufferSize);
    }

    std::string fDir;
};

// One row of the table below. The tolerance is the largest difference allowed in a 16-bit sample:
// 0 for lossless storage, 256 for 8-bit files, since one 8-bit step equals 256 steps at 16 bits.
struct FormatCase {
    const char* name;
    int format;
    int channels;
    int rate;
    int expectedChannels;
    int tolerance;  // per sample; -1: lossy, only the length is checked
};

TEST_F(SoundDecoderTest, DecodesEachFormatWholeAndInOrder)
{
    // Besides the formats, the rows cover an upper-case extension, a name without one, which
    // leaves just the contents to go by, and six channels passing through unmixed.
    const FormatCase cases[] = {
        {"pcm16.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 1, 0},
        {"pcm8.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 2, 8000, 2, 256},
        {"bigendian.aiff", SF_FORMAT_AIFF | SF_FORMAT_PCM_16 | SF_ENDIAN_BIG, 2, 44100, 2, 0},
        {"lossless.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 44100, 1, 0},
        {"vorbis.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, 44100, 1, -1},
        {"layer3.mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 1, 44100, 1, -1},
        {"UPPER.WAV", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 11025, 1, 0},
        {"no_extension", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, 11025, 2, 0},
        {"surround.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 6, 44100, 6, 0},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(Write(c.name, c.format, c.channels, c.rate));
        Sound_Sample* s = Open(c.name);
        ASSERT_TRUE(s) << SoundDecoder_GetError();
        EXPECT_EQ(c.rate, (int)s->actual.rate);
        EXPECT_EQ(c.expectedChannels, (int)s->actual.channels);
        EXPECT_EQ(kSoundFormatS16LSB, s->actual.format);
        EXPECT_TRUE(s->flags & SOUND_SAMPLEFLAG_CANSEEK);
        const int32_t duration = SoundDecoder_GetDuration(s);
        const uint32_t bytes = SoundDecoder_DecodeAll(s);
        EXPECT_TRUE(s->flags & SOUND_SAMPLEFLAG_EOF);
        const int frames = (int)(bytes / (2 * c.expectedChannels));
        if (c.tolerance < 0) {
            // Encoders pad the ends: about the same length.
            EXPECT_NEAR(kFrames, frames, 2400);
            EXPECT_NEAR(kFrames * 1000.0 / c.rate, duration, 60);
        } else {
            EXPECT_EQ(kFrames, frames);
            // Rounded to the nearest millisecond: 4410 frames at 8000 Hz last 551.25 ms, reported
            // as 551.
            EXPECT_EQ((int)(kFrames * 1000.0 / c.rate + 0.5), duration);
            const short* pcm = (const short*)s->buffer;
            int worst = 0;
            for (int f = 0; f < kFrames; ++f) {
                for (int ch = 0; ch < c.expectedChannels; ++ch) {
                    worst = std::max(worst, std::abs(pcm[f * c.expectedChannels + ch] - SampleAt(f, ch)));
                }
            }
            EXPECT_LE(worst, c.tolerance);
        }
        SoundDecoder_FreeSample(s);
    }
}

TEST_F(SoundDecoderTest, ChannelsTheOutputLacksAreSpreadOverTheKeptOnes)
{
    ASSERT_TRUE(Write("three.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 3, 8000));
    Sound_Sample* s = Open("three.wav");
    ASSERT_TRUE(s);
    EXPECT_EQ(2, s->actual.channels);
    ASSERT_EQ((uint32_t)kFrames * 4, SoundDecoder_DecodeAll(s));
    const short* pcm = (const short*)s->buffer;
    for (int f : {0, 1, 1000, kFrames - 1}) {
        // The third channel goes at half strength into both outputs. Frame 0 holds -8000, -7000
        // and -6000, so the pair is -11000 and -10000. In frame 1 the third sample is -5993 and
        // integer division gives -2996, not -2997, so the decoder must drop the fraction the same
        // way.
        const int centre = SampleAt(f, 2) / 2;
        EXPECT_EQ(SampleAt(f, 0) + centre, pcm[f * 2]);
        EXPECT_EQ(SampleAt(f, 1) + centre, pcm[f * 2 + 1]);
    }
    SoundDecoder_FreeSample(s);
}

TEST_F(SoundDecoderTest, EndOfFileRewindAndSeek)
{
    ASSERT_TRUE(Write("ramp.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100));
    // 2000 bytes hold 1000 mono frames, so the 8820 bytes of the file need at least five calls.
    Sound_Sample* s = Open("ramp.wav", 2000);
    ASSERT_TRUE(s);
    uint32_t total = 0;
    for (uint32_t n; (n = SoundDecoder_Decode(s)) > 0;) {
        total += n;
    }
    EXPECT_EQ((uint32_t)kFrames * 2, total);
    EXPECT_TRUE(s->flags & SOUND_SAMPLEFLAG_EOF);
    // Once the end is reached, another decode gives 0 bytes and an error. The loop above stops on
    // any 0, which is why the flag is checked separately.
    EXPECT_EQ(0u, SoundDecoder_Decode(s));
    EXPECT_STREQ("Cannot operate on sample because already at EOF", SoundDecoder_GetError());

    ASSERT_TRUE(SoundDecoder_Rewind(s));
    EXPECT_FALSE(s->flags & SOUND_SAMPLEFLAG_EOF);
    ASSERT_EQ(2000u, SoundDecoder_Decode(s));
    EXPECT_EQ(SampleAt(0, 0), ((short*)s->buffer)[0]);

    // 50 ms at 44100 Hz is frame 2205.
    ASSERT_TRUE(SoundDecoder_Seek(s, 50));
    ASSERT_GT(SoundDecoder_Decode(s), 0u);
    // Frame 2205 holds 7435 and frame 0 holds -8000, so a seek that stayed at the start would
    // show.
    EXPECT_EQ(SampleAt(2205, 0), ((short*)s->buffer)[0]);
    SoundDecoder_FreeSample(s);

    // Freeing twice is reported, not done.
    SoundDecoder_FreeSample(s);
    EXPECT_STREQ("SoundDecoder_FreeSample: Internal Error, sample does not exist in linked list.",
                 SoundDecoder_GetError());
}

TEST_F(SoundDecoderTest, AFailedRewindOrSeekIsReportedAsAFailure)
{
    ASSERT_TRUE(Write("ramp.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100));
    BreakableStream* stream = BreakableStream::Open((fDir + "/ramp.wav").c_str());
    ASSERT_TRUE(stream);
    Sound_Sample* s = SoundDecoder_NewSample(&stream->base, "wav", nullptr, 4096);
    ASSERT_TRUE(s) << SoundDecoder_GetError();
    ASSERT_GT(SoundDecoder_Decode(s), 0u);
    stream->broken = true;
    EXPECT_FALSE(SoundDecoder_Seek(s, 10));
    EXPECT_STREQ("Seek failed", SoundDecoder_GetError());
    // The failed seek marks the sample, and while the stream stays broken neither a rewind nor a
    // decode gets anything from it.
    EXPECT_TRUE(s->flags & SOUND_SAMPLEFLAG_ERROR);
    EXPECT_FALSE(SoundDecoder_Rewind(s));
    EXPECT_STREQ("Rewind failed", SoundDecoder_GetError());
    EXPECT_EQ(0u, SoundDecoder_Decode(s));
    stream->broken = false;
    // The error isn't permanent: a rewind that succeeds makes the sample decodable again.
    EXPECT_TRUE(SoundDecoder_Rewind(s));
    EXPECT_GT(SoundDecoder_Decode(s), 0u);
    SoundDecoder_FreeSample(s);
}

TEST_F(SoundDecoderTest, WhatIsNotSoundIsAnUnsupportedCodec)
{
    // The second contents carry their length, 28, because a string built from the bare literal
    // would end at the first NUL. The literal is split after \x20 since the hex escape would
    // otherwise swallow the following f.
    const struct {
        const char* name;
        std::string contents;
    } cases[] = {
        {"notes.txt", "this is not sound at all, just some words\n"},
        {"music.m4a", std::string("\0\0\0\x20" "ftypM4A \0\0\0\0M4A mp42isom", 28)},
        {"empty.wav", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FILE* f = fopen((fDir + "/" + c.name).c_str(), "wb");
        fwrite(c.contents.data(), 1, c.contents.size(), f);
        fclose(f);
        EXPECT_EQ(nullptr, Open(c.name));
        EXPECT_STREQ("Unsupported codec", SoundDecoder_GetError());
    }
    EXPECT_EQ(nullptr, Open("missing.wav"));
    EXPECT_EQ(nullptr, SoundDecoder_NewSampleFromFile(nullptr, nullptr, 4096));
    EXPECT_STREQ("No file specified", SoundDecoder_GetError());
}

} // namespace
