// The mixer on OpenAL Soft's null output with a clock the test moves:
// channel table and reservation, loops, time limits frozen by pause, fades,
// refusal during an interruption, shared and streamed data, and disposal.
#include "Vex_ALmixer.h"
#include "breakable_stream.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The mixer's time in seconds, while its limits and fades are given in milliseconds. It is atomic
// because the test moves it while the bookkeeping thread runs.
std::atomic<double> sNow(100.0);

double TestClock()
{
    return sNow.load();
}

// One call of the finished callback. The flag is true when the sound played to its end, and false
// when a halt, a time limit or a fade-out cut it short.
struct Finish {
    int channel;
    bool finished;
};

// Guards sFinishes: callbacks arrive from the mixer's thread when a sound ends there, and on the
// test's thread from calls that halt channels.
std::mutex sFinishMutex;
std::vector<Finish> sFinishes;

void RecordFinish(int channel, ALuint, ALmixer_Data*, bool finished, void*)
{
    std::lock_guard<std::mutex> lock(sFinishMutex);
    sFinishes.push_back({channel, finished});
}

// Returns a copy, so a test can examine the list without the lock while further callbacks are
// added.
std::vector<Finish> Finishes()
{
    std::lock_guard<std::mutex> lock(sFinishMutex);
    return sFinishes;
}

// Waits (real time) until done() holds; false after timeout.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000)
{
    // Uses the real clock, not sNow, so a wait times out even when the test's clock stands still.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Waits until the bookkeeping thread has made a whole pass after this call.
void Pass()
{
    const uint32_t start = ALmixer_GetBookkeepingPasses();
    // Two more passes are needed: the next one counted may have begun before this call and read
    // the old clock. From a count of 7, pass 8 may be that one, and pass 9 began after it.
    ASSERT_TRUE(WaitFor([start] { return ALmixer_GetBookkeepingPasses() >= start + 2; }, 10000));
}

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The last argument, 0, keeps a driver already chosen in the environment.
        setenv("ALSOFT_DRIVERS", "null", 0);
        // A writable array, because mkdtemp replaces the X's in place.
        char dir[] = "/tmp/psmixer-XXXXXX";
        ASSERT_TRUE(mkdtemp(dir));
        fDir = dir;
        // The clock and the list of finishes are static and outlive each test, so both are reset
        // before the mixer starts.
        sNow = 100.0;
        ALmixer_SetClock(TestClock);
        {
            std::lock_guard<std::mutex> lock(sFinishMutex);
            sFinishes.clear();
        }
        // Zeros ask for the defaults, which give the 16 channels the tests below count on.
        ASSERT_TRUE(ALmixer_Init(0, 0, 0)) << ALmixer_GetError();
        ALmixer_SetPlaybackFinishedCallback(RecordFinish, nullptr);
    }

    void TearDown() override
    {
        // The mixer quits first, while its clock function is still set and the sound files are
        // still in place.
        ALmixer_Quit();
        ALmixer_SetClock(nullptr);
        std::system(("rm -rf '" + fDir + "'").c_str());
    }

    // A 16-bit sine of ms milliseconds.
    std::string Tone(const std::string& name, int ms, int channels = 1, int rate = 44100)
    {
        const std::string path = fDir + "/" + name;
        SF_INFO info = {};
        info.samplerate = rate;
        info.channels = channels;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
        // Whole frames, rounded down: 60 ms at 44100 Hz is 2646 frames, and 5 ms would be 220.
        const int frames = rate * ms / 1000;
        std::vector<short> data((size_t)frames * channels);
        for (int i = 0; i < frames; ++i) {
            for (int c = 0; c < channels; ++c) {
                // Samples are interleaved, and every channel of a frame gets the same value.
                data[(size_t)i * channels + c] = (short)(8000 * std::sin(2 * M_PI * 440.0 * i / rate));
            }
        }
        sf_writef_short(f, data.data(), frames);
        sf_close(f);
        return path;
    }

    ALmixer_Data* Load(const std::string& path, bool predecoded, bool accessData = false, uint32_t bufferSize = 4096)
    {
        ALmixer_Data* d = ALmixer_LoadSample(path.c_str(), bufferSize, predecoded, 0, 0, 0, accessData);
        EXPECT_TRUE(d) << ALmixer_GetError();
        return d;
    }

    ALfloat Gain(int channel)
    {
        // A gain is never negative, so -1 remains visible if the source can't be read.
        ALfloat gain = -1;
        alGetSourcef(ALmixer_GetSource(channel), AL_GAIN, &gain);
        return gain;
    }

    std::string fDir;
};

TEST_F(MixerTest, ChannelTableReservationAndResizing)
{
    // An argument of -1 only asks for the number of channels and changes nothing.
    EXPECT_EQ(16, ALmixer_AllocateChannels(-1));
    // A second start is refused and must not resize the running mixer's table.
    EXPECT_FALSE(ALmixer_Init(0, 8, 0));
    EXPECT_EQ(16, ALmixer_AllocateChannels(-1));

    ALmixer_Data* d = Load(Tone("long.wav", 2000), true);
    // Reserves channels 0 to 13. A play on channel -1 skips them, so it finds 14, then 15, then
    // nothing.
    EXPECT_EQ(14, ALmixer_ReserveChannels(14));
    EXPECT_EQ(14, ALmixer_PlayChannel(-1, d, 0));
    EXPECT_EQ(15, ALmixer_PlayChannel(-1, d, 0));
    EXPECT_EQ(-1, ALmixer_PlayChannel(-1, d, 0));
    EXPECT_STREQ("No channels available for playing", ALmixer_GetError());
    // Reserved channels still count as free here: 16 less the 2 playing is 14, while none of the
    // unreserved ones is left.
    EXPECT_EQ(14, ALmixer_CountAllFreeChannels());
    EXPECT_EQ(0, ALmixer_CountUnreservedFreeChannels());
    // Reservation only affects the automatic choice; a reserved channel can be played by its
    // number. Channels 0, 14 and 15 now share the data, hence 3 uses.
    EXPECT_EQ(0, ALmixer_PlayChannel(0, d, 0));
    EXPECT_EQ(3u, d->in_use);
    EXPECT_EQ(-1, ALmixer_PlayChannel(16, d, 0));
    EXPECT_STREQ("Requested channel (16) exceeds maximum channel (15) because only 16 channels are allocated",
                 ALmixer_GetError());
    EXPECT_EQ(-1, ALmixer_PlayChannel(0, d, 0));
    EXPECT_STREQ("Requested channel (0) is in use", ALmixer_GetError());
    EXPECT_EQ(-1, ALmixer_PlayChannel(1, nullptr, 0));

    // Shrinking halts the channels it removes (not finished); growing adds sources.
    EXPECT_EQ(4, ALmixer_AllocateChannels(4));
    // The halts are reported before AllocateChannels returns, in channel order, so no wait is
    // needed. Channels 14 and 15 go, which leaves channel 0 as the one use.
    std::vector<Finish> f = Finishes();
    ASSERT_EQ(2u, f.size());
    EXPECT_EQ(14, f[0].channel);
    EXPECT_FALSE(f[0].finished);
    EXPECT_EQ(1u, d->in_use);
    EXPECT_EQ(20, ALmixer_AllocateChannels(20));
    const ALuint source = ALmixer_GetSource(19);
    EXPECT_NE(0u, source);
    EXPECT_EQ(19, ALmixer_GetChannel(source));
    EXPECT_EQ(-1, ALmixer_GetChannel(source + 1000));
    // The result counts the channels halted: 0 for idle channel 5, then 1 for -1, which covers all
    // channels while only channel 0 is playing.
    EXPECT_EQ(0, ALmixer_HaltChannel(5));
    EXPECT_EQ(1, ALmixer_HaltChannel(-1));
    EXPECT_EQ(0u, d->in_use);
    EXPECT_EQ(16, ALmixer_AllocateChannels(0));
}

TEST_F(MixerTest, LoopsPlayTheSoundAgainThenFinish)
{
    // Predecoded and streamed (small buffers: the stream needs refills and a rewind).
    ALmixer_Data* predecoded = Load(Tone("short.wav", 60), true);
    // 150 ms is 6615 frames or 13230 bytes, which takes seven buffers of 2048 bytes, so it can't
    // be decoded whole into the first one.
    ALmixer_Data* streamed = Load(Tone("stream.wav", 150), false, false, 2048);
    ASSERT_FALSE(streamed->decoded_all);
    for (ALmixer_Data* d : {predecoded, streamed}) {
        SCOPED_TRACE(d->decoded_all ? "predecoded" : "streamed");
        {
            std::lock_guard<std::mutex> lock(sFinishMutex);
            sFinishes.clear();
        }
        const auto start = std::chrono::steady_clock::now();
        // 2 loops mean two repeats after the first play, three plays in all.
        const int channel = ALmixer_PlayChannel(-1, d, 2);
        ASSERT_GE(channel, 0) << ALmixer_GetError();
        ASSERT_TRUE(WaitFor([] { return !Finishes().empty(); }));
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Playback runs in real time whatever sNow says. For the 60 ms sound the bounds are 165
        // and 2180 ms; the lower one would catch a lost loop.
        EXPECT_GE(ms, 3 * d->total_time - 15);
        EXPECT_LT(ms, 3 * d->total_time + 2000);
        EXPECT_TRUE(Finishes()[0].finished);
        EXPECT_EQ(0, ALmixer_IsActiveChannel(channel));
    }
}

TEST_F(MixerTest, ATimeLimitIsFrozenWhilePaused)
{
    ALmixer_Data* d = Load(Tone("loop.wav", 100), true);
    // The sound loops for ever, so only the limit of 1000 ms, counted from 100.0, can end it.
    const int channel = ALmixer_PlayChannelTimed(-1, d, -1, 1000);
    ASSERT_GE(channel, 0);
    sNow = 100.4;
    EXPECT_EQ(1, ALmixer_PauseChannel(channel));
    // Pausing a paused channel changes nothing and counts 0; resuming a playing one below does the
    // same.
    EXPECT_EQ(0, ALmixer_PauseChannel(channel));
    // 0.4 s were used before the pause, so 0.6 s remain however long it lasts. Resumed at 105.4,
    // the channel is due to end at 106.0: it still plays at 105.95 and is halted at 106.01.
    sNow = 105.4;
    Pass();
    EXPECT_EQ(1, ALmixer_IsPausedChannel(channel));
    EXPECT_EQ(1, ALmixer_ResumeChannel(channel));
    EXPECT_EQ(0, ALmixer_ResumeChannel(channel));
    sNow = 105.95;
    Pass();
    EXPECT_EQ(1, ALmixer_IsPlayingChannel(channel));
    EXPECT_TRUE(Finishes().empty());
    sNow = 106.01;
    ASSERT_TRUE(WaitFor([] { return !Finishes().empty(); }));
    EXPECT_FALSE(Finishes()[0].finished);

    // A negative limit removes it; 0 halts at once.
    const int again = ALmixer_PlayChannelTimed(-1, d, -1, 200);
    EXPECT_EQ(1, ALmixer_ExpireChannel(again, -20));
    // Without the call above, the limit of 200 ms set at 106.01 would have run out at 106.21.
    sNow = 107.0;
    Pass();
    EXPECT_EQ(1, ALmixer_IsPlayingChannel(again));
    EXPECT_EQ(1, ALmixer_ExpireChannel(again, 0));
    EXPECT_EQ(0, ALmixer_IsActiveChannel(again));
}

TEST_F(MixerTest, FadesFollowTheClockWithinEachChannelsLimits)
{
    ALmixer_Data* d = Load(Tone("loop.wav", 100), true);
    const int a = ALmixer_PlayChannel(-1, d, -1);
    const int b = ALmixer_PlayChannel(-1, d, -1);
    EXPECT_TRUE(ALmixer_SetMaxVolumeChannel(a, 0.5f));
    // A fade of 0 ms applies at once, with no pass to wait for. Each channel clamps the target to
    // its own maximum, so the same call gives 0.5 on one and 1.0 on the other.
    EXPECT_EQ(2, ALmixer_FadeChannel(-1, 0, 1.0f));
    EXPECT_FLOAT_EQ(0.5f, Gain(a));
    EXPECT_FLOAT_EQ(1.0f, Gain(b));

    // From 1 to 0 in a second: 0.5 at 100.5, where the pause freezes it. After resuming at 103.0
    // the remaining half second gives 0.25 at 103.25 and 0 from 103.5 on.
    EXPECT_EQ(1, ALmixer_FadeChannel(b, 1000, 0.0f));
    sNow = 100.5;
    Pass();
    EXPECT_NEAR(0.5, Gain(b), 0.01);
    EXPECT_EQ(1, ALmixer_PauseChannel(b));
    sNow = 103.0;
    Pass();
    EXPECT_NEAR(0.5, Gain(b), 0.01);
    EXPECT_EQ(1, ALmixer_ResumeChannel(b));
    sNow = 103.25;
    Pass();
    EXPECT_NEAR(0.25, Gain(b), 0.01);
    sNow = 104.0;
    Pass();
    EXPECT_FLOAT_EQ(0.0f, Gain(b));
    // A plain fade to silence leaves the channel playing; only a fade-out halts it.
    EXPECT_EQ(1, ALmixer_IsPlayingChannel(b));

    // Max 0.3 below a min of 0.5 takes the min along.
    EXPECT_TRUE(ALmixer_SetMinVolumeChannel(a, 0.5f));
    EXPECT_TRUE(ALmixer_SetMaxVolumeChannel(a, 0.3f));
    EXPECT_FLOAT_EQ(0.3f, ALmixer_GetMinVolumeChannel(a));
    EXPECT_FLOAT_EQ(0.3f, ALmixer_GetMaxVolumeChannel(a));

    // Fade-out: a fade plus a time limit; it ends halted, not finished.
    EXPECT_TRUE(ALmixer_SetVolumeChannel(b, 1.0f));
    EXPECT_EQ(1, ALmixer_FadeOutChannel(b, 400));
    sNow = 104.2;
    Pass();
    EXPECT_NEAR(0.5, Gain(b), 0.01);
    sNow = 104.45;
    ASSERT_TRUE(WaitFor([] { return !Finishes().empty(); }));
    EXPECT_EQ(b, Finishes()[0].channel);
    EXPECT_FALSE(Finishes()[0].finished);

    // Fade-in starts from the channel's minimum and climbs to its gain.
    ALmixer_SetMinVolumeChannel(b, 0.0f);
    ALmixer_SetVolumeChannel(b, 1.0f);
    const int c = ALmixer_FadeInChannelTimed(b, d, -1, 1000, -1);
    EXPECT_EQ(b, c);
    // The clock has not moved since the start at 104.45, so the gain is still the minimum. A
    // quarter of the 1000 ms has passed at 104.7.
    EXPECT_FLOAT_EQ(0.0f, Gain(c));
    sNow = 104.7;
    Pass();
    EXPECT_NEAR(0.25, Gain(c), 0.01);
    EXPECT_EQ(-1, ALmixer_FadeInChannelTimed(c, d, 0, 100, -1));
    EXPECT_STREQ("Channel 1 is already in use", ALmixer_GetError());

    // The mean over all 16 channels, in use or not.
    ALmixer_HaltChannel(-1);
    ALmixer_SetVolumeChannel(-1, 1.0f);
    // Channel 0 was given a maximum of 0.3 above, and 0.2 fits under it. The mean is (15 * 1.0 +
    // 0.2) / 16 = 0.95.
    ALmixer_SetVolumeChannel(0, 0.2f);
    EXPECT_NEAR((15 + 0.2) / 16, ALmixer_GetVolumeChannel(-1), 1e-5);
}

TEST_F(MixerTest, AnInterruptionRefusesCallsAndLeavesPausedChannelsPaused)
{
    ALmixer_Data* d = Load(Tone("loop.wav", 100), true);
    const int playing = ALmixer_PlayChannel(-1, d, -1);
    const int paused = ALmixer_PlayChannel(-1, d, -1);
    // Paused by the caller before the interruption, so the end of the interruption must not resume
    // it along with the other channel.
    ALmixer_PauseChannel(paused);
    ALmixer_BeginInterruption();
    EXPECT_TRUE(ALmixer_IsInInterruption());
    EXPECT_TRUE(ALmixer_IsBookkeepingThreadStopped());
    // Each refused call answers in its own type: -1, 0, false or null. The 0 free channels
    // therefore mean a refusal here, not a full table, since 14 channels are idle.
    EXPECT_EQ(-1, ALmixer_PlayChannel(-1, d, 0));
    EXPECT_EQ(-1, ALmixer_IsPlayingChannel(playing));
    EXPECT_EQ(-1, ALmixer_HaltChannel(-1));
    EXPECT_EQ(0, ALmixer_CountAllFreeChannels());
    EXPECT_EQ(0u, ALmixer_GetSource(0));
    EXPECT_FALSE(ALmixer_SetMasterVolume(0.5f));
    EXPECT_EQ(nullptr, ALmixer_LoadSample(Tone("other.wav", 10).c_str(), 0, true, 0, 0, 0, false));
    ALmixer_EndInterruption();
    EXPECT_FALSE(ALmixer_IsInInterruption());
    // The bookkeeping thread is running again by the time EndInterruption returns, so the channels
    // can be queried at once.
    EXPECT_FALSE(ALmixer_IsBookkeepingThreadStopped());
    EXPECT_EQ(1, ALmixer_IsPlayingChannel(playing));
    EXPECT_EQ(1, ALmixer_IsPausedChannel(paused));
}

TEST_F(MixerTest, PredecodedDataIsSharedAndStreamedDataIsNot)
{
    ALmixer_Data* shared = Load(Tone("shared.wav", 500), true);
    EXPECT_EQ(0, ALmixer_PlayChannel(-1, shared, 0));
    EXPECT_EQ(1, ALmixer_PlayChannel(-1, shared, 0));
    EXPECT_EQ(2u, shared->in_use);

    // 500 ms is 44100 bytes, about eleven buffers of 4096, so the data stays a stream.
    ALmixer_Data* streamed = Load(Tone("stream.wav", 500), false, false, 4096);
    ASSERT_FALSE(streamed->decoded_all);
    EXPECT_EQ(500, ALmixer_GetTotalTime(streamed));
    EXPECT_EQ(2, ALmixer_PlayChannel(-1, streamed, 0));
    // A stream has one read position and one set of queued buffers, so it can serve only one
    // channel at a time, unlike the predecoded data above.
    EXPECT_EQ(-1, ALmixer_PlayChannel(-1, streamed, 0));
    EXPECT_STREQ("Can't play shared streamed sample because it is already in use", ALmixer_GetError());

    // A stream that fits in its first buffer is predecoded and keeps its sample.
    ALmixer_Data* small = Load(Tone("small.wav", 10), false, false, 8192);
    EXPECT_TRUE(small->decoded_all);
    EXPECT_TRUE(small->sample);
    EXPECT_EQ(10, small->total_time);

    // Start-up buffers are capped by the queue; a queue of 1 becomes 12.
    ALmixer_Data* capped = ALmixer_LoadSample(Tone("capped.wav", 500).c_str(), 1024, false, 6, 20, 0, false);
    ASSERT_TRUE(capped);
    EXPECT_EQ(6u, capped->num_startup_buffers);
    ALmixer_Data* defaulted = ALmixer_LoadSample(Tone("defaulted.wav", 500).c_str(), 1024, false, 1, 0, 0, false);
    ASSERT_TRUE(defaulted);
    EXPECT_EQ(12u, defaulted->max_queue_buffers);
}

TEST_F(MixerTest, AStreamWhoseRewindFailsAtStartUpPlaysWhatItHasAndReportsItsChannel)
{
    // 50 ms in buffers of 2048 bytes: the third start-up buffer reaches the
    // end, and the loop's rewind fails. The channel still plays those buffers.
    BreakableStream* stream = BreakableStream::Open(Tone("broken.wav", 50).c_str());
    ASSERT_TRUE(stream);
    // The 50 ms are 4410 bytes: two full buffers and 314 bytes. Six start-up buffers want more
    // than that, so the rewind for the loop happens inside the play call.
    ALmixer_Data* d = ALmixer_LoadSample_RW(&stream->base, "wav", 2048, false, 12, 6, 2, false);
    ASSERT_TRUE(d) << ALmixer_GetError();
    ASSERT_FALSE(d->decoded_all);
    // Broken only after loading, so that the load itself succeeds and the failure falls in the
    // play call.
    stream->broken = true;
    const int channel = ALmixer_PlayChannel(3, d, 1);
    // The channel number is returned although an error is set, so the error text alone doesn't
    // mean that the play failed.
    EXPECT_EQ(3, channel);
    EXPECT_STREQ("Rewind failed", ALmixer_GetError());
    EXPECT_EQ(1, ALmixer_IsActiveChannel(3));
    ASSERT_TRUE(WaitFor([] { return !Finishes().empty(); }));
    const std::vector<Finish> f = Finishes();
    ASSERT_EQ(1u, f.size());
    EXPECT_EQ(3, f[0].channel);
    EXPECT_TRUE(f[0].finished);
    EXPECT_EQ(0, ALmixer_IsActiveChannel(3));
}

TEST_F(MixerTest, DataDisposedOfWhilePlayingIsFreedWhenItsLastChannelStops)
{
    ALmixer_Data* d = Load(Tone("busy.wav", 1000), true);
    const int a = ALmixer_PlayChannel(-1, d, -1);
    const int b = ALmixer_PlayChannel(-1, d, -1);
    // Two channels still use the data, so this only marks it for disposal. The first halt leaves
    // one use and the data stays; the second frees it.
    ALmixer_FreeData(d);
    EXPECT_TRUE(ALmixer_IsDataLoaded(d));
    ALmixer_HaltChannel(a);
    EXPECT_TRUE(ALmixer_IsDataLoaded(d));
    ALmixer_HaltChannel(b);
    // The data is gone here: its address may still be asked about, but its fields must no longer
    // be read.
    EXPECT_FALSE(ALmixer_IsDataLoaded(d));

    // Disposed of during an interruption: freed when it ends.
    ALmixer_Data* e = Load(Tone("idle.wav", 100), true);
    ALmixer_BeginInterruption();
    // No channel uses this data, so it is the interruption alone that delays the freeing.
    ALmixer_FreeData(e);
    EXPECT_TRUE(ALmixer_IsDataLoaded(e));
    ALmixer_EndInterruption();
    EXPECT_FALSE(ALmixer_IsDataLoaded(e));
}

TEST_F(MixerTest, SeekingPredecodedDataUploadsWholeFrames)
{
    // 16-bit stereo at 44100 Hz: 7 ms is byte 1235, inside a frame of 4 bytes.
    ALmixer_Data* d = Load(Tone("stereo.wav", 300, 2), true, true);
    ASSERT_TRUE(d->sample);
    EXPECT_EQ(1, ALmixer_SeekData(d, 7));
    // Byte 1235 is rounded down to 1232, which is frame 308, and everything from there on is
    // uploaded.
    EXPECT_EQ(d->total_bytes - 1232, d->loaded_bytes);
    // A position beyond the 300 ms is not refused: it is held near the end, leaving 8 bytes, or
    // two stereo frames, rather than an empty buffer.
    EXPECT_EQ(1, ALmixer_SeekData(d, 10000));
    EXPECT_EQ(8u, d->loaded_bytes);
    ALint size = 0;
    // Asks OpenAL for the size of the real buffer, so the check doesn't rest on the mixer's own
    // count.
    alGetBufferi(d->buffers[0], AL_SIZE, &size);
    EXPECT_EQ(8, size);
    EXPECT_TRUE(ALmixer_RewindData(d));
    EXPECT_EQ(d->total_bytes, d->loaded_bytes);

    ALmixer_PlayChannel(-1, d, -1);
    // OpenAL refuses new data for a buffer attached to a source, so this kind of seek has to wait
    // until no channel plays the data.
    EXPECT_EQ(0, ALmixer_SeekData(d, 5));
    EXPECT_STREQ("Cannot seek on predecoded data while instances are playing", ALmixer_GetError());
    ALmixer_Data* unkept = Load(Tone("unkept.wav", 100), true);
    EXPECT_EQ(0, ALmixer_SeekData(unkept, 5));
    EXPECT_STREQ("Cannot seek because access_data flag was set false when data was initialized", ALmixer_GetError());
}

} // namespace
