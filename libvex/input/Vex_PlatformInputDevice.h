// The platform-neutral base of one input device: its descriptor, its axes and
// its one Lua object, a full userdata with the metatable "InputDevice" whose
// keys describe the device and offer vibrate() and getAxes(). The platform
// derives from it and answers names, player number, connection state and
// vibration. Input events and system.getInputDevices push a device with
// PushTo, so one device is always the same Lua value.
#pragma once

#include "Vex_PlatformInputAxis.h"

struct lua_State;

namespace Vex {

class PlatformInputDevice {
public:
    static const char kMetatableName[];  // "InputDevice"

    explicit PlatformInputDevice(const InputDeviceDescriptor& descriptor);
    // Deletes the axes; a Lua object made for the device is cleared, so that
    // it reads nil and its methods do nothing from then on.
    virtual ~PlatformInputDevice();

    PlatformInputDevice(const PlatformInputDevice&) = delete;
    PlatformInputDevice& operator=(const PlatformInputDevice&) = delete;

    const InputDeviceDescriptor& GetDescriptor() const { return fDescriptor; }
    const ReadOnlyInputAxisCollection& GetAxes() const { return fAxesView; }
    bool HasPlayerNumber() const { return GetPlayerNumber() > 0; }

    // A new axis numbered after the last one (CreateAxis), added and returned.
    PlatformInputAxis* AddAxis();
    // Deletes every axis, last first.
    void RemoveAllAxes();

    // Pushes the device's Lua object (made on the first push, then kept in the
    // registry). Nothing with a null state.
    void PushTo(lua_State* L);

    virtual const char* GetProductName() const { return nullptr; }
    virtual const char* GetDisplayName() const { return nullptr; }
    virtual const char* GetPermanentStringId() const { return nullptr; }
    virtual const char* GetDriverName() const { return nullptr; }
    // 0: no player number.
    virtual int GetPlayerNumber() const { return 0; }
    virtual InputDeviceConnectionState GetConnectionState() const { return InputDeviceConnectionState(); }
    virtual bool CanVibrate() const { return false; }
    virtual void Vibrate() {}
    virtual PlatformInputAxis* CreateAxis(const InputAxisDescriptor& descriptor);
    virtual void DestroyAxis(PlatformInputAxis* axis) { delete axis; }
    // Pushes the value of a Lua key; the count pushed (0 for an unknown key).
    virtual int ValueForKey(lua_State* L, const char* key) const;
    // Nothing can be set: false.
    virtual bool SetValueForKey(lua_State* L, const char* key, int valueIndex) { return false; }

    // Installs the device operations that the input events and
    // system.getInputDevices use (done by every device manager).
    static void InstallEventSupport();

private:
    static int Index(lua_State* L);
    static int NewIndex(lua_State* L);
    static int Finalize(lua_State* L);
    static int VibrateMethod(lua_State* L);
    static int GetAxesMethod(lua_State* L);
    // The device of the "InputDevice" userdata at index (null once cleared);
    // raises the standard error for anything else.
    static PlatformInputDevice* CheckDevice(lua_State* L, int index);

    InputDeviceDescriptor fDescriptor;
    InputAxisCollection fAxes;
    ReadOnlyInputAxisCollection fAxesView;
    // The registry reference of the Lua object (-2: none) and its state.
    int fLuaReference;
    lua_State* fLuaState;
};

S64 InputDeviceKeyOf(const PlatformInputDevice& device);

// A manager's devices in order (the manager deletes them).
class InputDeviceCollection : public InputCollection<PlatformInputDevice, InputDeviceDescriptor, InputDeviceKeyOf> {
public:
    using InputCollection::InputCollection;

    // Adds, in order, every connected device that target does not hold yet;
    // true when any was added.
    bool CopyConnectedDevicesTo(InputDeviceCollection& target) const;
};

class ReadOnlyInputDeviceCollection
    : public ReadOnlyInputCollection<InputDeviceCollection, PlatformInputDevice, InputDeviceDescriptor> {
public:
    using ReadOnlyInputCollection::ReadOnlyInputCollection;

    bool CopyConnectedDevicesTo(InputDeviceCollection& target) const
    {
        return fCollection && fCollection->CopyConnectedDevicesTo(target);
    }
};

// Owns every input device of the application: numbers new devices per type,
// creates them through CreateDevice (the platform's override) and destroys
// them, last first, when it is destroyed. Devices are never removed before.
class PlatformInputDeviceManager {
public:
    explicit PlatformInputDeviceManager(Vex_Allocator* allocator);
    virtual ~PlatformInputDeviceManager();

    PlatformInputDeviceManager(const PlatformInputDeviceManager&) = delete;
    PlatformInputDeviceManager& operator=(const PlatformInputDeviceManager&) = delete;

    Vex_Allocator* GetAllocator() const { return fDevices.GetAllocator(); }
    const ReadOnlyInputDeviceCollection& GetDevices() const { return fDevicesView; }

    // A new device of the type, numbered after the devices of that type made
    // so far; null when CreateDevice makes none.
    PlatformInputDevice* AddNewDevice(const InputDeviceType& type);

protected:
    virtual PlatformInputDevice* CreateDevice(const InputDeviceDescriptor& descriptor);
    virtual void DestroyDevice(PlatformInputDevice* device) { delete device; }

private:
    InputDeviceCollection fDevices;
    ReadOnlyInputDeviceCollection fDevicesView;
};

} // namespace Vex
