/*
 * Gives input devices an identity: a type with an id and names, a descriptor that joins a type to
 * a number, and a connection state. The static types enter a shared registry as they are
 * constructed, and the lookups by id or name search it and hand back unlisted copies. A descriptor
 * packs type id and number into one 64-bit key, which FromPackedId splits again, asking the
 * registry for the type. Types and states keep their names as plain pointers and compare those
 * pointers, so a name must outlive the object and its copies.
 */
#include "Vex_InputDeviceType.h"

#include "Vex_InputTypeRegistry.h"


#include <cstdio>
#include <cstring>

namespace Vex {

namespace {

// Shared by kUnknown and the default constructor: equality compares addresses, so a second array
// with the same text would make the two unequal.
const char kUnknownName[] = "unknown";
const char kUnknownDisplayName[] = "Unknown Device";

// Every type made with the naming constructor, in order of creation.
bool SameName(const char* a, const char* b)
{
    // A null on either side ends the test before strcmp can read through it, and *b makes an empty
    // name match nothing.
    return a && b && *b && std::strcmp(a, b) == 0;
}

// One array for kDisconnected and the default state, which must compare equal by address.
const char kDisconnectedName[] = "disconnected";

} // namespace

// These are constructed at run time, so a static initialiser in another source file may run first
// and not find them in the registry yet.
const InputDeviceType InputDeviceType::kUnknown(0, kUnknownName, kUnknownDisplayName);
const InputDeviceType InputDeviceType::kKeyboard(1, "keyboard", "Keyboard");
const InputDeviceType InputDeviceType::kMouse(2, "mouse", "Mouse");
const InputDeviceType InputDeviceType::kStylus(3, "stylus", "Stylus");
const InputDeviceType InputDeviceType::kTrackball(4, "trackball", "Trackball");
const InputDeviceType InputDeviceType::kTouchpad(5, "touchpad", "Touchpad");
const InputDeviceType InputDeviceType::kTouchscreen(6, "touchscreen", "Touchscreen");
const InputDeviceType InputDeviceType::kJoystick(7, "joystick", "Joystick");
const InputDeviceType InputDeviceType::kGamepad(8, "gamepad", "Gamepad");
const InputDeviceType InputDeviceType::kDirectionalPad(9, "directionalPad", "Directional Pad");
const InputDeviceType InputDeviceType::kSteeringWheel(10, "steeringWheel", "Steering Wheel");
const InputDeviceType InputDeviceType::kFlightStick(11, "flightStick", "Flight Stick");
const InputDeviceType InputDeviceType::kGuitar(12, "guitar", "Guitar");
const InputDeviceType InputDeviceType::kDrumSet(13, "drumSet", "Drum Set");
const InputDeviceType InputDeviceType::kDancePad(14, "dancePad", "Dance Pad");

using DeviceTypes = InputTypeRegistry<InputDeviceType>;

// Reads the constant arrays rather than kUnknown, so it works even before the static types are
// constructed.
InputDeviceType::InputDeviceType()
    : fId(0), fInvariantName(kUnknownName), fDisplayName(kUnknownDisplayName), fListed(false)
{
}

InputDeviceType::InputDeviceType(int id, const char* invariantName, const char* displayName)
    : fId(id), fInvariantName(invariantName), fDisplayName(displayName), fListed(true)
{
    // The registry stores this address, not a copy, so the entry has to go when the object does.
    DeviceTypes::Add(this);
}

// The copy takes over the name pointers, which keeps it equal to its source. It is unlisted, so
// its destructor leaves the registry alone.
InputDeviceType::InputDeviceType(const InputDeviceType& other)
    : fId(other.fId), fInvariantName(other.fInvariantName), fDisplayName(other.fDisplayName), fListed(false)
{
}

InputDeviceType& InputDeviceType::operator=(const InputDeviceType& other)
{
    // fListed stays as it was: being listed belongs to the object at this address, not to the
    // value assigned to it.
    fId = other.fId;
    fInvariantName = other.fInvariantName;
    fDisplayName = other.fDisplayName;
    return *this;
}

InputDeviceType::~InputDeviceType()
{
    if (fListed) {
        DeviceTypes::Remove(this);
    }
}

SharedPtr<InputDeviceType> InputDeviceType::FromIntegerId(int id)
{
    // The search runs from the newest entry back, so a type made later with an id already in use
    // hides the earlier one until it is destroyed.
    return DeviceTypes::FindLast(
        [id](const InputDeviceType& t) { return t.GetIntegerId() == id; });
}

SharedPtr<InputDeviceType> InputDeviceType::FromInvariantName(const char* name)
{
    return DeviceTypes::FindLast(
        [name](const InputDeviceType& t) { return SameName(t.GetInvariantName(), name); });
}

SharedPtr<InputDeviceType> InputDeviceType::FromDisplayName(const char* name)
{
    return DeviceTypes::FindLast(
        [name](const InputDeviceType& t) { return SameName(t.GetDisplayName(), name); });
}

// ----------------------------------------------------------------------------

InputDeviceDescriptor::InputDeviceDescriptor(Vex_Allocator* allocator, const InputDeviceType& type, int number)
    : fAllocator(allocator), fName(nullptr), fType(type), fNumber(number)
{
}

// fName is owned and deleted by each descriptor, so sharing the pointer would delete it twice. The
// copy builds its own on demand.
InputDeviceDescriptor::InputDeviceDescriptor(const InputDeviceDescriptor& other)
    : fAllocator(other.fAllocator), fName(nullptr), fType(other.fType), fNumber(other.fNumber)
{
}

InputDeviceDescriptor& InputDeviceDescriptor::operator=(const InputDeviceDescriptor& other)
{
    // Assigning a descriptor to itself keeps the cached name, and with it any pointer to the text
    // already handed out. Otherwise the name is dropped, since it was built from the old type and
    // number.
    if (this != &other) {
        delete fName;
        fName = nullptr;
        fAllocator = other.fAllocator;
        fType = other.fType;
        fNumber = other.fNumber;
    }
    return *this;
}

InputDeviceDescriptor::~InputDeviceDescriptor()
{
    delete fName;
}

S64 InputDeviceDescriptor::GetPackedId() const
{
    // Going through U32 stops a negative type id from spreading its sign into the number's half.
    // Type 8 with number 2 gives (2 << 32) | 8 = 8589934600.
    return (S64)(((U64)(U32)fNumber << 32) | (U64)(U32)fType.GetIntegerId());
}

const char* InputDeviceDescriptor::GetDescriptorName() const
{
    if (!fAllocator) {
        return nullptr;
    }
    if (!fName) {
        static const size_t kLength = 31;
        fName = new String(fAllocator);
        char* buffer = fName->Reserve(kLength);
        // snprintf counts the terminating zero in its size, hence kLength + 1 for up to 31
        // characters.
        std::snprintf(buffer, kLength + 1, "%s %d", fType.GetDisplayName(), fNumber);
    }
    return fName->GetString();
}

bool InputDeviceDescriptor::Equals(const InputDeviceDescriptor& other) const
{
    // The allocator takes no part, so descriptors made with different allocators can be equal.
    return fType == other.fType && fNumber == other.fNumber;
}

SharedPtr<InputDeviceType> InputDeviceDescriptor::NewTypeCopy(const InputDeviceType& type)
{
    return SharedPtr<InputDeviceType>(new InputDeviceType(type));
}

SharedPtr<InputDeviceDescriptor> InputDeviceDescriptor::NewCopy(const InputDeviceDescriptor& descriptor)
{
    return SharedPtr<InputDeviceDescriptor>(new InputDeviceDescriptor(descriptor));
}

SharedPtr<InputDeviceDescriptor> InputDeviceDescriptor::FromPackedId(Vex_Allocator* allocator, S64 packedId)
{
    // The cast to U32 keeps just the low half: 8589934600 gives 8, the gamepad type. The lookup
    // fails if a type made at run time has been destroyed since the id was packed.
    const SharedPtr<InputDeviceType> type = InputDeviceType::FromIntegerId((int)(S32)(U32)((U64)packedId));
    if (type.IsNull()) {
        return SharedPtr<InputDeviceDescriptor>();
    }
    // The shift is done unsigned, so no sign bits come in; the cast to S32 then restores a
    // negative number.
    const int number = (int)(S32)(U32)((U64)packedId >> 32);
    return SharedPtr<InputDeviceDescriptor>(new InputDeviceDescriptor(allocator, *type, number));
}

// ----------------------------------------------------------------------------

const InputDeviceConnectionState InputDeviceConnectionState::kDisconnected(0, kDisconnectedName);
const InputDeviceConnectionState InputDeviceConnectionState::kConnected(1, "connected");
const InputDeviceConnectionState InputDeviceConnectionState::kConnecting(2, "connecting");
const InputDeviceConnectionState InputDeviceConnectionState::kDisconnecting(3, "disconnecting");

InputDeviceConnectionState::InputDeviceConnectionState() : fId(0), fName(kDisconnectedName) {}

InputDeviceConnectionState InputDeviceConnectionState::FromIntegerId(int id)
{
    // kDisconnected is left out because the fallback below equals it: id 0 and an unknown id such
    // as 9 both end there.
    for (const InputDeviceConnectionState* s : {&kConnected, &kConnecting, &kDisconnecting}) {
        if (s->fId == id) {
            return *s;
        }
    }
    return InputDeviceConnectionState();
}

InputDeviceConnectionState InputDeviceConnectionState::FromStringId(const char* name)
{
    for (const InputDeviceConnectionState* s : {&kConnected, &kConnecting, &kDisconnecting}) {
        // A null name fails each test and so falls through to "disconnected".
        if (name && std::strcmp(s->fName, name) == 0) {
            return *s;
        }
    }
    return InputDeviceConnectionState();
}

} // namespace Vex
