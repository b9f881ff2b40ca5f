// When each frame of the real-time loop is due: frame n of a run at
// start + n * 1e9 / fps nanoseconds, so the average interval is exactly
// 1 / fps however the milliseconds round. A frame found more than one period
// late starts a new run at the present (no catching up).
#pragma once

#include "Vex_Allocator.h"

namespace Vex {

class LinuxFramePacer {
public:
    // A new run at now (nanoseconds) at fps frames a second (0: 30).
    void Start(U64 now, U32 fps)
    {
        fStart = now;
        fCount = 0;
        fRequested = fps;
        fFPS = fps > 0 ? fps : 30;
    }

    // The rate Start was given.
    U32 GetFPS() const { return fRequested; }

    // The deadline of the next frame.
    U64 Next(U64 now)
    {
        ++fCount;
        const U64 due = fStart + fCount * kSecond / fFPS;
        if (due + kSecond / fFPS < now) {
            Start(now, fFPS);
            return now;
        }
        return due;
    }

private:
    static constexpr U64 kSecond = 1000000000u;
    U64 fStart = 0;
    U64 fCount = 0;
    U32 fRequested = 30;
    U32 fFPS = 30;
};

} // namespace Vex
