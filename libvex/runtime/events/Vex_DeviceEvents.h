// Events of sensors and input devices: accelerometer, gyroscope, location,
// heading, keys and characters, controller axes, device connection changes and
// the result of a display colour sample. Pointers and strings are borrowed from
// the raiser for the length of the dispatch.
#pragma once

#include "Vex_Event.h"

namespace Vex {

class PlatformInputAxis;
class PlatformInputDevice;
class PlatformInputDeviceManager;

// What these events need of the input-device layer: its Lua objects and names.
// The layer installs its operations once; until then devices and axes are
// left out of the event tables (and system.getInputDevices is empty).
struct InputDeviceEventSupport {
    // Pushes the device's one Lua object.
    void (*pushDevice)(lua_State* L, PlatformInputDevice& device);
    // The device's descriptor name ("Gamepad 1"); never null.
    const char* (*getDescriptorName)(const PlatformInputDevice& device);
    // Pushes the axis information table.
    void (*pushAxisInfo)(lua_State* L, const PlatformInputAxis& axis);
    // The axis's normalised value of a raw value.
    float (*getNormalizedValue)(const PlatformInputAxis& axis, float rawValue);
    // Pushes the array of the manager's connected devices' Lua objects.
    void (*pushConnectedDevices)(lua_State* L, PlatformInputDeviceManager& manager);

    // The installed operations (all null until Install); null restores that.
    static const InputDeviceEventSupport& Get();
    static void Install(const InputDeviceEventSupport* support);
};

// "accelerometer": x/y/zGravity, x/y/zInstant, x/y/zRaw, isShake, deltaTime and
// "device" when there is one.
class AccelerometerEvent : public LuaEvent {
public:
    static const char kName[];

    // Each vector is three doubles (x, y, z); deltaTime is seconds since the
    // previous reading.
    AccelerometerEvent(const double* gravity, const double* instant, const double* raw, bool isShake,
                       PlatformInputDevice* device, double deltaTime);

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    const double* fGravity;
    const double* fInstant;
    const double* fRaw;
    U8 fIsShake;
    double fDeltaTime;
    PlatformInputDevice* fDevice;
};

// "gyroscope": x/y/zRotation, deltaTime and "device" when there is one.
class GyroscopeEvent : public LuaEvent {
public:
    static const char kName[];

    GyroscopeEvent(PlatformInputDevice* device, double xRotation, double yRotation, double zRotation,
                   double deltaTime);

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    double fXRotation;
    double fYRotation;
    double fZRotation;
    double fDeltaTime;
    PlatformInputDevice* fDevice;
};

// "location": a reading, or an error ("errorMessage", "errorCode"). The
// coordinates are pushed only when the accuracy is not negative.
class LocationEvent : public ErrorEvent {
public:
    static const char kName[];

    LocationEvent(double latitude, double longitude, double altitude, double accuracy, double speed,
                  double direction, double time);
    // The error form: accuracy and direction are -1.
    LocationEvent(const char* errorMessage, int errorCode);

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    double fLatitude;
    double fLongitude;
    double fAltitude;
    double fAccuracy;
    double fSpeed;
    double fDirection;
    double fTime;
};

// "heading": geographic and magnetic, in degrees.
class HeadingEvent : public LuaEvent {
public:
    static const char kName[];

    HeadingEvent(double geographic, double magnetic) : fGeographic(geographic), fMagnetic(magnetic) {}

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    double fGeographic;
    double fMagnetic;
};

// "key": goes to Runtime:dispatchEvent; its first result tells whether the key
// was handled (IsHandled after the dispatch).
class KeyEvent : public LuaEvent {
public:
    enum Phase { kDown = 0, kUp, kNumPhases };
    static const char kName[];
    // "down", "up"; "unknown" for other values.
    static const char* StringForPhase(int phase);

    KeyEvent(PlatformInputDevice* device, int phase, const char* keyName, int nativeKeyCode, bool isShiftDown,
             bool isAltDown, bool isCtrlDown, bool isCommandDown);

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;
    void Dispatch(lua_State* L, Runtime& runtime) const override;

    bool IsHandled() const { return fHandled; }
    const char* GetKeyName() const { return fKeyName; }
    int GetPhase() const { return fPhase; }

private:
    PlatformInputDevice* fDevice;
    S32 fPhase;
    const char* fKeyName;
    S32 fNativeKeyCode;
    U8 fIsShiftDown;
    U8 fIsAltDown;
    U8 fIsCtrlDown;
    U8 fIsCommandDown;
    mutable U8 fHandled;
};

// "character": the typed text; dispatched like "key", with a result.
class CharacterEvent : public LuaEvent {
public:
    static const char kName[];

    CharacterEvent(PlatformInputDevice* device, const char* character)
        : fDevice(device), fCharacter(character), fHandled(false)
    {
    }

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;
    void Dispatch(lua_State* L, Runtime& runtime) const override;

    bool IsHandled() const { return fHandled; }

private:
    PlatformInputDevice* fDevice;
    const char* fCharacter;
    mutable U8 fHandled;
};

// "axis": rawValue, and with an axis its information table and normalised value.
class AxisEvent : public LuaEvent {
public:
    static const char kName[];

    AxisEvent(PlatformInputDevice* device, PlatformInputAxis* axis, float rawValue)
        : fDevice(device), fAxis(axis), fRawValue(rawValue)
    {
    }

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    PlatformInputDevice* fDevice;
    PlatformInputAxis* fAxis;
    float fRawValue;
};

// "inputDeviceStatus": connectionStateChanged and reconfigured.
class InputDeviceStatusEvent : public LuaEvent {
public:
    static const char kName[];

    InputDeviceStatusEvent(PlatformInputDevice* device, bool connectionStateChanged, bool reconfigured)
        : fDevice(device), fConnectionStateChanged(connectionStateChanged), fReconfigured(reconfigured)
    {
    }

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    PlatformInputDevice* fDevice;
    U8 fConnectionStateChanged;
    U8 fReconfigured;
};

// "colorSample": x, y and r, g, b, a (each byte / 255). Delivered to the
// listener given to display.colorSample.
class ColorSampleEvent : public LuaEvent {
public:
    static const char kName[];

    // color packs red | green << 8 | blue << 16 | alpha << 24.
    ColorSampleEvent(U32 color, float x, float y);

    const char* Name() const override { return kName; }
    int Push(lua_State* L) const override;

private:
    float fX;
    float fY;
    U8 fColor[4];
};

} // namespace Vex
