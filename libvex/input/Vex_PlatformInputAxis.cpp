/*
 * Describes the axes of a device and turns their raw readings into normalised values. Axis types
 * work like device types: named ones are listed in their own registry, and lookups return unlisted
 * copies that stay equal because they share the name pointer. An axis descriptor holds its own
 * copy of the device descriptor and builds its text from that copy's name. PlatformInputAxis joins
 * descriptor, type and range; PushInfo hands them to Lua, and GetNormalizedValue depends on the
 * minimum and maximum set before it is called.
 */
#include "Vex_PlatformInputAxis.h"

#include "Vex_InputTypeRegistry.h"

#include "lua.h"

#include <cstdio>
#include <cstring>

namespace Vex {

namespace {

// Both ways of making an "unknown" type point here, since operator== compares the pointers and not
// the text.
const char kUnknownName[] = "unknown";

} // namespace

// The names are string literals, which live as long as the program, so copies of these types can
// keep the pointers at any time. The ids run on without gaps, and a repeated id would hide the
// earlier type from FromIntegerId.
const InputAxisType InputAxisType::kUnknown(0, kUnknownName), InputAxisType::kX(1, "x"),
    InputAxisType::kY(2, "y"), InputAxisType::kZ(3, "z"), InputAxisType::kRotationX(4, "rotationX"),
    InputAxisType::kRotationY(5, "rotationY"), InputAxisType::kRotationZ(6, "rotationZ"),
    InputAxisType::kLeftX(7, "leftX"), InputAxisType::kLeftY(8, "leftY"), InputAxisType::kRightX(9, "rightX"),
    InputAxisType::kRightY(10, "rightY"), InputAxisType::kHatX(11, "hatX"), InputAxisType::kHatY(12, "hatY"),
    InputAxisType::kLeftTrigger(13, "leftTrigger"), InputAxisType::kRightTrigger(14, "rightTrigger"),
    InputAxisType::kGas(15, "gas"), InputAxisType::kBrake(16, "brake"), InputAxisType::kWheel(17, "wheel"),
    InputAxisType::kRudder(18, "rudder"), InputAxisType::kThrottle(19, "throttle"),
    InputAxisType::kVerticalScroll(20, "verticalScroll"), InputAxisType::kHorizontalScroll(21, "horizontalScroll"),
    InputAxisType::kOrientation(22, "orientation"), InputAxisType::kHoverDistance(23, "hoverDistance"),
    InputAxisType::kHoverMajor(24, "hoverMajor"), InputAxisType::kHoverMinor(25, "hoverMinor"),
    InputAxisType::kTouchSize(26, "touchSize"), InputAxisType::kTouchMajor(27, "touchMajor"),
    InputAxisType::kTouchMinor(28, "touchMinor"), InputAxisType::kPressure(29, "pressure"),
    InputAxisType::kTilt(30, "tilt"), InputAxisType::kGeneric1(31, "generic1"),
    InputAxisType::kGeneric2(32, "generic2"), InputAxisType::kGeneric3(33, "generic3"),
    InputAxisType::kGeneric4(34, "generic4"), InputAxisType::kGeneric5(35, "generic5"),
    InputAxisType::kGeneric6(36, "generic6"), InputAxisType::kGeneric7(37, "generic7"),
    InputAxisType::kGeneric8(38, "generic8"), InputAxisType::kGeneric9(39, "generic9"),
    InputAxisType::kGeneric10(40, "generic10"), InputAxisType::kGeneric11(41, "generic11"),
    InputAxisType::kGeneric12(42, "generic12"), InputAxisType::kGeneric13(43, "generic13"),
    InputAxisType::kGeneric14(44, "generic14"), InputAxisType::kGeneric15(45, "generic15"),
    InputAxisType::kGeneric16(46, "generic16"), InputAxisType::kHatSwitch(47, "hatSwitch"),
    InputAxisType::kWhammyBar(48, "whammyBar");

using AxisTypes = InputTypeRegistry<InputAxisType>;

InputAxisType::InputAxisType() : fId(0), fInvariantName(kUnknownName), fListed(false) {}

InputAxisType::InputAxisType(int id, const char* invariantName) : fId(id), fInvariantName(invariantName), fListed(true)
{
    // From here on lookups can return copies of this type; the destructor must take the address
    // out again, or they would read a dead object.
    AxisTypes::Add(this);
}

// Unlisted, so temporary copies, including those the lookups return, never show up as search
// results themselves.
InputAxisType::InputAxisType(const InputAxisType& other)
    : fId(other.fId), fInvariantName(other.fInvariantName), fListed(false)
{
}

InputAxisType& InputAxisType::operator=(const InputAxisType& other)
{
    // Changes the value but not the listing: a listed type stays listed and is found under its new
    // id and name.
    fId = other.fId;
    fInvariantName = other.fInvariantName;
    return *this;
}

InputAxisType::~InputAxisType()
{
    if (fListed) {
        AxisTypes::Remove(this);
    }
}

SharedPtr<InputAxisType> InputAxisType::FromIntegerId(int id)
{
    return AxisTypes::FindLast(
        [id](const InputAxisType& t) { return t.GetIntegerId() == id; });
}

SharedPtr<InputAxisType> InputAxisType::FromInvariantName(const char* name)
{
    // The name is tested for null and empty inside the match, so such a name runs through the list
    // and comes back as an empty pointer.
    return AxisTypes::FindLast(
        
        [name](const InputAxisType& t) { return name && *name && std::strcmp(t.GetInvariantName(), name) == 0; });
}

SharedPtr<InputAxisType> InputAxisType::NewCopy(const InputAxisType& type)
{
    return SharedPtr<InputAxisType>(new InputAxisType(type));
}

// ----------------------------------------------------------------------------

InputAxisDescriptor::InputAxisDescriptor(const InputDeviceDescriptor& device, int number)
    : fName(nullptr), fDevice(device), fNumber(number)
{
}

// The text is not copied, because fName has one owner; the new descriptor formats its own when
// first asked.
InputAxisDescriptor::InputAxisDescriptor(const InputAxisDescriptor& other)
    : fName(nullptr), fDevice(other.fDevice), fNumber(other.fNumber)
{
}

InputAxisDescriptor& InputAxisDescriptor::operator=(const InputAxisDescriptor& other)
{
    if (this != &other) {
        // The cached text names the old device and axis number, so it has to go before they are
        // replaced.
        delete fName;
        fName = nullptr;
        fDevice = other.fDevice;
        fNumber = other.fNumber;
    }
    return *this;
}

InputAxisDescriptor::~InputAxisDescriptor()
{
    delete fName;
}

const char* InputAxisDescriptor::GetDescriptorName() const
{
    // Without an allocator the device copy has no name either, so this returns before a String is
    // made.
    if (!fDevice.GetAllocator()) {
        return nullptr;
    }
    if (!fName) {
        static const size_t kLength = 31;
        fName = new String(fDevice.GetAllocator());
        char* buffer = fName->Reserve(kLength);
        const char* device = fDevice.GetDescriptorName();
        // A device name of 24 characters plus ": Axis 1" makes 32, one more than fits, so the
        // digit is cut. Compare descriptors by device and number, not by this text.
        std::snprintf(buffer, kLength + 1, "%s: Axis %d", device ? device : "", fNumber);
    }
    return fName->GetString();
}

// ----------------------------------------------------------------------------

PlatformInputAxis::PlatformInputAxis(const InputAxisDescriptor& descriptor)
    : fDescriptor(descriptor), fType(), fMinValue(-1.0f), fMaxValue(1.0f), fAccuracy(0), fIsAbsolute(true)
{
}

void PlatformInputAxis::PushInfo(lua_State* L) const
{
    if (!L) {
        return;
    }
    // The six slots match the six fields below. Each lua_setfield pops its value, so -2 is the
    // table every time and the table alone is left on the stack.
    lua_createtable(L, 0, 6);
    const char* name = fDescriptor.GetDescriptorName();
    // An empty string keeps the key present; a nil value would leave "descriptor" out of the
    // table.
    lua_pushstring(L, name ? name : "");
    lua_setfield(L, -2, "descriptor");
    lua_pushinteger(L, fDescriptor.GetAxisNumber());
    lua_setfield(L, -2, "number");
    lua_pushstring(L, fType.GetInvariantName());
    lua_setfield(L, -2, "type");
    lua_pushnumber(L, fMinValue);
    lua_setfield(L, -2, "minValue");
    lua_pushnumber(L, fMaxValue);
    lua_setfield(L, -2, "maxValue");
    lua_pushnumber(L, fAccuracy);
    lua_setfield(L, -2, "accuracy");
}

Real PlatformInputAxis::GetNormalizedValue(Real x) const
{
    const Real min = fMinValue;
    const Real max = fMaxValue;
    // Written as a negation so that a NaN limit also ends here, as an empty or reversed range
    // does. Past this point max - min is above 0.
    if (!(max > min)) {
        return 0;
    }
    // Readings outside the range are clamped: with -1..1, a raw 1.5 gives 1 and -3 gives -1.
    if (x >= max) {
        return max > 0 ? 1.0f : 0.0f;
    }
    if (x <= min) {
        return min < 0 ? -1.0f : 0.0f;
    }
    // A range that starts at 0 or above maps in one straight line: for 0..255, a raw 51 gives 51 /
    // 255 = 0.2.
    if (min >= 0 || max <= 0) {
        return (x - min) / (max - min);
    }
    // Here min is below 0 and max above it, so neither division is by zero. Each side is scaled by
    // its own end, which keeps 0 at 0: for -100..50, a raw 25 gives 0.5 and -25 gives -0.25.
    return x >= 0 ? x / max : -x / min;
}

S64 InputAxisKeyOf(const PlatformInputAxis& axis)
{
    // The number alone tells apart the axes of one device; axes of different devices can share a
    // key, so it suits a collection for a single device.
    return axis.GetDescriptor().GetAxisNumber();
}

} // namespace Vex
