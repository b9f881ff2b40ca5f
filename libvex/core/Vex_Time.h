// The monotonic clock. Ticks are nanoseconds of CLOCK_MONOTONIC; callers treat
// them as opaque and convert with the functions below. Safe on any thread.
#pragma once

#include <cstdint>

uint64_t Vex_GetAbsoluteTime();
// Whole milliseconds / microseconds in a tick count (truncated).
uint64_t Vex_AbsoluteToMilliseconds(uint64_t ticks);
uint64_t Vex_AbsoluteToMicroseconds(uint64_t ticks);
