/*
 * Turns device input into Lua event tables. Each Push lets its base class push the table first
 * and, when that reports a value, adds its own fields to the table on the top of the stack and
 * returns the base's count. Device and axis details come through one shared set of function
 * pointers; while a pointer is null, the fields that depend on it are left out or built without
 * it. Key and character events also keep the result of their dispatch in fHandled.
 */
#include "Vex_DeviceEvents.h"

#include "Vex_EventFields.h"
#include "Vex_Runtime.h"

#include "lua.h"

#include <string>

namespace Vex {

namespace {

using namespace EventFields;

// Used while nothing is installed, so sSupport is never null and callers need to test just the
// single function pointers.
const InputDeviceEventSupport kNoSupport = {nullptr, nullptr, nullptr, nullptr, nullptr};
const InputDeviceEventSupport* sSupport = &kNoSupport;

// Sets "device" of the table on the top when there is a device and a way to push it.
void SetDevice(lua_State* L, PlatformInputDevice* device)
{
    const InputDeviceEventSupport& support = InputDeviceEventSupport::Get();
    if (device && support.pushDevice) {
        // Must leave exactly one value on the stack: lua_setfield pops it and expects the event
        // table right below, at index -2.
        support.pushDevice(L, *device);
        lua_setfield(L, -2, "device");
    }
}

// Expects v to point to three doubles in x, y, z order. A null v is written as three zeros, so the
// fields are set even when the reading is missing.
void SetVector(lua_State* L, const double* v, const char* xKey, const char* yKey, const char* zKey)
{
    static const double kZero[3] = {0, 0, 0};
    if (!v) {
        v = kZero;
    }
    SetNumber(L, xKey, v[0]);
    SetNumber(L, yKey, v[1]);
    SetNumber(L, zKey, v[2]);
}

} // namespace

// Looked up again by each event that needs it, so a newly installed table takes effect from the
// next Push.
const InputDeviceEventSupport& InputDeviceEventSupport::Get()
{
    return *sSupport;
}

// Keeps the pointer and not a copy, so the table must stay alive for as long as it is installed.
// Null brings back the empty table.
void InputDeviceEventSupport::Install(const InputDeviceEventSupport* support)
{
    sSupport = support ? support : &kNoSupport;
}

// ----------------------------------------------------------------------------

const char AccelerometerEvent::kName[] = "accelerometer";

// The three vectors are kept as pointers: each array must stay valid until the last Push of this
// event. Any of them may be null, which SetVector turns into zeros.
AccelerometerEvent::AccelerometerEvent(const double* gravity, const double* instant, const double* raw,
                                       bool isShake, PlatformInputDevice* device, double deltaTime)
    : fGravity(gravity), fInstant(instant), fRaw(raw), fIsShake(isShake), fDeltaTime(deltaTime), fDevice(device)
{
}

int AccelerometerEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        SetVector(L, fGravity, "xGravity", "yGravity", "zGravity");
        SetVector(L, fInstant, "xInstant", "yInstant", "zInstant");
        SetVector(L, fRaw, "xRaw", "yRaw", "zRaw");
        SetBoolean(L, "isShake", fIsShake);
        SetNumber(L, "deltaTime", fDeltaTime);
        SetDevice(L, fDevice);
    }
    return n;
}

// ----------------------------------------------------------------------------

const char GyroscopeEvent::kName[] = "gyroscope";

GyroscopeEvent::GyroscopeEvent(PlatformInputDevice* device, double xRotation, double yRotation, double zRotation,
                               double deltaTime)
    : fXRotation(xRotation), fYRotation(yRotation), fZRotation(zRotation), fDeltaTime(deltaTime), fDevice(device)
{
}

int GyroscopeEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        SetNumber(L, "xRotation", fXRotation);
        SetNumber(L, "yRotation", fYRotation);
        SetNumber(L, "zRotation", fZRotation);
        SetNumber(L, "deltaTime", fDeltaTime);
        SetDevice(L, fDevice);
    }
    return n;
}

// ----------------------------------------------------------------------------

const char LocationEvent::kName[] = "location";

// All seven arguments are doubles, so a swapped pair compiles without complaint. The fourth,
// accuracy, also decides in Push whether any of them is written.
LocationEvent::LocationEvent(double latitude, double longitude, double altitude, double accuracy, double speed,
                             double direction, double time)
    : fLatitude(latitude), fLongitude(longitude), fAltitude(altitude), fAccuracy(accuracy), fSpeed(speed),
      fDirection(direction), fTime(time)
{
}

// The accuracy of -1 is what makes Push leave out the position fields; the zeros are never seen by
// a listener.
LocationEvent::LocationEvent(const char* errorMessage, int errorCode)
    : fLatitude(0), fLongitude(0), fAltitude(0), fAccuracy(-1), fSpeed(0), fDirection(-1), fTime(0)
{
    SetError(errorMessage, errorCode);
}

int LocationEvent::Push(lua_State* L) const
{
    const int n = ErrorEvent::Push(L);
    // An accuracy of 0 still counts as a position. A negative one drops all seven fields,
    // whichever constructor set it, and leaves what ErrorEvent pushed.
    if (n > 0 && fAccuracy >= 0) {
        SetNumber(L, "latitude", fLatitude);
        SetNumber(L, "longitude", fLongitude);
        SetNumber(L, "altitude", fAltitude);
        SetNumber(L, "accuracy", fAccuracy);
        SetNumber(L, "speed", fSpeed);
        SetNumber(L, "direction", fDirection);
        SetNumber(L, "time", fTime);
    }
    return n;
}

// ----------------------------------------------------------------------------

const char HeadingEvent::kName[] = "heading";

int HeadingEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        SetNumber(L, "geographic", fGeographic);
        SetNumber(L, "magnetic", fMagnetic);
    }
    return n;
}

// ----------------------------------------------------------------------------

const char KeyEvent::kName[] = "key";

// Any value other than kDown and kUp gives "unknown" and never null, so the result can be used as
// a string without a test.
const char* KeyEvent::StringForPhase(int phase)
{
    switch (phase) {
    case kDown:
        return "down";
    case kUp:
        return "up";
    default:
        return "unknown";
    }
}

KeyEvent::KeyEvent(PlatformInputDevice* device, int phase, const char* keyName, int nativeKeyCode, bool isShiftDown,
                   bool isAltDown, bool isCtrlDown, bool isCommandDown)
    : fDevice(device), fPhase(phase), fKeyName(keyName), fNativeKeyCode(nativeKeyCode), fIsShiftDown(isShiftDown),
      fIsAltDown(isAltDown), fIsCtrlDown(isCtrlDown), fIsCommandDown(isCommandDown), fHandled(false)
{
}

int KeyEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        SetDevice(L, fDevice);

        const InputDeviceEventSupport& support = InputDeviceEventSupport::Get();
        // With a device called "Pad" and the key "a" the descriptor is "Pad: a"; without a device,
        // or without the function that names it, it is just "a".
        if (fDevice && support.getDescriptorName) {
            const char* deviceName = support.getDescriptorName(*fDevice);
            // A std::string must not be built from a null pointer, so a missing name becomes empty
            // and the descriptor starts with the colon.
            std::string descriptor(deviceName ? deviceName : "");
            descriptor += ": ";
            descriptor += fKeyName ? fKeyName : "";
            lua_pushlstring(L, descriptor.data(), descriptor.size());
        } else {
            // For a null key name Lua pushes nil, so the stack stays balanced and the table simply
            // gets no descriptor.
            lua_pushstring(L, fKeyName);
        }
        lua_setfield(L, -2, "descriptor");

        SetString(L, "phase", StringForPhase(fPhase));
        SetString(L, "keyName", fKeyName);
        SetInteger(L, "nativeKeyCode", fNativeKeyCode);
        SetBoolean(L, "isShiftDown", fIsShiftDown);
        SetBoolean(L, "isAltDown", fIsAltDown);
        SetBoolean(L, "isCtrlDown", fIsCtrlDown);
        SetBoolean(L, "isCommandDown", fIsCommandDown);
    }
    return n;
}

void KeyEvent::Dispatch(lua_State* L, Runtime& runtime) const
{
    // Holds false from construction until this assignment, so it tells something about the
    // listeners only after Dispatch has returned. The method is const, which requires the field to
    // be mutable.
    fHandled = DispatchWithResult(L, runtime);
}

// ----------------------------------------------------------------------------

const char CharacterEvent::kName[] = "character";

int CharacterEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        SetDevice(L, fDevice);
        SetString(L, "character", fCharacter);
    }
    return n;
}

void CharacterEvent::Dispatch(lua_State* L, Runtime& runtime) const
{
    // Same contract as KeyEvent: read the result after Dispatch, not before.
    fHandled = DispatchWithResult(L, runtime);
}

// ----------------------------------------------------------------------------

const char AxisEvent::kName[] = "axis";

int AxisEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        const InputDeviceEventSupport& support = InputDeviceEventSupport::Get();
        SetDevice(L, fDevice);
        // The axis description and the normalized value are tested apart, since each needs its own
        // function; one can be present without the other, while rawValue is always written with
        // the table.
        if (fAxis && support.pushAxisInfo) {
            support.pushAxisInfo(L, *fAxis);
            lua_setfield(L, -2, "axis");
        }
        SetNumber(L, "rawValue", fRawValue);
        // Without an axis or a way to normalize, the field is absent and not 0, so a script can
        // tell this case from a centred axis.
        if (fAxis && support.getNormalizedValue) {
            SetNumber(L, "normalizedValue", support.getNormalizedValue(*fAxis, fRawValue));
        }
    }
    return n;
}

// ----------------------------------------------------------------------------

const char InputDeviceStatusEvent::kName[] = "inputDeviceStatus";

// Both flags are written even when the device field is missing.
int InputDeviceStatusEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        SetDevice(L, fDevice);
        SetBoolean(L, "connectionStateChanged", fConnectionStateChanged);
        SetBoolean(L, "reconfigured", fReconfigured);
    }
    return n;
}

// ----------------------------------------------------------------------------

const char ColorSampleEvent::kName[] = "colorSample";

// Unpacks by shifting, so the result doesn't depend on byte order in memory: red is the lowest
// byte, alpha the highest. For 0x80FF4000 the bytes are r 0, g 64, b 255, a 128.
ColorSampleEvent::ColorSampleEvent(U32 color, float x, float y) : fX(x), fY(y)
{
    fColor[0] = (U8)(color & 0xFF);
    fColor[1] = (U8)((color >> 8) & 0xFF);
    fColor[2] = (U8)((color >> 16) & 0xFF);
    fColor[3] = (U8)((color >> 24) & 0xFF);
}

int ColorSampleEvent::Push(lua_State* L) const
{
    const int n = LuaEvent::Push(L);
    if (n > 0) {
        SetNumber(L, "x", fX);
        SetNumber(L, "y", fY);
        // Maps 0..255 to 0..1, for example 64 to about 0.251. The divisor must stay a
        // floating-point number: integer division would turn every value below 255 into 0.
        SetNumber(L, "r", fColor[0] / 255.0);
        SetNumber(L, "g", fColor[1] / 255.0);
        SetNumber(L, "b", fColor[2] / 255.0);
        SetNumber(L, "a", fColor[3] / 255.0);
    }
    return n;
}

} // namespace Vex
