// Game controllers as engine input devices. An SDL game controller becomes a
// LinuxInputDevice of driver kind 2 (read "MFi" by games); the device stays
// in the manager when its controller goes, and the manager finds it again for
// a controller that returns, so numbers and player numbers stay the same.
#pragma once

#include "Vex_PlatformInputDevice.h"

#include <SDL.h>

#include <string>

namespace Vex {

// What the listener knows of one SDL game controller.
struct LinuxController {
    SDL_GameController* handle = nullptr;  // open while connected (null for a stand-in)
    SDL_JoystickID instanceId = -1;
    bool hasName = false;  // SDL gave a name, not empty
    std::string name;
    bool hasExtendedProfile = false;  // both sticks and both triggers
    bool hasGamepadProfile = false;   // a, b, x, y, the shoulders and the pad
    bool hasMotionProfile = false;    // an accelerometer

    // The record of an open controller.
    static LinuxController Read(SDL_GameController* handle);
};

class LinuxInputDevice : public PlatformInputDevice {
public:
    enum DriverKind { kNoDriver = 0, kHIDDriver = 1, kMFiDriver = 2 };
    // Bits of the profile mask: set for each profile the controller lacks.
    enum ProfileBits { kNoExtendedProfile = 1, kNoGamepadProfile = 2, kNoMotionProfile = 4 };

    LinuxInputDevice(const InputDeviceDescriptor& descriptor, int driverKind);

    static U32 ProfileMaskOf(const LinuxController& controller);
    // A controller coming back: this device was configured for a controller of
    // the same profiles and the same name (or none on both).
    bool MatchesProfileOf(const LinuxController& controller) const;
    // Both names non-empty, neither "Unknown", one containing the other.
    bool VendorNameResembles(const char* name) const;

    int GetDriverKind() const { return fDriverKind; }
    void SetDriverKind(int kind) { fDriverKind = kind; }
    void SetConnectionState(const InputDeviceConnectionState& state) { fConnectionState = state; }
    int GetPlayerIndex() const { return fPlayerIndex; }
    void SetPlayerIndex(int index) { fPlayerIndex = index; }
    // Null: no vendor name.
    void SetVendorName(const char* name);
    const char* GetVendorName() const { return fHasVendorName ? fVendorName.c_str() : nullptr; }
    void SetProfileName(const char* name) { fProfileName = name; }
    const char* GetProfileName() const { return fProfileName; }
    // The controller now behind the device (its record, handle null when it
    // went), with its profile mask.
    void Configure(const LinuxController& controller);
    void ForgetController();
    const LinuxController& GetController() const { return fController; }
    bool IsConfigured() const { return fConfigured; }
    U32 GetProfileMask() const { return fProfileMask; }

    // Trigger buttons: whether each trigger was last past the threshold.
    bool fLeftTriggerDown = false;
    bool fRightTriggerDown = false;
    // The accelerometer filter and times of this controller.
    double fGravity[3] = {0, 0, 0};
    double fPreviousSampleTime = -1;
    double fPreviousShakeTime = 0;

public:
    const char* GetProductName() const override { return GetVendorName(); }
    const char* GetDisplayName() const override { return GetVendorName(); }
    const char* GetPermanentStringId() const override { return nullptr; }
    const char* GetDriverName() const override;
    int GetPlayerNumber() const override;
    InputDeviceConnectionState GetConnectionState() const override { return fConnectionState; }
    bool CanVibrate() const override { return false; }
    void Vibrate() override {}
    PlatformInputAxis* CreateAxis(const InputAxisDescriptor& descriptor) override;
    int ValueForKey(lua_State* L, const char* key) const override;

private:
    int fDriverKind;
    InputDeviceConnectionState fConnectionState;
    int fPlayerIndex;
    bool fHasVendorName;
    std::string fVendorName;
    const char* fProfileName;
    LinuxController fController;
    U32 fProfileMask;
    // Whether a controller was ever configured: a mask of 0 (every profile)
    // is a real mask too.
    bool fConfigured;
};

// Controller values are already in -1..1: the base mapping applies.
class LinuxInputAxis : public PlatformInputAxis {
public:
    explicit LinuxInputAxis(const InputAxisDescriptor& descriptor)
        : PlatformInputAxis(descriptor), fUsesBaseMapping(true)
    {
    }

    Real GetNormalizedValue(Real rawValue) const override;

private:
    bool fUsesBaseMapping;
};

class LinuxInputDeviceManager : public PlatformInputDeviceManager {
public:
    explicit LinuxInputDeviceManager(Vex_Allocator* allocator)
        : PlatformInputDeviceManager(allocator), fPendingDriverKind(0), fPlayerCounter(-1)
    {
    }

    // The device that belongs to the controller (its own, or one waiting for
    // it to come back); null when none does.
    LinuxInputDevice* FindDeviceForController(const LinuxController& controller) const;
    // The device whose current controller has the instance id.
    LinuxInputDevice* FindDeviceForInstance(SDL_JoystickID instanceId) const;

    // Set right before AddNewDevice: the driver kind of the device it makes.
    int fPendingDriverKind;
    // The last player index given (-1 before the first); never goes back.
    int fPlayerCounter;

protected:
    PlatformInputDevice* CreateDevice(const InputDeviceDescriptor& descriptor) override;

private:
    LinuxInputDevice* DeviceAt(S32 index) const;
};

} // namespace Vex
