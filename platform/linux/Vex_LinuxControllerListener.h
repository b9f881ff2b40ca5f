// Connects SDL's game controllers to the engine's input devices: each
// controller gets a device of the manager (the device of a controller that
// comes back is reused), a player index, and its buttons, sticks, triggers and
// accelerometer become "key", "axis", "accelerometer" and "inputDeviceStatus"
// events dispatched through the runtime.
#pragma once

#include "Vex_LinuxInputDevice.h"

#include <SDL.h>

#include <vector>

namespace Vex {

class MPlatformDevice;
class Runtime;

class LinuxControllerListener {
public:
    // A trigger counts as pressed from this reading on (half-way).
    static const int kTriggerThreshold = 16384;

    LinuxControllerListener(Runtime& runtime, LinuxInputDeviceManager& manager, const MPlatformDevice& device);
    ~LinuxControllerListener();

    LinuxControllerListener(const LinuxControllerListener&) = delete;
    LinuxControllerListener& operator=(const LinuxControllerListener&) = delete;

    // Starts SDL's game-controller subsystem and adds the controllers already
    // attached, without events. False when SDL cannot start it.
    bool Start();
    // Closes every controller; nothing is dispatched afterwards.
    void Stop();
    bool IsStarted() const { return fStarted; }

    // Whether an SDL event type belongs to game controllers.
    static bool IsControllerEvent(Uint32 type);
    // Handles one controller event (others are ignored).
    void HandleEvent(const SDL_Event& event);
    // Polls SDL's queue: controller events are handled, the others are handed
    // to other (when given) or dropped.
    template <typename Other>
    void Pump(Other other)
    {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (IsControllerEvent(e.type)) {
                HandleEvent(e);
            } else {
                other(e);
            }
        }
        RunDeferred();
    }
    // Dispatches what a handler deferred (the "menu" release).
    void RunDeferred();

    // A controller connects: found again or added, configured and, with send,
    // announced by an "inputDeviceStatus" event. Takes over the handle.
    LinuxInputDevice* Connect(const LinuxController& controller, bool send);
    // The controller with this instance id went.
    void Disconnect(SDL_JoystickID instanceId);
    // An accelerometer reading of the controller in m/s², at now seconds.
    void Accelerate(SDL_JoystickID instanceId, const float* reading, double now);

private:
    int NewPlayerIndex();
    void Button(LinuxInputDevice& device, int button, bool down);
    void Axis(LinuxInputDevice& device, int axis, int value);
    void Key(LinuxInputDevice& device, int phase, const char* name, int code);

    Runtime& fRuntime;
    LinuxInputDeviceManager& fManager;
    const MPlatformDevice& fDevice;
    bool fStarted;
    // Devices whose "menu" release waits for RunDeferred.
    std::vector<LinuxInputDevice*> fMenuReleases;
};

} // namespace Vex
