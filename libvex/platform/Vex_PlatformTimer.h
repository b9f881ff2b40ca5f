// The frame clock base that the platform implements, and the callback it drives.
#pragma once

#include "Vex_Allocator.h"

namespace Vex {

// One operation, called on every tick of a PlatformTimer (the Runtime's frame).
class MCallback {
public:
    virtual void operator()() = 0;

protected:
    virtual ~MCallback() = default;
};

class PlatformTimer {
public:
    explicit PlatformTimer(MCallback& callback) : fCallback(callback) {}
    virtual ~PlatformTimer() = 0;

    virtual void Start() = 0;
    virtual void Stop() = 0;
    // Interval between ticks in milliseconds.
    virtual void SetInterval(U32 milliseconds) = 0;
    virtual bool IsRunning() const = 0;

    // Optional hooks for timers that can switch their tick source.
    virtual void WillSwitchTickSource() {}
    virtual void DidSwitchTickSource() {}

    MCallback& GetCallback() const { return fCallback; }

protected:
    MCallback& fCallback;
};

inline PlatformTimer::~PlatformTimer() = default;

} // namespace Vex
