/*
 * Turns SDL's game controller events into key, axis, accelerometer and device status events,
 * dispatched through the Runtime. Start opens the controllers already plugged in and HandleEvent
 * those that come later; both pass them to Connect, which finds or adds the manager's device and
 * resets its state. Later events find their device by SDL's instance id, and trigger states and
 * motion filter are kept in that device. A menu press queues its release, which goes out when
 * RunDeferred is called, so that call has to follow the handling of events.
 */
#include "Vex_LinuxControllerListener.h"

#include "Vex_Console.h"
#include "Vex_DeviceEvents.h"
#include "Vex_MPlatformDevice.h"
#include "Vex_Runtime.h"

#include <algorithm>

namespace Vex {

namespace {

// Vendor name for a controller that reports no name.
const char kNamelessController[] = "MFi Controller";
const char kExtendedProfile[] = "extendedGamepad";
const char kGamepadProfile[] = "gamepad";

struct ButtonKey {
    int button;  // SDL_GameControllerButton
    const char* name;
    int code;
};

// Buttons of the gamepad profile (also in the extended one), by SDL button.
const ButtonKey kButtonKeys[] = {
    {SDL_CONTROLLER_BUTTON_A, "buttonA", 2},
    {SDL_CONTROLLER_BUTTON_B, "buttonB", 3},
    {SDL_CONTROLLER_BUTTON_X, "buttonX", 4},
    {SDL_CONTROLLER_BUTTON_Y, "buttonY", 5},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "leftShoulderButton1", 6},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "rightShoulderButton1", 8},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "left", 10},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, "up", 11},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "right", 12},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "down", 13},
};
// Kept out of the table because Button sends it whatever the profile, and handles its release
// differently.
const ButtonKey kMenuKey = {SDL_CONTROLLER_BUTTON_START, "menu", 1};
// In the two trigger keys the button field holds an axis number, which overlaps the button
// numbers: the left trigger's 4 is also SDL's back button. They must stay out of kButtonKeys; Axis
// uses only their name and code.
const ButtonKey kLeftTriggerKey = {SDL_CONTROLLER_AXIS_TRIGGERLEFT, "leftShoulderButton2", 7};
const ButtonKey kRightTriggerKey = {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, "rightShoulderButton2", 9};

// The axes of an extended controller, numbered 1 to 6 in this order.
const struct {
    int axis;  // SDL_GameControllerAxis
    const InputAxisType* type;
} kAxes[] = {
    {SDL_CONTROLLER_AXIS_LEFTX, &InputAxisType::kLeftX},
    {SDL_CONTROLLER_AXIS_LEFTY, &InputAxisType::kLeftY},
    {SDL_CONTROLLER_AXIS_RIGHTX, &InputAxisType::kRightX},
    {SDL_CONTROLLER_AXIS_RIGHTY, &InputAxisType::kRightY},
    {SDL_CONTROLLER_AXIS_TRIGGERLEFT, &InputAxisType::kLeftTrigger},
    {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, &InputAxisType::kRightTrigger},
};

// Compares addresses and not characters, so the profile has to be set with this very array, as
// Connect does.
bool IsExtended(const LinuxInputDevice& device)
{
    return device.GetProfileName() == kExtendedProfile;
}

} // namespace

LinuxControllerListener::LinuxControllerListener(Runtime& runtime, LinuxInputDeviceManager& manager,
                                                 const MPlatformDevice& device)
    : fRuntime(runtime), fManager(manager), fDevice(device), fStarted(false)
{
}

LinuxControllerListener::~LinuxControllerListener()
{
    Stop();
}

bool LinuxControllerListener::Start()
{
    if (fStarted) {
        return true;
    }
    // Controllers reach the game whether or not a window has the focus.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        Vex_Printf("WARNING: game controllers are not available: %s", SDL_GetError());
        return false;
    }
    fStarted = true;
    // i is a device index, valid only for opening; events about an open controller carry its
    // instance id instead.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_IsGameController(i)) {
            if (SDL_GameController* handle = SDL_GameControllerOpen(i)) {
                // Controllers present at the start are connected without a status event.
                Connect(LinuxController::Read(handle), false);
            }
        }
    }
    return true;
}

void LinuxControllerListener::Stop()
{
    if (!fStarted) {
        return;
    }
    // The queued releases are dropped, as they must not be sent after the stop. The devices stay
    // in the manager and lose only their handles, which have to be closed before the subsystem is
    // shut down.
    fStarted = false;
    fMenuReleases.clear();
    for (S32 i = 0; i < fManager.GetDevices().GetCount(); ++i) {
        LinuxInputDevice* device = static_cast<LinuxInputDevice*>(fManager.GetDevices().GetByIndex(i));
        if (SDL_GameController* handle = device->GetController().handle) {
            SDL_GameControllerClose(handle);
            device->ForgetController();
            device->SetConnectionState(InputDeviceConnectionState::kDisconnected);
        }
    }
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

bool LinuxControllerListener::IsControllerEvent(Uint32 type)
{
    // Takes SDL's whole block of controller events, 0x650 up to but not including 0x700, among
    // them types that HandleEvent ignores.
    return type >= SDL_CONTROLLERAXISMOTION && type < SDL_FINGERDOWN;
}

void LinuxControllerListener::HandleEvent(const SDL_Event& e)
{
    if (!fStarted) {
        return;
    }
    switch (e.type) {
    case SDL_CONTROLLERDEVICEADDED: {
        // Controllers opened by Start are announced again by SDL: skip them.
        if (fManager.FindDeviceForInstance(SDL_JoystickGetDeviceInstanceID(e.cdevice.which))) {
            return;
        }
        if (SDL_GameController* handle = SDL_GameControllerOpen(e.cdevice.which)) {
            Connect(LinuxController::Read(handle), true);
        }
        break;
    }
    case SDL_CONTROLLERDEVICEREMOVED:
        // Here which is an instance id, whereas in the added event it is a device index.
        Disconnect(e.cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
        if (LinuxInputDevice* device = fManager.FindDeviceForInstance(e.cbutton.which)) {
            Button(*device, e.cbutton.button, e.type == SDL_CONTROLLERBUTTONDOWN);
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (LinuxInputDevice* device = fManager.FindDeviceForInstance(e.caxis.which)) {
            Axis(*device, e.caxis.axis, e.caxis.value);
        }
        break;
    case SDL_CONTROLLERSENSORUPDATE:
        if (e.csensor.sensor == SDL_SENSOR_ACCEL) {
            // Both branches give seconds. The sensor's microseconds are preferred; they are 0 when
            // the controller does not supply them, and then the event's milliseconds serve: 2500
            // becomes 2.5.
            const double now =
                e.csensor.timestamp_us ? (double)e.csensor.timestamp_us / 1e6 : (double)e.csensor.timestamp / 1e3;
            Accelerate(e.csensor.which, e.csensor.data, now);
        }
        break;
    default:
        break;
    }
}

void LinuxControllerListener::RunDeferred()
{
    std::vector<LinuxInputDevice*> releases;
    // Swapped out first, so a press queued by a handler during the loop waits for the next call
    // and does not change the list being walked. fStarted is tested for each release because a
    // handler may call Stop.
    releases.swap(fMenuReleases);
    for (LinuxInputDevice* device : releases) {
        if (fStarted) {
            Key(*device, KeyEvent::kUp, kMenuKey.name, kMenuKey.code);
        }
    }
}

// With the counter at 2 this returns 3, and from then on -1, for no player. Nothing here lowers
// the counter, so an index is not given out again.
int LinuxControllerListener::NewPlayerIndex()
{
    if (fManager.fPlayerCounter > 2) {
        return -1;
    }
    return ++fManager.fPlayerCounter;
}

// Takes over the controller's handle. A known device of the HID driver is switched to this one and
// gets a new player index, an unknown controller gets a new device, and one that returns to its
// device keeps its index.
LinuxInputDevice* LinuxControllerListener::Connect(const LinuxController& controller, bool send)
{
    LinuxInputDevice* device = fManager.FindDeviceForController(controller);
    bool reconfigured = false;
    if (device && device->GetDriverKind() == LinuxInputDevice::kHIDDriver) {
        device->SetDriverKind(LinuxInputDevice::kMFiDriver);
        device->SetPlayerIndex(NewPlayerIndex());
        reconfigured = true;
    } else if (!device) {
        // AddNewDevice is passed only the type, so the driver kind is left in the manager
        // beforehand.
        fManager.fPendingDriverKind = LinuxInputDevice::kMFiDriver;
        device = static_cast<LinuxInputDevice*>(fManager.AddNewDevice(InputDeviceType::kGamepad));
        if (!device) {
            if (controller.handle) {
                // No device will hold the handle, so it is closed here.
                SDL_GameControllerClose(controller.handle);
            }
            return nullptr;
        }
        device->SetPlayerIndex(NewPlayerIndex());
    }

    if (controller.handle) {
        SDL_GameControllerSetPlayerIndex(controller.handle, device->GetPlayerIndex());
    }
    device->Configure(controller);
    device->SetConnectionState(InputDeviceConnectionState::kConnected);
    device->SetVendorName(controller.hasName ? controller.name.c_str() : kNamelessController);
    // A returning device would otherwise gain a second set of axes, and a trigger held when it was
    // unplugged would still count as down.
    device->RemoveAllAxes();
    device->fLeftTriggerDown = false;
    device->fRightTriggerDown = false;

    if (controller.hasExtendedProfile) {
        device->SetProfileName(kExtendedProfile);
        // The order of adding matters: Axis uses the position in kAxes as the index into the
        // device's axes.
        for (const auto& a : kAxes) {
            if (PlatformInputAxis* axis = device->AddAxis()) {
                axis->SetType(*a.type);
            }
        }
    } else if (controller.hasGamepadProfile) {
        device->SetProfileName(kGamepadProfile);
    } else {
        // Without a profile, Button passes on only the menu button and Axis nothing.
        device->SetProfileName(nullptr);
    }

    std::fill(std::begin(device->fGravity), std::end(device->fGravity), 0.0);
    // A negative time marks that no sample has come yet; Accelerate tests for it.
    device->fPreviousSampleTime = -1;
    device->fPreviousShakeTime = 0;
    if (controller.hasMotionProfile && controller.handle) {
        // SDL sends no sensor updates until the sensor is enabled.
        SDL_GameControllerSetSensorEnabled(controller.handle, SDL_SENSOR_ACCEL, SDL_TRUE);
    }

    if (send) {
        // A new or returning device reports a changed connection (true, false), one taken over
        // from the HID driver a changed configuration (false, true).
        InputDeviceStatusEvent status(device, !reconfigured, reconfigured);
        fRuntime.DispatchEvent(status);
    }
    return device;
}

void LinuxControllerListener::Disconnect(SDL_JoystickID instanceId)
{
    LinuxInputDevice* device = fManager.FindDeviceForInstance(instanceId);
    if (!device) {
        return;
    }
    if (SDL_GameController* handle = device->GetController().handle) {
        SDL_GameControllerClose(handle);
    }
    // Forgotten right after closing, so the stale handle is not closed again by Stop. The device
    // itself stays in the manager, and listeners see it already disconnected.
    device->ForgetController();
    device->SetConnectionState(InputDeviceConnectionState::kDisconnected);
    InputDeviceStatusEvent status(device, true, false);
    fRuntime.DispatchEvent(status);
}

void LinuxControllerListener::Key(LinuxInputDevice& device, int phase, const char* name, int code)
{
    KeyEvent key(&device, phase, name, code, false, false, false, false);
    fRuntime.DispatchEvent(key);
}

void LinuxControllerListener::Button(LinuxInputDevice& device, int button, bool down)
{
    if (button == kMenuKey.button) {
        // The release comes right after the press has been dispatched; the
        // button's own release says nothing.
        if (down) {
            Key(device, KeyEvent::kDown, kMenuKey.name, kMenuKey.code);
            fMenuReleases.push_back(&device);
        }
        return;
    }
    if (!device.GetProfileName()) {
        return;
    }
    // Buttons missing from the table, such as the stick presses, are dropped silently.
    for (const ButtonKey& k : kButtonKeys) {
        if (k.button == button) {
            Key(device, down ? KeyEvent::kDown : KeyEvent::kUp, k.name, k.code);
            return;
        }
    }
}

void LinuxControllerListener::Axis(LinuxInputDevice& device, int sdlAxis, int value)
{
    if (!IsExtended(device)) {
        return;
    }
    for (size_t i = 0; i < sizeof kAxes / sizeof kAxes[0]; ++i) {
        if (kAxes[i].axis != sdlAxis) {
            continue;
        }
        PlatformInputAxis* axis = device.GetAxes().GetByIndex((S32)i);
        // SDL's values run from -32768 to 32767, so the lowest would give slightly less than -1
        // without the clamp.
        const float raw = std::min(1.0f, std::max(-1.0f, (float)value / 32767.0f));
        AxisEvent event(&device, axis, raw);
        fRuntime.DispatchEvent(event);

        const bool isLeft = sdlAxis == SDL_CONTROLLER_AXIS_TRIGGERLEFT;
        if (isLeft || sdlAxis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
            // A reference, so the new state is written back to the device. A key goes out only
            // when the value crosses the threshold, after the axis event; further movement on the
            // same side sends axis events alone.
            bool& wasDown = isLeft ? device.fLeftTriggerDown : device.fRightTriggerDown;
            const bool down = value >= kTriggerThreshold;
            if (down != wasDown) {
                wasDown = down;
                const ButtonKey& k = isLeft ? kLeftTriggerKey : kRightTriggerKey;
                Key(device, down ? KeyEvent::kDown : KeyEvent::kUp, k.name, k.code);
            }
        }
        return;
    }
}

// Splits each reading into a slowly following gravity part and the remaining instant part. While
// nobody listens, samples are skipped entirely, so the filter and the times stand still.
void LinuxControllerListener::Accelerate(SDL_JoystickID instanceId, const float* reading, double now)
{
    LinuxInputDevice* device = fManager.FindDeviceForInstance(instanceId);
    if (!device || !fDevice.IsNotifying(MPlatformDevice::kAccelerometerEvent)) {
        return;
    }
    double raw[3];
    double instant[3];
    double magnitude = 0;
    for (int i = 0; i < 3; ++i) {
        // SDL reports metres per second squared; dividing gives multiples of g.
        raw[i] = reading[i] / SDL_STANDARD_GRAVITY;
        // Each sample moves gravity a tenth of the way to the reading: from 0, a reading of 3 g
        // gives gravity 0.3 and instant 2.7.
        device->fGravity[i] = 0.9 * device->fGravity[i] + 0.1 * raw[i];
        instant[i] = raw[i] - device->fGravity[i];
        magnitude += instant[i] * instant[i];
    }
    bool isShake = false;
    // magnitude is a sum of squares, so 4.0 means 2 g; the 2.7 above gives 7.29 and is a shake.
    // After a shake at 10.0 s the next one counts only later than 10.5 s.
    if (magnitude >= 4.0 && now > device->fPreviousShakeTime + 0.5) {
        isShake = true;
        device->fPreviousShakeTime = now;
    }
    // The first sample has no earlier one to measure an interval from, so it only primes the
    // filter and the clock.
    if (device->fPreviousSampleTime < 0) {
        device->fPreviousSampleTime = now;
        return;
    }
    AccelerometerEvent event(device->fGravity, instant, raw, isShake, device, now - device->fPreviousSampleTime);
    device->fPreviousSampleTime = now;
    fRuntime.DispatchEvent(event);
}

} // namespace Vex
