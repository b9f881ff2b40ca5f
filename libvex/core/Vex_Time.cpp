#include "Vex_Time.h"

#include <ctime>

uint64_t Vex_GetAbsoluteTime()
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint64_t)now.tv_sec * 1000000000u + (uint64_t)now.tv_nsec;
}

// One tick is one nanosecond, so the conversions are exact integer divisions.
uint64_t Vex_AbsoluteToMilliseconds(uint64_t ticks) { return ticks / 1000000u; }

uint64_t Vex_AbsoluteToMicroseconds(uint64_t ticks) { return ticks / 1000u; }
