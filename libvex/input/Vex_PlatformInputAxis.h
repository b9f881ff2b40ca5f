// Axes of an input device: analog controls (sticks, triggers...) with a type,
// a descriptor "Gamepad 1: Axis 2", a value range and the mapping of raw
// values to the normalised range of "axis" events.
#pragma once

#include "Vex_InputCollection.h"
#include "Vex_InputDeviceType.h"
#include "Vex_Rect.h"

struct lua_State;

namespace Vex {

class InputAxisType {
public:
    // The 49 static types, ids 0..48 in this order.
    static const InputAxisType kUnknown, kX, kY, kZ, kRotationX, kRotationY, kRotationZ, kLeftX, kLeftY, kRightX,
        kRightY, kHatX, kHatY, kLeftTrigger, kRightTrigger, kGas, kBrake, kWheel, kRudder, kThrottle,
        kVerticalScroll, kHorizontalScroll, kOrientation, kHoverDistance, kHoverMajor, kHoverMinor, kTouchSize,
        kTouchMajor, kTouchMinor, kPressure, kTilt, kGeneric1, kGeneric2, kGeneric3, kGeneric4, kGeneric5,
        kGeneric6, kGeneric7, kGeneric8, kGeneric9, kGeneric10, kGeneric11, kGeneric12, kGeneric13, kGeneric14,
        kGeneric15, kGeneric16, kHatSwitch, kWhammyBar;

    // A copy of "unknown".
    InputAxisType();
    // A new type, also entered in the process-wide list of axis types until
    // it is destroyed (copies are not listed).
    InputAxisType(int id, const char* invariantName);
    InputAxisType(const InputAxisType& other);
    InputAxisType& operator=(const InputAxisType& other);
    virtual ~InputAxisType();

    int GetIntegerId() const { return fId; }
    const char* GetInvariantName() const { return fInvariantName; }

    bool operator==(const InputAxisType& other) const { return fInvariantName == other.fInvariantName; }
    bool operator!=(const InputAxisType& other) const { return fInvariantName != other.fInvariantName; }

    // A copy of the last listed type that matches, or an empty pointer.
    static SharedPtr<InputAxisType> FromIntegerId(int id);
    static SharedPtr<InputAxisType> FromInvariantName(const char* name);
    static SharedPtr<InputAxisType> NewCopy(const InputAxisType& type);

private:
    int fId;
    const char* fInvariantName;
    bool fListed;
};

// The device's descriptor and the axis's number on it (1 for the first).
class InputAxisDescriptor {
public:
    InputAxisDescriptor(const InputDeviceDescriptor& device, int number);
    InputAxisDescriptor(const InputAxisDescriptor& other);
    InputAxisDescriptor& operator=(const InputAxisDescriptor& other);
    virtual ~InputAxisDescriptor();

    int GetAxisNumber() const { return fNumber; }
    const InputDeviceDescriptor& GetDeviceDescriptor() const { return fDevice; }
    // "Gamepad 1: Axis 3", cut at 31 characters; made once. Null when the
    // device descriptor has no allocator.
    const char* GetDescriptorName() const;

    bool operator==(const InputAxisDescriptor& other) const
    {
        return fDevice == other.fDevice && fNumber == other.fNumber;
    }
    bool operator!=(const InputAxisDescriptor& other) const { return !(*this == other); }

private:
    mutable String* fName;
    InputDeviceDescriptor fDevice;
    int fNumber;
};

class PlatformInputAxis {
public:
    explicit PlatformInputAxis(const InputAxisDescriptor& descriptor);
    virtual ~PlatformInputAxis() = default;

    PlatformInputAxis(const PlatformInputAxis&) = delete;
    PlatformInputAxis& operator=(const PlatformInputAxis&) = delete;

    const InputAxisDescriptor& GetDescriptor() const { return fDescriptor; }
    const InputAxisType& GetType() const { return fType; }
    void SetType(const InputAxisType& type) { fType = type; }
    Real GetMinValue() const { return fMinValue; }
    void SetMinValue(Real value) { fMinValue = value; }
    Real GetMaxValue() const { return fMaxValue; }
    void SetMaxValue(Real value) { fMaxValue = value; }
    Real GetAccuracy() const { return fAccuracy; }
    // A value at or below 0 stores 0.
    void SetAccuracy(Real value) { fAccuracy = value > 0 ? value : 0; }
    bool IsAbsolute() const { return fIsAbsolute; }
    void SetIsAbsolute(bool value) { fIsAbsolute = value; }

    // Pushes {descriptor, number, type, minValue, maxValue, accuracy}.
    virtual void PushInfo(lua_State* L) const;
    // The raw value mapped into -1..1 (0..1 for a range on one side of 0).
    virtual Real GetNormalizedValue(Real rawValue) const;

private:
    InputAxisDescriptor fDescriptor;
    InputAxisType fType;
    Real fMinValue;
    Real fMaxValue;
    Real fAccuracy;
    bool fIsAbsolute;
};

S64 InputAxisKeyOf(const PlatformInputAxis& axis);

// A device's axes in order (the device deletes them).
using InputAxisCollection = InputCollection<PlatformInputAxis, InputAxisDescriptor, InputAxisKeyOf>;
using ReadOnlyInputAxisCollection =
    ReadOnlyInputCollection<InputAxisCollection, PlatformInputAxis, InputAxisDescriptor>;

} // namespace Vex
