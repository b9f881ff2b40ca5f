// The monotonic clock and the device-orientation vocabulary.
#include "Vex_DeviceOrientation.h"
#include "Vex_Time.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using Vex::DeviceOrientation;

// Checks the tick clock, its unit conversions and the orientation helpers against values worked
// out by hand. The clock has no fixed expected value, so a reading is bracketed by two direct
// readings of the system's monotonic clock. The orientation tests share one numbering, 0 to 6 in
// the order of the names table, and later tables use the bare numbers. Changing that order
// therefore affects every table here.
TEST(TimeTest, AbsoluteTimeFollowsTheMonotonicClock)
{
    struct timespec before, after;
    clock_gettime(CLOCK_MONOTONIC, &before);
    uint64_t ticks = Vex_GetAbsoluteTime();
    clock_gettime(CLOCK_MONOTONIC, &after);
    // Ticks are nanoseconds. The cast widens the seconds before the multiplication, so 2 s and 5
    // ns become 2000000005.
    uint64_t low = (uint64_t)before.tv_sec * 1000000000u + before.tv_nsec;
    uint64_t high = (uint64_t)after.tv_sec * 1000000000u + after.tv_nsec;
    EXPECT_LE(low, ticks);
    EXPECT_LE(ticks, high);
    uint64_t previous = ticks;
    for (int i = 0; i < 1000; i++) {
        uint64_t now = Vex_GetAbsoluteTime();
        // Equal neighbours are allowed, since two quick calls can read the same instant.
        ASSERT_GE(now, previous);
        previous = now;
    }
}

TEST(TimeTest, ConversionsTruncate)
{
    // Rounding would turn 1999999 ticks into 2 ms instead of 1. The last row is the largest 64-bit
    // value, where adding anything before the division would wrap.
    struct {
        uint64_t ticks, ms, us;
    } cases[] = {
        {0, 0, 0},
        {999, 0, 0},
        {1000, 0, 1},
        {1999999, 1, 1999},
        {1500000000ull, 1500, 1500000},
        {18446744073709551615ull, 18446744073709ull, 18446744073709551ull},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Vex_AbsoluteToMilliseconds(c.ticks), c.ms) << c.ticks;
        EXPECT_EQ(Vex_AbsoluteToMicroseconds(c.ticks), c.us) << c.ticks;
    }
}

TEST(DeviceOrientationTest, NamesAndTypes)
{
    const char* names[] = {"unknown", "portrait", "landscapeRight", "portraitUpsideDown",
                           "landscapeLeft", "faceUp", "faceDown"};
    for (int type = 0; type < DeviceOrientation::kNumTypes; type++) {
        EXPECT_STREQ(DeviceOrientation::StringForType(type), names[type]);
        EXPECT_EQ(DeviceOrientation::GetTypeForString(names[type]), type);
    }
    // The two nearest values outside the valid range, one on each side.
    EXPECT_STREQ(DeviceOrientation::StringForType(-1), "unknown");
    EXPECT_STREQ(DeviceOrientation::StringForType(7), "unknown");

    // Letter case is ignored and plain "landscape" means type 2, but a trailing space is not
    // trimmed and makes the name unknown.
    struct {
        const char* name;
        int type;
    } cases[] = {
        {"LANDSCAPE", 2}, {"landscape", 2}, {"faceup", 5}, {"FACEDOWN", 6}, {"PortraitUpsideDown", 3},
        {"sideways", 0},  {"", 0},          {"portrait ", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeviceOrientation::GetTypeForString(c.name), c.type) << c.name;
    }
    EXPECT_EQ(DeviceOrientation::GetTypeForString(nullptr), 0);
}

TEST(DeviceOrientationTest, AngleArithmetic)
{
    int angles[] = {0, 0, 90, 180, 270, 0, 0};
    for (int type = 0; type < DeviceOrientation::kNumTypes; type++) {
        EXPECT_EQ(DeviceOrientation::GetAngleForType(type), angles[type]) << type;
    }
    // Negative angles name the same position as their positive counterpart, so -270 equals 90.
    // Angles that match no quarter turn, such as 45, fall back to portrait.
    struct {
        int degrees, type;
    } byAngle[] = {{90, 2}, {-270, 2}, {270, 4}, {-90, 4}, {180, 3}, {-180, 3}, {0, 1}, {45, 1}, {360, 1}};
    for (const auto& c : byAngle) {
        EXPECT_EQ(DeviceOrientation::GetTypeForAngle(c.degrees), c.type) << c.degrees;
    }
    EXPECT_TRUE(DeviceOrientation::IsAngleUpsideDown(-180));
    EXPECT_FALSE(DeviceOrientation::IsAngleUpsideDown(90));
    EXPECT_TRUE(DeviceOrientation::IsAngleUpright(-360));
    EXPECT_TRUE(DeviceOrientation::IsAngleUpright(0));
    EXPECT_FALSE(DeviceOrientation::IsAngleUpright(180));

    // The rotation is the shorter turn: from 0 to 270 degrees gives -90. The relative type is that
    // turn read as an angle, so -90 gives 4. An unknown start gives no turn, although its angle is
    // 0 and the target's is 90.
    struct {
        int from, to, rotation, relative;
    } turns[] = {
        {1, 4, -90, 4}, {4, 1, 90, 2},  {1, 3, 180, 3}, {3, 1, -180, 3}, {1, 5, 0, 1}, {5, 1, 0, 1},
        {2, 1, -90, 4}, {1, 1, 0, 1},   {1, 2, 90, 2},  {2, 4, 180, 3},  {4, 3, -90, 4}, {0, 2, 0, 1},
    };
    for (const auto& t : turns) {
        EXPECT_EQ(DeviceOrientation::CalculateRotation(t.from, t.to), t.rotation) << t.from << "->" << t.to;
        EXPECT_EQ(DeviceOrientation::GetRelativeOrientation(t.from, t.to), t.relative) << t.from << "->" << t.to;
    }
}

} // namespace
