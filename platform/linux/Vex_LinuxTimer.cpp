/*
 * Registers each timer with the platform when it is made and takes it off again when it is
 * destroyed.
 */
#include "Vex_LinuxTimer.h"

#include "Vex_LinuxPlatform.h"

namespace Vex {

LinuxTimer::LinuxTimer(MCallback& callback, const LinuxPlatform& platform)
    : PlatformTimer(callback), fPlatform(platform), fInterval(kInitialInterval), fIsRunning(false)
{
    fPlatform.TimerCreated(this);
}

LinuxTimer::~LinuxTimer()
{
    fPlatform.TimerDestroyed(this);
}

} // namespace Vex
