/*
 * Reads an open SDL game controller into a plain record and pairs such records with engine input
 * devices. Configure stores a record in a device together with its profile mask; ForgetController
 * later drops just the handle and the instance id. The name and mask left behind let the manager's
 * FindDeviceForController give a returning controller its old device. A new device comes from
 * CreateDevice, which needs fPendingDriverKind set beforehand.
 */
#include "Vex_LinuxInputDevice.h"

#include "lua.h"

#include <algorithm>
#include <cstring>

namespace Vex {

LinuxController LinuxController::Read(SDL_GameController* handle)
{
    LinuxController c;
    c.handle = handle;
    // A null handle gives the default record: instance id -1, no name and no profiles, so its
    // profile mask is 1 + 2 + 4 = 7.
    if (!handle) {
        return c;
    }
    c.instanceId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle));
    const char* name = SDL_GameControllerName(handle);
    if (name && *name) {
        c.hasName = true;
        c.name = name;
    }
    static const SDL_GameControllerAxis kExtendedAxes[] = {
        SDL_CONTROLLER_AXIS_LEFTX,  SDL_CONTROLLER_AXIS_LEFTY,       SDL_CONTROLLER_AXIS_RIGHTX,
        SDL_CONTROLLER_AXIS_RIGHTY, SDL_CONTROLLER_AXIS_TRIGGERLEFT, SDL_CONTROLLER_AXIS_TRIGGERRIGHT};
    static const SDL_GameControllerButton kGamepadButtons[] = {
        SDL_CONTROLLER_BUTTON_A,           SDL_CONTROLLER_BUTTON_B,          SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y,           SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
        SDL_CONTROLLER_BUTTON_DPAD_UP,     SDL_CONTROLLER_BUTTON_DPAD_DOWN,  SDL_CONTROLLER_BUTTON_DPAD_LEFT,
        SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
    // A profile counts only when the whole list is present: a pad with both sticks but one trigger
    // has no extended profile.
    c.hasExtendedProfile = std::all_of(std::begin(kExtendedAxes), std::end(kExtendedAxes),
                                       [handle](SDL_GameControllerAxis a) {
                                           return SDL_GameControllerHasAxis(handle, a) == SDL_TRUE;
                                       });
    c.hasGamepadProfile = std::all_of(std::begin(kGamepadButtons), std::end(kGamepadButtons),
                                      [handle](SDL_GameControllerButton b) {
                                          return SDL_GameControllerHasButton(handle, b) == SDL_TRUE;
                                      });
    c.hasMotionProfile = SDL_GameControllerHasSensor(handle, SDL_SENSOR_ACCEL) == SDL_TRUE;
    return c;
}

// ----------------------------------------------------------------------------

LinuxInputDevice::LinuxInputDevice(const InputDeviceDescriptor& descriptor, int driverKind)
    : PlatformInputDevice(descriptor),
      fDriverKind(driverKind),
      fConnectionState(InputDeviceConnectionState::kConnected),
      fPlayerIndex(-1),
      fHasVendorName(false),
      fProfileName(nullptr),
      fProfileMask(0),
      fConfigured(false)
{
}

// The bits mark what is missing, so a controller with sticks, triggers and buttons but no
// accelerometer gives 4, and one with all three profiles gives 0.
U32 LinuxInputDevice::ProfileMaskOf(const LinuxController& controller)
{
    U32 mask = 0;
    if (!controller.hasExtendedProfile) {
        mask |= kNoExtendedProfile;
    }
    if (!controller.hasGamepadProfile) {
        mask |= kNoGamepadProfile;
    }
    if (!controller.hasMotionProfile) {
        mask |= kNoMotionProfile;
    }
    return mask;
}

bool LinuxInputDevice::MatchesProfileOf(const LinuxController& controller) const
{
    // An unconfigured device still has mask 0, which equals the mask of a controller with every
    // profile; without the fConfigured test it would match one.
    if (!fConfigured || fProfileMask != ProfileMaskOf(controller)) {
        return false;
    }
    // The same name, or no name on both: a nameless controller does not take
    // a named one's device (nor a named one a nameless one's).
    return controller.hasName == fController.hasName && (!controller.hasName || fController.name == controller.name);
}

bool LinuxInputDevice::VendorNameResembles(const char* name) const
{
    // Empty names must be ruled out here, since find on an empty string succeeds at position 0 and
    // would match any name.
    if (!fHasVendorName || fVendorName.empty() || !name || !*name) {
        return false;
    }
    if (fVendorName == "Unknown" || std::strcmp(name, "Unknown") == 0) {
        return false;
    }
    // Tested both ways and case-sensitively: "Pad" resembles "Pad 2" and the reverse, but not "pad
    // 2".
    return fVendorName.find(name) != std::string::npos || std::string(name).find(fVendorName) != std::string::npos;
}

void LinuxInputDevice::SetVendorName(const char* name)
{
    // The flag keeps null apart from an empty name: after null GetVendorName returns null, after
    // "" it returns "".
    fHasVendorName = name != nullptr;
    fVendorName = name ? name : "";
}

void LinuxInputDevice::Configure(const LinuxController& controller)
{
    fController = controller;
    fProfileMask = ProfileMaskOf(controller);
    fConfigured = true;
}

// Name, profiles and mask stay for MatchesProfileOf. The handle is not closed here and the
// connection state does not change, so the caller sees to both.
void LinuxInputDevice::ForgetController()
{
    fController.handle = nullptr;
    fController.instanceId = -1;
}

const char* LinuxInputDevice::GetDriverName() const
{
    switch (fDriverKind) {
    case kHIDDriver:
        return "HID";
    case kMFiDriver:
        return "MFi";
    default:
        return nullptr;
    }
}

int LinuxInputDevice::GetPlayerNumber() const
{
    // Player indexes count from 0 and player numbers from 1, so index 0 is player 1. A negative
    // index means none was given, and the base class answers.
    if (fDriverKind == kMFiDriver && fPlayerIndex >= 0) {
        return fPlayerIndex + 1;
    }
    return PlatformInputDevice::GetPlayerNumber();
}

PlatformInputAxis* LinuxInputDevice::CreateAxis(const InputAxisDescriptor& descriptor)
{
    return new LinuxInputAxis(descriptor);
}

int LinuxInputDevice::ValueForKey(lua_State* L, const char* key) const
{
    if (std::strcmp(key, "MFiProfile") == 0) {
        // The device keeps only the pointer given to SetProfileName, so that string must outlive
        // its use here. Nil is pushed as a value too, hence the result of 1 in both cases.
        if (fProfileName) {
            lua_pushstring(L, fProfileName);
        } else {
            lua_pushnil(L);
        }
        return 1;
    }
    return PlatformInputDevice::ValueForKey(L, key);
}

// ----------------------------------------------------------------------------

Real LinuxInputAxis::GetNormalizedValue(Real x) const
{
    if (fUsesBaseMapping) {
        return PlatformInputAxis::GetNormalizedValue(x);
    }
    const Real min = GetMinValue();
    const Real max = GetMaxValue();
    if (!(max > min)) {
        return 0;
    }
    return std::min(1.0f, std::max(-1.0f, 2.0f * (x - min) / (max - min) - 1.0f));
}

// ----------------------------------------------------------------------------

LinuxInputDevice* LinuxInputDeviceManager::DeviceAt(S32 index) const
{
    // The cast holds because CreateDevice makes no other kind of device.
    return static_cast<LinuxInputDevice*>(GetDevices().GetByIndex(index));
}

LinuxInputDevice* LinuxInputDeviceManager::FindDeviceForController(const LinuxController& controller) const
{
    const S32 count = GetDevices().GetCount();
    // Devices without a controller carry id -1, so a search for a negative id would return the
    // first of them.
    if (controller.instanceId >= 0) {
        for (S32 i = 0; i < count; ++i) {
            LinuxInputDevice* d = DeviceAt(i);
            if (d->GetController().instanceId == controller.instanceId) {
                return d;
            }
        }
    }
    for (S32 i = 0; i < count; ++i) {
        LinuxInputDevice* d = DeviceAt(i);
        // The disconnected test keeps a second identical controller from taking over the device of
        // one still in use. Among several matches the lowest index wins.
        if (d->GetDriverKind() == LinuxInputDevice::kMFiDriver &&
            d->GetConnectionState() == InputDeviceConnectionState::kDisconnected && d->MatchesProfileOf(controller)) {
            return d;
        }
    }
    if (!controller.hasName || controller.name.empty()) {
        return nullptr;
    }
    // Last resort, by name alone: neither the profiles nor the connection state of the HID device
    // are compared.
    for (S32 i = 0; i < count; ++i) {
        LinuxInputDevice* d = DeviceAt(i);
        if (d->GetDriverKind() == LinuxInputDevice::kHIDDriver && d->VendorNameResembles(controller.name.c_str())) {
            return d;
        }
    }
    return nullptr;
}

LinuxInputDevice* LinuxInputDeviceManager::FindDeviceForInstance(SDL_JoystickID instanceId) const
{
    if (instanceId < 0) {
        return nullptr;
    }
    for (S32 i = 0; i < GetDevices().GetCount(); ++i) {
        LinuxInputDevice* d = DeviceAt(i);
        if (d->GetController().instanceId == instanceId) {
            return d;
        }
    }
    return nullptr;
}

PlatformInputDevice* LinuxInputDeviceManager::CreateDevice(const InputDeviceDescriptor& descriptor)
{
    // The kind is used up by one creation: it is read, then reset to 0, so a further call without
    // setting it again returns null instead of repeating the old kind.
    const int kind = fPendingDriverKind;
    fPendingDriverKind = 0;
    return kind != 0 ? new LinuxInputDevice(descriptor, kind) : nullptr;
}

} // namespace Vex
