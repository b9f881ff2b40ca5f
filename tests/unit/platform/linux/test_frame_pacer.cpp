// The real-time loop's frame deadlines: exact on average at any frame rate,
// on time when the loop keeps up, restarted (no burst of frames) after a stall.
#include "Vex_LinuxFramePacer.h"

#include <gtest/gtest.h>

using Vex::LinuxFramePacer;

namespace {

constexpr U64 kSecond = 1000000000u;

// The loop as the view runs it: each frame waits until its deadline and the
// work takes nothing.
U64 RunFrames(LinuxFramePacer& pacer, U64 now, int frames)
{
    for (int i = 0; i < frames; ++i) {
        now = pacer.Next(now);
    }
    return now;
}

} // namespace

TEST(LinuxFramePacer, FramesAverageTheirRateExactly)
{
    // fps, seconds: 60 fps must not run at 1000 / 16 = 62.5 frames a second.
    const struct {
        U32 fps;
        int seconds;
    } cases[] = {{60, 5}, {30, 5}, {24, 3}, {59, 7}};
    for (const auto& c : cases) {
        LinuxFramePacer pacer;
        const U64 start = 123456789u;
        pacer.Start(start, c.fps);
        const U64 end = RunFrames(pacer, start, (int)c.fps * c.seconds);
        EXPECT_EQ(start + (U64)c.seconds * kSecond, end) << c.fps << " fps";
    }
    // Single intervals stay within a nanosecond of the period.
    LinuxFramePacer pacer;
    pacer.Start(0, 60);
    U64 previous = 0;
    for (int i = 0; i < 120; ++i) {
        const U64 due = pacer.Next(previous);
        EXPECT_NEAR((double)kSecond / 60, (double)(due - previous), 1.0);
        previous = due;
    }
}

TEST(LinuxFramePacer, AStallStartsANewRunInsteadOfCatchingUp)
{
    LinuxFramePacer pacer;
    pacer.Start(0, 60);
    U64 now = RunFrames(pacer, 0, 10);
    // Half a period late: still on the old schedule.
    EXPECT_EQ(11 * kSecond / 60, pacer.Next(now + kSecond / 120));
    // A one-second stall: the next frame is now, the one after a period later.
    now = 2 * kSecond;
    EXPECT_EQ(now, pacer.Next(now));
    EXPECT_EQ(now + kSecond / 60, pacer.Next(now));
    // No rate given: 30 frames a second.
    pacer.Start(0, 0);
    EXPECT_EQ(kSecond / 30, pacer.Next(0));
}
