// The frame timer. It has no thread of its own: the view's loop asks it
// whether it runs and fires it once per frame interval.
#pragma once

#include "Vex_PlatformTimer.h"

namespace Vex {

class LinuxPlatform;

class LinuxTimer : public PlatformTimer {
public:
    // The interval before the Runtime sets the real one.
    static const U32 kInitialInterval = 134217728;

    LinuxTimer(MCallback& callback, const LinuxPlatform& platform);
    ~LinuxTimer() override;

    void Start() override { fIsRunning = true; }
    void Stop() override { fIsRunning = false; }
    void SetInterval(U32 milliseconds) override { fInterval = milliseconds; }
    bool IsRunning() const override { return fIsRunning; }

    U32 GetInterval() const { return fInterval; }
    // One tick: calls the callback.
    void Fire() { fCallback(); }

private:
    const LinuxPlatform& fPlatform;
    U32 fInterval;
    bool fIsRunning;
};

} // namespace Vex
