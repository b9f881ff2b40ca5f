// Names of input devices: the device type (gamepad, keyboard...), the
// descriptor that numbers devices of one type ("Gamepad 2") and the
// connection state. All three are small values, copied freely.
#pragma once

#include "Vex_Allocator.h"
#include "Vex_SharedPtr.h"
#include "Vex_String.h"

namespace Vex {

class InputDeviceType {
public:
    static const InputDeviceType kUnknown;
    static const InputDeviceType kKeyboard;
    static const InputDeviceType kMouse;
    static const InputDeviceType kStylus;
    static const InputDeviceType kTrackball;
    static const InputDeviceType kTouchpad;
    static const InputDeviceType kTouchscreen;
    static const InputDeviceType kJoystick;
    static const InputDeviceType kGamepad;
    static const InputDeviceType kDirectionalPad;
    static const InputDeviceType kSteeringWheel;
    static const InputDeviceType kFlightStick;
    static const InputDeviceType kGuitar;
    static const InputDeviceType kDrumSet;
    static const InputDeviceType kDancePad;

    // A copy of "unknown".
    InputDeviceType();
    // A new type, also entered in the process-wide list of types until it is
    // destroyed (copies are not listed).
    InputDeviceType(int id, const char* invariantName, const char* displayName);
    InputDeviceType(const InputDeviceType& other);
    InputDeviceType& operator=(const InputDeviceType& other);
    virtual ~InputDeviceType();

    int GetIntegerId() const { return fId; }
    // The name Lua sees ("gamepad").
    const char* GetInvariantName() const { return fInvariantName; }
    // The English name of descriptors ("Gamepad").
    const char* GetDisplayName() const { return fDisplayName; }

    // Same invariant name (copies of one type are equal).
    bool Equals(const InputDeviceType& other) const { return fInvariantName == other.fInvariantName; }
    bool operator==(const InputDeviceType& other) const { return Equals(other); }
    bool operator!=(const InputDeviceType& other) const { return !Equals(other); }

    // A copy of the last listed type that matches, or an empty pointer. Names
    // compare exactly; a null or empty name matches nothing.
    static SharedPtr<InputDeviceType> FromIntegerId(int id);
    static SharedPtr<InputDeviceType> FromInvariantName(const char* name);
    static SharedPtr<InputDeviceType> FromDisplayName(const char* name);

private:
    int fId;
    const char* fInvariantName;
    const char* fDisplayName;
    bool fListed;
};

// A device type and the device's number among the devices of that type.
class InputDeviceDescriptor {
public:
    InputDeviceDescriptor(Vex_Allocator* allocator, const InputDeviceType& type, int number);
    // Copies allocator, type and number; the cached name is made again.
    InputDeviceDescriptor(const InputDeviceDescriptor& other);
    InputDeviceDescriptor& operator=(const InputDeviceDescriptor& other);
    virtual ~InputDeviceDescriptor();

    Vex_Allocator* GetAllocator() const { return fAllocator; }
    InputDeviceType GetDeviceType() const { return fType; }
    int GetDeviceNumber() const { return fNumber; }
    // Type id in the low 32 bits, device number in the high 32 bits.
    S64 GetPackedId() const;
    // "Gamepad 1": the display name, a space and the number, cut at 31
    // characters; made once. Null without an allocator.
    const char* GetDescriptorName() const;

    bool Equals(const InputDeviceDescriptor& other) const;
    bool operator==(const InputDeviceDescriptor& other) const { return Equals(other); }
    bool operator!=(const InputDeviceDescriptor& other) const { return !Equals(other); }

    static SharedPtr<InputDeviceType> NewTypeCopy(const InputDeviceType& type);
    static SharedPtr<InputDeviceDescriptor> NewCopy(const InputDeviceDescriptor& descriptor);
    // A descriptor for a packed id; empty when no type has the id.
    static SharedPtr<InputDeviceDescriptor> FromPackedId(Vex_Allocator* allocator, S64 packedId);

private:
    Vex_Allocator* fAllocator;
    mutable String* fName;
    InputDeviceType fType;
    int fNumber;
};

class InputDeviceConnectionState {
public:
    static const InputDeviceConnectionState kDisconnected;
    static const InputDeviceConnectionState kConnected;
    static const InputDeviceConnectionState kConnecting;
    static const InputDeviceConnectionState kDisconnecting;

    // "disconnected".
    InputDeviceConnectionState();
    InputDeviceConnectionState(const InputDeviceConnectionState& other) = default;
    InputDeviceConnectionState& operator=(const InputDeviceConnectionState& other) = default;
    virtual ~InputDeviceConnectionState() = default;

    int GetIntegerId() const { return fId; }
    const char* GetStringId() const { return fName; }
    bool IsConnected() const { return fId == kConnected.fId; }

    bool operator==(const InputDeviceConnectionState& other) const { return fName == other.fName; }
    bool operator!=(const InputDeviceConnectionState& other) const { return fName != other.fName; }

    // A copy of the matching state; "disconnected" for anything unknown.
    static InputDeviceConnectionState FromIntegerId(int id);
    static InputDeviceConnectionState FromStringId(const char* name);

private:
    InputDeviceConnectionState(int id, const char* name) : fId(id), fName(name) {}

    int fId;
    const char* fName;
};

} // namespace Vex
