// The FFmpeg video decoder on a clip made by ffmpeg at test time: a second
// each of red, green and blue at 10 frames a second.
#include "Vex_LinuxVideoDecoder.h"
#include "video_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

using Vex::LinuxVideoDecoder;

// Checks the decoder on a generated clip that the tests share: pictures asked for by time,
// looping, stepping to the end, and inputs that must be refused. Clip() makes the file on its
// first call and keeps it for the later ones, and the tests require a path that is not empty
// before they open it. Time and order are judged by colour: CentreColour reduces the current
// picture to one letter, which tells in which second of the clip it lies.
const std::string& Clip()
{
    static const VideoTestSupport::ScopedFile clip(
        VideoTestSupport::MakeClip(VideoTestSupport::ProcessTempPath("decoder-clip.mp4")));
    return clip.path;
}

// 'r', 'g', 'b' for a clearly primary pixel at the picture's centre, '?' else.
char CentreColour(const LinuxVideoDecoder& decoder)
{
    const unsigned char* p = decoder.Pixels();
    // A missing picture has its own mark, '-', so a failed comparison tells it from a wrong
    // colour.
    if (!p) {
        return '-';
    }
    // Four bytes a pixel, rows without padding: in a 32 by 24 picture this is (12 * 32 + 16) * 4 =
    // 1600 bytes in.
    p += ((decoder.Height() / 2) * decoder.Width() + decoder.Width() / 2) * 4;
    if (p[0] > 200 && p[1] < 60 && p[2] < 60) {
        return 'r';
    }
    if (p[1] > 200 && p[0] < 60 && p[2] < 60) {
        return 'g';
    }
    if (p[2] > 200 && p[0] < 60 && p[1] < 60) {
        return 'b';
    }
    return '?';
}

TEST(VideoDecoder, PicturesFollowTheGivenTime)
{
    ASSERT_FALSE(Clip().empty()) << "ffmpeg could not make the clip";
    LinuxVideoDecoder decoder;
    EXPECT_TRUE(std::isnan(decoder.Duration()));
    EXPECT_EQ(nullptr, decoder.Pixels());
    std::string error;
    ASSERT_TRUE(decoder.Open(Clip(), LinuxVideoDecoder::Options(), &error)) << error;
    EXPECT_EQ(32, decoder.Width());
    EXPECT_EQ(24, decoder.Height());
    EXPECT_NEAR(3.0, decoder.Duration(), 0.05);
    EXPECT_FALSE(decoder.IsLive());

    // Forwards, backwards (a seek), the same time twice, far ahead and past the end.
    const struct {
        double time;
        char colour;
        LinuxVideoDecoder::Result result;
    } kSteps[] = {
        {0.0, 'r', LinuxVideoDecoder::kFrame},  {0.55, 'r', LinuxVideoDecoder::kFrame},
        {0.55, 'r', LinuxVideoDecoder::kSame},  {1.25, 'g', LinuxVideoDecoder::kFrame},
        {0.3, 'r', LinuxVideoDecoder::kFrame},  {2.5, 'b', LinuxVideoDecoder::kFrame},
        {1.0, 'g', LinuxVideoDecoder::kFrame},  {2.95, 'b', LinuxVideoDecoder::kFrame},
        {3.5, 'b', LinuxVideoDecoder::kEnded},  {0.0, 'r', LinuxVideoDecoder::kFrame},
    };
    // One decoder takes all the steps, so each result depends on the position before it: the
    // second 0.55 finds its picture already shown and gives kSame. At 3.5 the last blue picture
    // stays readable, and 0.0 then plays again.
    for (const auto& step : kSteps) {
        EXPECT_EQ(step.result, decoder.FrameAt(step.time)) << "at " << step.time;
        EXPECT_EQ(step.colour, CentreColour(decoder)) << "at " << step.time;
        EXPECT_LE(decoder.FrameTime(), std::max(step.time, 0.0) + 1e-3);
    }

    decoder.Close();
    EXPECT_FALSE(decoder.IsOpen());
    EXPECT_EQ(nullptr, decoder.Pixels());
    EXPECT_EQ(LinuxVideoDecoder::kError, decoder.FrameAt(0));
}

TEST(VideoDecoder, LoopsAndStepsInStreamOrder)
{
    ASSERT_FALSE(Clip().empty());
    LinuxVideoDecoder::Options options;
    options.loop = true;
    LinuxVideoDecoder decoder;
    ASSERT_TRUE(decoder.Open(Clip(), options));
    // Looping wraps the time by the length of 3 s: 4.5 falls at 1.5 (green), 8.2 at 2.2 (blue).
    EXPECT_EQ(LinuxVideoDecoder::kFrame, decoder.FrameAt(4.5));
    EXPECT_EQ('g', CentreColour(decoder));
    EXPECT_EQ(LinuxVideoDecoder::kFrame, decoder.FrameAt(8.2));
    EXPECT_EQ('b', CentreColour(decoder));

    LinuxVideoDecoder stepper;
    ASSERT_TRUE(stepper.Open(Clip(), LinuxVideoDecoder::Options()));
    int frames = 0;
    // NextFrame takes no time, so this counts the stored pictures: 3 s at 10 a second make 30.
    while (stepper.NextFrame() == LinuxVideoDecoder::kFrame) {
        ++frames;
    }
    EXPECT_EQ(30, frames);
    EXPECT_EQ('b', CentreColour(stepper));
}

TEST(VideoDecoder, RefusesWhatItShouldNotOpen)
{
    ASSERT_FALSE(Clip().empty());
    const std::string damaged = VideoTestSupport::ProcessTempPath("decoder-damaged.mp4");
    ASSERT_TRUE(VideoTestSupport::WriteScrambledCopy(Clip(), damaged));
    LinuxVideoDecoder::Options remote;
    remote.remote = true;
    const struct {
        std::string url;
        LinuxVideoDecoder::Options options;
    } kCases[] = {
        {"", {}},
        {::testing::TempDir() + "/no-such-clip.mp4", {}},
        {damaged, {}},
        {"pipe:0", {}},
        {"concat:" + Clip() + "|" + Clip(), {}},
        {"file:" + Clip(), remote},
        {"concat:" + Clip(), remote},
        {"ftp://127.0.0.1/clip.mp4", remote},
    };
    for (const auto& c : kCases) {
        LinuxVideoDecoder decoder;
        std::string error;
        bool readable = decoder.Open(c.url, c.options, &error);
        // A refusal may come from Open, which must then give a message, or only from the first
        // picture.
        if (readable) {
            // A container that opens but whose pictures do not decode.
            readable = decoder.FrameAt(0) != LinuxVideoDecoder::kError && decoder.Pixels();
        } else {
            EXPECT_FALSE(error.empty()) << c.url;
        }
        EXPECT_FALSE(readable) << c.url;
    }
    std::remove(damaged.c_str());
}

} // namespace
