// The input-device model: device and axis types, descriptors, connection
// states, axis normalisation, collections, the manager, and the "InputDevice"
// Lua object (also once its device is gone).
#include "Vex_PlatformInputDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

namespace {

using Vex::InputAxisDescriptor;
using Vex::InputAxisType;
using Vex::InputDeviceConnectionState;
using Vex::InputDeviceDescriptor;
using Vex::InputDeviceType;
using Vex::PlatformInputAxis;
using Vex::PlatformInputDevice;

// Made on the first call and kept until the process ends, so descriptors, managers and collections
// in each test may use it without caring about their order of destruction.
Vex_Allocator* Allocator()
{
    static Vex_Allocator* sAllocator = Vex_AllocatorCreate();
    return sAllocator;
}

// Each row is looked up by id, by invariant name and by display name, and the three results must
// agree on one type.
TEST(InputDeviceTypes, LookupsByIdAndNames)
{
    const struct {
        int id;
        const char* invariant;
        const char* display;
    } kTypes[] = {{0, "unknown", "Unknown Device"},   {1, "keyboard", "Keyboard"},   {6, "touchscreen", "Touchscreen"},
                  {8, "gamepad", "Gamepad"},          {9, "directionalPad", "Directional Pad"},
                  {10, "steeringWheel", "Steering Wheel"}, {14, "dancePad", "Dance Pad"}};
    for (const auto& t : kTypes) {
        const Vex::SharedPtr<InputDeviceType> byId = InputDeviceType::FromIntegerId(t.id);
        // A failed lookup gives a null pointer, so the result is asserted before it is
        // dereferenced.
        ASSERT_TRUE(byId.NotNull()) << t.id;
        EXPECT_STREQ(t.invariant, byId->GetInvariantName());
        EXPECT_STREQ(t.display, byId->GetDisplayName());
        const Vex::SharedPtr<InputDeviceType> byName = InputDeviceType::FromInvariantName(t.invariant);
        ASSERT_TRUE(byName.NotNull()) << t.invariant;
        EXPECT_TRUE(*byName == *byId);
        const Vex::SharedPtr<InputDeviceType> byDisplay = InputDeviceType::FromDisplayName(t.display);
        ASSERT_TRUE(byDisplay.NotNull()) << t.display;
        EXPECT_EQ(t.id, byDisplay->GetIntegerId());
    }
    // Names compare exactly; no type has id 15.
    EXPECT_TRUE(InputDeviceType::FromInvariantName("Gamepad").IsNull());
    // "Gamepad" is the display name of id 8 and "gamepad" its invariant name. Each lookup here
    // gets the other one's spelling, so neither may fold case or fall back to the other kind of
    // name.
    EXPECT_TRUE(InputDeviceType::FromDisplayName("gamepad").IsNull());
    EXPECT_TRUE(InputDeviceType::FromInvariantName("").IsNull());
    // A null name is a legal argument and finds nothing, just as the empty name does.
    EXPECT_TRUE(InputDeviceType::FromInvariantName(nullptr).IsNull());
    EXPECT_TRUE(InputDeviceType::FromIntegerId(15).IsNull());

    // Copies of one type are equal; distinct types are not.
    const InputDeviceType copy = InputDeviceType::kGamepad;
    EXPECT_TRUE(copy == InputDeviceType::kGamepad);
    EXPECT_TRUE(InputDeviceType::kGamepad != InputDeviceType::kJoystick);
    EXPECT_TRUE(InputDeviceType() == InputDeviceType::kUnknown);
}

// A type made later is listed while it lives; copies are never listed.
TEST(InputDeviceTypes, TypesMadeLaterAreListedWhileTheyLive)
{
    {
        // Constructing a type is what lists it; no separate registration call follows. Ids 40 and
        // 60 are free before this block, so the lookups below can only find these two objects.
        const InputDeviceType wheel(40, "racingWheel", "Racing Wheel");
        const InputAxisType pedal(60, "clutch");
        {
            // The copy ends at the inner brace, before the lookups. Its destructor must not take
            // the original off the list.
            const InputDeviceType copy = wheel;
        }
        ASSERT_TRUE(InputDeviceType::FromIntegerId(40).NotNull()) << "a copy's end leaves the type listed";
        EXPECT_STREQ("Racing Wheel", InputDeviceType::FromInvariantName("racingWheel")->GetDisplayName());
        EXPECT_TRUE(InputAxisType::FromInvariantName("clutch").NotNull());
        // A later type with the id of a static one is found first.
        const InputDeviceType shadow(8, "otherPad", "Other Pad");
        // The static gamepad type also has id 8 and is hidden while the later type lives.
        EXPECT_STREQ("otherPad", InputDeviceType::FromIntegerId(8)->GetInvariantName());
    }
    EXPECT_TRUE(InputDeviceType::FromIntegerId(40).IsNull());
    EXPECT_TRUE(InputAxisType::FromInvariantName("clutch").IsNull());
    // The static type was only hidden, not replaced: once the later one has gone, id 8 leads to
    // "gamepad" again.
    EXPECT_STREQ("gamepad", InputDeviceType::FromIntegerId(8)->GetInvariantName());
}

// A descriptor is a type plus a number. Its name is the display name, a space and the number; its
// packed id carries the type id in the low 32 bits and the number in the high 32 bits.
TEST(InputDeviceTypes, DescriptorsAndPackedIds)
{
    const struct {
        const InputDeviceType* type;
        int number;
        const char* name;
    } kCases[] = {{&InputDeviceType::kGamepad, 3, "Gamepad 3"},
                  {&InputDeviceType::kDirectionalPad, 1, "Directional Pad 1"},
                  {&InputDeviceType::kUnknown, 12, "Unknown Device 12"},
                  {&InputDeviceType::kSteeringWheel, -2147483647, "Steering Wheel -2147483647"}};
    // The negative row checks that the sign survives packing and unpacking. Its name, "Steering
    // Wheel -2147483647", has 26 characters and so is not cut.
    for (const auto& c : kCases) {
        const InputDeviceDescriptor d(Allocator(), *c.type, c.number);
        EXPECT_STREQ(c.name, d.GetDescriptorName());
        // Both sides are char pointers, so this compares addresses and not text: the second call
        // must return the very same string.
        EXPECT_EQ(d.GetDescriptorName(), d.GetDescriptorName()) << "made once";
        const InputDeviceDescriptor copy(d);
        EXPECT_TRUE(copy == d);
        EXPECT_STREQ(c.name, copy.GetDescriptorName());
        // The packed id holds only the type id and the number, so the allocator has to be passed
        // in again for the new descriptor.
        const Vex::SharedPtr<InputDeviceDescriptor> unpacked =
            InputDeviceDescriptor::FromPackedId(Allocator(), d.GetPackedId());
        ASSERT_TRUE(unpacked.NotNull());
        EXPECT_TRUE(*unpacked == d) << c.name;
    }
    // Cut at 31 characters.
    const InputDeviceType longType(99, "long", "A Device With A Very Long Display Name");
    // The first 31 characters end inside "Display", so the number 7 does not appear at all. Names
    // of such devices cannot tell them apart; the packed id can.
    EXPECT_STREQ("A Device With A Very Long Displ",
                 InputDeviceDescriptor(Allocator(), longType, 7).GetDescriptorName());
    // Without an allocator there is no storage for a name, and the result is null instead of an
    // empty string.
    EXPECT_EQ(nullptr, InputDeviceDescriptor(nullptr, InputDeviceType::kGamepad, 1).GetDescriptorName());

    const InputDeviceDescriptor second(Allocator(), InputDeviceType::kGamepad, 2);
    // Gamepad is type 8, so number 2 packs to 2 * 4294967296 + 8 = 8589934600. The mask gives back
    // 8 and the shift gives back 2.
    EXPECT_EQ(8, second.GetPackedId() & 0xffffffff);
    EXPECT_EQ(2, second.GetPackedId() >> 32);
    // Equality needs both parts to match: this line differs only in the number, the next one only
    // in the type.
    EXPECT_TRUE(second != InputDeviceDescriptor(Allocator(), InputDeviceType::kGamepad, 3));
    EXPECT_TRUE(second != InputDeviceDescriptor(Allocator(), InputDeviceType::kJoystick, 2));
    // The value 15 has type id 15 in its low half and number 0 in its high half. An id without a
    // type gives null, not a descriptor of the unknown type.
    EXPECT_TRUE(InputDeviceDescriptor::FromPackedId(Allocator(), 15).IsNull()) << "no type 15";
}

// Unlike the type lookups, these return a state and not a pointer, so a failed lookup cannot be
// null and falls back to disconnected.
TEST(InputDeviceTypes, ConnectionStates)
{
    const struct {
        int id;
        const char* name;
        bool connected;
    } kStates[] = {{0, "disconnected", false}, {1, "connected", true}, {2, "connecting", false},
                   {3, "disconnecting", false}};
    for (const auto& s : kStates) {
        EXPECT_STREQ(s.name, InputDeviceConnectionState::FromIntegerId(s.id).GetStringId());
        EXPECT_EQ(s.id, InputDeviceConnectionState::FromStringId(s.name).GetIntegerId());
        // Only "connected" counts as connected; the two states of transition do not.
        EXPECT_EQ(s.connected, InputDeviceConnectionState::FromIntegerId(s.id).IsConnected());
    }
    // The valid ids are 0 to 3, so -1 and 4 are the nearest values outside them.
    for (int id : {-1, 4, 100}) {
        EXPECT_TRUE(InputDeviceConnectionState::FromIntegerId(id) == InputDeviceConnectionState::kDisconnected);
    }
    // The cast is needed because a braced list in a range-for must have one element type, and a
    // bare nullptr has a type of its own. "Connected" fails on its capital letter alone.
    for (const char* name : {"Connected", "", "nothing", (const char*)nullptr}) {
        EXPECT_TRUE(InputDeviceConnectionState::FromStringId(name) == InputDeviceConnectionState::kDisconnected);
    }
    EXPECT_TRUE(InputDeviceConnectionState() == InputDeviceConnectionState::kDisconnected);
}

TEST(InputAxes, TypesAndDescriptors)
{
    const struct {
        int id;
        const char* name;
    } kTypes[] = {{0, "unknown"}, {1, "x"}, {7, "leftX"}, {13, "leftTrigger"}, {14, "rightTrigger"},
                  {31, "generic1"}, {46, "generic16"}, {47, "hatSwitch"}, {48, "whammyBar"}};
    for (const auto& t : kTypes) {
        const Vex::SharedPtr<InputAxisType> type = InputAxisType::FromIntegerId(t.id);
        ASSERT_TRUE(type.NotNull()) << t.id;
        EXPECT_STREQ(t.name, type->GetInvariantName());
        EXPECT_EQ(t.id, InputAxisType::FromInvariantName(t.name)->GetIntegerId());
    }
    // The last axis type is "whammyBar" with id 48, so 49 is the first id past the end.
    EXPECT_TRUE(InputAxisType::FromIntegerId(49).IsNull());
    EXPECT_TRUE(InputAxisType::FromInvariantName("LeftX").IsNull());

    const InputDeviceDescriptor pad2(Allocator(), InputDeviceType::kGamepad, 2);
    const InputAxisDescriptor third(pad2, 3);
    // The name is the device's name followed by ": Axis " and the axis number.
    EXPECT_STREQ("Gamepad 2: Axis 3", third.GetDescriptorName());
    EXPECT_TRUE(third == InputAxisDescriptor(third));
    EXPECT_TRUE(third != InputAxisDescriptor(pad2, 2));
    // This display name has exactly 31 characters. The device number is therefore cut from the
    // device's name, and the axis part is cut from the axis's name, which leaves both names equal.
    const InputDeviceType longType(98, "longer", "Another Device With A Long Name");
    const InputDeviceDescriptor longDevice(Allocator(), longType, 1);
    EXPECT_STREQ("Another Device With A Long Name", longDevice.GetDescriptorName());
    EXPECT_STREQ("Another Device With A Long Name", InputAxisDescriptor(longDevice, 4).GetDescriptorName())
        << "cut at 31 characters";
}

// In a range that spans zero each side is scaled by its own limit: in -10..100, -5 gives -5 / 10 =
// -0.5 and 50 gives 50 / 100 = 0.5. In 0..255, 51 gives 51 / 255 = 0.2, and 300 is held at 1. A
// range with equal or swapped limits gives 0, so nothing is divided by an empty span.
TEST(InputAxes, Normalization)
{
    const struct {
        float min, max, raw, expected;
    } kCases[] = {
        {-1, 1, 0.5f, 0.5f},   {-1, 1, -0.25f, -0.25f}, {-1, 1, 2, 1},      {-1, 1, -2, -1},     {-1, 1, 0, 0},
        {-10, 100, -5, -0.5f}, {-10, 100, 50, 0.5f},    {0, 255, 51, 0.2f}, {0, 255, 300, 1},    {0, 255, -1, 0},
        {-255, 0, -51, 0.8f},  {-255, 0, 1, 0},         {-255, 0, -300, -1}, {3, 3, 3, 0},       {3, 3, 10, 0},
        {5, 1, 2, 0},
    };
    const InputAxisDescriptor descriptor(InputDeviceDescriptor(Allocator(), InputDeviceType::kGamepad, 1), 1);
    for (const auto& c : kCases) {
        // A new axis for each row keeps the limits of one row out of the next.
        PlatformInputAxis axis(descriptor);
        // A new axis runs from -1 to 1, so in the row 3..3 the minimum stands above the maximum
        // until the next call. The setter has to accept that: were it refused, the range would be
        // -1..3 and a raw 3 would give 1 instead of 0.
        axis.SetMinValue(c.min);
        axis.SetMaxValue(c.max);
        // A tolerance is used because results such as 51 / 255 have no exact float value.
        EXPECT_NEAR(c.expected, axis.GetNormalizedValue(c.raw), 1e-6)
            << c.raw << " in " << c.min << ".." << c.max;
    }
    PlatformInputAxis axis(descriptor);
    // A negative accuracy is raised to 0 and not stored as given.
    axis.SetAccuracy(-3);
    EXPECT_EQ(0, axis.GetAccuracy());
    EXPECT_TRUE(axis.IsAbsolute());
    EXPECT_TRUE(axis.GetType() == InputAxisType::kUnknown);
}

// A device that records its destruction.
class RecordingDevice : public PlatformInputDevice {
public:
    // The log is held by reference and written in the destructor, so it must outlive the device.
    RecordingDevice(const InputDeviceDescriptor& d, std::vector<std::string>& log, bool connected)
        : PlatformInputDevice(d), fLog(log), fConnected(connected)
    {
    }
    // The base part is still whole while this body runs, so the descriptor and its name can still
    // be read.
    ~RecordingDevice() override { fLog.push_back(GetDescriptor().GetDescriptorName()); }
    InputDeviceConnectionState GetConnectionState() const override
    {
        return fConnected ? InputDeviceConnectionState::kConnected : InputDeviceConnectionState::kDisconnected;
    }
    void Vibrate() override { ++vibrations; }
    int vibrations = 0;
    std::vector<std::string>& fLog;
    bool fConnected;
};

// AddNewDevice reaches CreateDevice through the virtual call, which lets a test choose the class
// of the devices while the base class does the numbering and the ownership.
class RecordingManager : public Vex::PlatformInputDeviceManager {
public:
    explicit RecordingManager(std::vector<std::string>& log) : PlatformInputDeviceManager(Allocator()), fLog(log) {}
    // Read once, when a device is made. Changing it later leaves existing devices as they are.
    bool nextConnected = true;

protected:
    PlatformInputDevice* CreateDevice(const InputDeviceDescriptor& d) override
    {
        // The manager takes over the raw pointer and deletes the device when it is itself
        // destroyed.
        return new RecordingDevice(d, fLog, nextConnected);
    }

private:
    std::vector<std::string>& fLog;
};

TEST(InputDeviceManager, NumbersPerTypeAndDestroysInReverse)
{
    // Declared outside the block because the manager's destructor ends the devices, and they write
    // here.
    std::vector<std::string> destroyed;
    {
        RecordingManager manager(destroyed);
        const std::vector<const InputDeviceType*> kinds = {&InputDeviceType::kGamepad, &InputDeviceType::kGamepad,
                                                            &InputDeviceType::kKeyboard, &InputDeviceType::kGamepad};
        std::vector<std::string> names;
        for (const InputDeviceType* kind : kinds) {
            names.push_back(manager.AddNewDevice(*kind)->GetDescriptor().GetDescriptorName());
        }
        // Numbers start at 1 and run separately for each type, so the keyboard between the
        // gamepads does not use up a gamepad number.
        EXPECT_EQ((std::vector<std::string>{"Gamepad 1", "Gamepad 2", "Keyboard 1", "Gamepad 3"}), names);
        EXPECT_EQ(4, manager.GetDevices().GetCount());
        // Indexes run from 0 to 3 for four devices; one past either end gives null.
        EXPECT_EQ(nullptr, manager.GetDevices().GetByIndex(4));
        EXPECT_EQ(nullptr, manager.GetDevices().GetByIndex(-1));
        // The key is the packed id. A descriptor built on the spot finds the device, so only its
        // value matters, not which object it came from.
        EXPECT_STREQ("Keyboard 1",
                     manager.GetDevices().GetByKey(InputDeviceDescriptor(Allocator(), InputDeviceType::kKeyboard, 1)
                                                       .GetPackedId())
                         ->GetDescriptor()
                         .GetDescriptorName());
        EXPECT_EQ(manager.GetDevices().GetByIndex(3), manager.GetDevices().GetByDescriptorName("Gamepad 3"));
        EXPECT_EQ(nullptr, manager.GetDevices().GetByDescriptorName(nullptr));
    }
    // The log must be compared after the block, since it stays empty until the manager ends.
    EXPECT_EQ((std::vector<std::string>{"Gamepad 3", "Keyboard 1", "Gamepad 2", "Gamepad 1"}), destroyed);
}

TEST(InputDeviceManager, BaseManagerMakesPlainDevices)
{
    // The base class is usable by itself: its devices are disconnected and have no player number,
    // product name or driver name.
    Vex::PlatformInputDeviceManager manager(Allocator());
    PlatformInputDevice* device = manager.AddNewDevice(InputDeviceType::kJoystick);
    ASSERT_NE(nullptr, device);
    EXPECT_STREQ("Joystick 1", device->GetDescriptor().GetDescriptorName());
    EXPECT_FALSE(device->GetConnectionState().IsConnected());
    EXPECT_FALSE(device->HasPlayerNumber());
    EXPECT_EQ(nullptr, device->GetProductName());
    EXPECT_EQ(nullptr, device->GetDriverName());
}

TEST(InputDeviceCollections, CopyConnectedAndRemovals)
{
    std::vector<std::string> destroyed;
    RecordingManager manager(destroyed);
    PlatformInputDevice* a = manager.AddNewDevice(InputDeviceType::kGamepad);
    // The flag is off only while b is made, so a and c are connected and b is not.
    manager.nextConnected = false;
    PlatformInputDevice* b = manager.AddNewDevice(InputDeviceType::kGamepad);
    manager.nextConnected = true;
    PlatformInputDevice* c = manager.AddNewDevice(InputDeviceType::kGamepad);

    Vex::InputDeviceCollection target(Allocator());
    // With c put in first, the copy meets a as new, skips b as disconnected and finds c already
    // there. The result is c, a, not the manager's order.
    target.Add(c);
    EXPECT_TRUE(manager.GetDevices().CopyConnectedDevicesTo(target));
    ASSERT_EQ(2, target.GetCount());
    EXPECT_EQ(c, target.GetByIndex(0)) << "devices already held stay where they are";
    EXPECT_EQ(a, target.GetByIndex(1));
    // The return value tells whether at least one device was added, not whether the copy could
    // run.
    EXPECT_FALSE(manager.GetDevices().CopyConnectedDevicesTo(target)) << "nothing new the second time";
    EXPECT_FALSE(target.Contains(b));
    EXPECT_FALSE(target.Add(a)) << "no duplicates";
    EXPECT_FALSE(target.Add(nullptr));

    Vex::InputDeviceCollection all(Allocator());
    all.Add(a);
    all.Add(b);
    all.Add(c);
    // The copy has its own list of the same devices: emptying it below leaves "all" with three,
    // which the later assignment depends on.
    Vex::InputDeviceCollection copy(all);
    EXPECT_EQ(3, copy.GetCount());
    EXPECT_TRUE(copy.RemoveByDescriptorName("Gamepad 2"));
    EXPECT_FALSE(copy.RemoveByDescriptorName("Gamepad 2"));
    EXPECT_TRUE(copy.RemoveBy(a->GetDescriptor()));
    EXPECT_TRUE(copy.RemoveByKey(c->GetDescriptor().GetPackedId()));
    EXPECT_EQ(0, copy.GetCount());
    copy = all;
    EXPECT_FALSE(copy.RemoveAt(3));
    // Removing index 0 takes out a and moves the rest down, leaving b, c. After c is removed as
    // well, b stands at index 0.
    EXPECT_TRUE(copy.RemoveAt(0));
    EXPECT_TRUE(copy.Remove(c));
    EXPECT_EQ(b, copy.GetByIndex(0));
    EXPECT_EQ(1, copy.GetCount());
    // This holds while the manager is alive; the devices are deleted with it at the end of the
    // test.
    EXPECT_TRUE(destroyed.empty()) << "collections never delete devices";

    // A read-only collection built on null acts as an empty one: each call has a defined answer
    // and copying reports that nothing was added.
    const Vex::ReadOnlyInputDeviceCollection none(nullptr);
    EXPECT_EQ(0, none.GetCount());
    EXPECT_EQ(nullptr, none.GetByIndex(0));
    EXPECT_FALSE(none.CopyConnectedDevicesTo(target));
}

TEST(InputAxes, DeviceAxesAndCollection)
{
    PlatformInputDevice device(InputDeviceDescriptor(Allocator(), InputDeviceType::kGamepad, 2));
    EXPECT_EQ(0, device.GetAxes().GetCount());
    for (int i = 0; i < 3; ++i) {
        device.AddAxis();
    }
    ASSERT_EQ(3, device.GetAxes().GetCount());
    EXPECT_STREQ("Gamepad 2: Axis 3", device.GetAxes().GetByIndex(2)->GetDescriptor().GetDescriptorName());
    // The key of an axis is its number, which starts at 1, while indexes start at 0. So key 2 and
    // index 1 name the same axis.
    EXPECT_EQ(device.GetAxes().GetByIndex(1), device.GetAxes().GetByKey(2));
    EXPECT_EQ(nullptr, device.GetAxes().GetByIndex(-1));
    EXPECT_EQ(nullptr, device.GetAxes().GetByIndex(3));

    Vex::InputAxisCollection axes(Allocator());
    PlatformInputAxis* first = device.GetAxes().GetByIndex(0);
    EXPECT_TRUE(axes.Add(first));
    EXPECT_FALSE(axes.Add(first));
    EXPECT_EQ(1, axes.GetCount());

    device.RemoveAllAxes();
    EXPECT_EQ(0, device.GetAxes().GetCount());
    EXPECT_STREQ("Gamepad 2: Axis 1", device.AddAxis()->GetDescriptor().GetDescriptorName()) << "numbered anew";
}

// The Lua object: keys, dropped assignments, methods, one userdata per
// device, and a device destroyed while the state lives.
class InputDeviceLua : public ::testing::Test {
protected:
    void SetUp() override
    {
        L = luaL_newstate();
        luaL_openlibs(L);
    }
    // Runs after the test body, so devices that are locals there have already been destroyed while
    // the state was open.
    void TearDown() override
    {
        if (L) {
            lua_close(L);
        }
    }
    // Runs chunk with the device as the global "d"; the string it returns.
    std::string Run(PlatformInputDevice* device, const char* chunk)
    {
        // A null device leaves the global "d" as an earlier call set it, so a test can run several
        // chunks on one object.
        if (device) {
            device->PushTo(L);
            lua_setglobal(L, "d");
        }
        if (luaL_dostring(L, chunk) != 0) {
            // The text is copied before the pop, since Lua may collect the string once it is off
            // the stack.
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            return "error: " + error;
        }
        // lua_isstring accepts numbers too, but not nil or booleans, which is why the chunks wrap
        // such values in tostring.
        std::string result = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
        lua_settop(L, 0);
        return result;
    }
    lua_State* L = nullptr;
};

TEST_F(InputDeviceLua, KeysOfTheBaseDevice)
{
    PlatformInputDevice device(InputDeviceDescriptor(Allocator(), InputDeviceType::kGamepad, 1));
    // Only the first axis gets a type, so the other two show "unknown" in the list below.
    device.AddAxis()->SetType(InputAxisType::kLeftX);
    device.AddAxis();
    device.AddAxis();
    // table.concat raises an error on nil and booleans, so the fields that may hold them go
    // through tostring; the others are strings already.
    EXPECT_EQ("Gamepad 1|gamepad|nil|nil|nil|nil|nil|false|disconnected|false",
              Run(&device, "return table.concat({d.descriptor, d.type, tostring(d.productName), "
                           "tostring(d.displayName), tostring(d.permanentId), tostring(d.playerNumber), "
                           "tostring(d.driver), tostring(d.canVibrate), d.connectionState, "
                           "tostring(d.isConnected)}, '|')"));
    // The array starts at 1, so position and axis number agree. The "-1 1 0" are the minimum,
    // maximum and accuracy of an axis nobody has set.
    EXPECT_EQ("3: 1 leftX Gamepad 1: Axis 1 -1 1 0; 2 unknown; 3 unknown",
              Run(nullptr, "local a = d:getAxes() return #a .. ': ' .. a[1].number .. ' ' .. a[1].type .. ' ' .. "
                           "a[1].descriptor .. ' ' .. a[1].minValue .. ' ' .. a[1].maxValue .. ' ' .. a[1].accuracy "
                           ".. '; ' .. a[2].number .. ' ' .. a[2].type .. '; ' .. a[3].number .. ' ' .. a[3].type"));
    // Assignments vanish without an error, even to a key that exists. The number 5 passes as a key
    // because Lua's string check converts numbers; a boolean or a table does not pass, as the last
    // checks show.
    EXPECT_EQ("Gamepad 1 nil nil", Run(nullptr, "d.descriptor = 'x' d.extra = 1 d[5] = 2 "
                                                "return d.descriptor .. ' ' .. tostring(d.extra) .. ' ' .. "
                                                "tostring(d.noSuchKey)"));
    EXPECT_EQ("nil", Run(nullptr, "return tostring(d[''])"));
    // Each read of a method makes a new function value, so scripts cannot compare methods or use
    // them as table keys.
    EXPECT_EQ("true true", Run(nullptr, "local t = {} d:vibrate() return tostring(d.vibrate ~= d.vibrate) .. ' ' "
                                        ".. tostring(d.getAxes ~= d.getAxes)"));

    // One Lua value per device.
    device.PushTo(L);
    device.PushTo(L);
    // A raw comparison ignores any __eq metamethod, so it proves that both pushes gave the same
    // userdata and not just equal ones.
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    lua_settop(L, 0);

    // Wrong arguments: the standard errors.
    const std::string wrongSelf = Run(nullptr, "return d.getAxes({})");
    EXPECT_NE(std::string::npos, wrongSelf.find("InputDevice expected, got table")) << wrongSelf;
    const std::string wrongKey = Run(nullptr, "return d[{}]");
    EXPECT_NE(std::string::npos, wrongKey.find("string expected, got table")) << wrongKey;
    const std::string wrongAssignment = Run(nullptr, "d[true] = 1");
    EXPECT_NE(std::string::npos, wrongAssignment.find("string expected, got boolean")) << wrongAssignment;
}

TEST_F(InputDeviceLua, MethodsActOnTheirOwnDevice)
{
    std::vector<std::string> log;
    RecordingDevice one(InputDeviceDescriptor(Allocator(), InputDeviceType::kGamepad, 1), log, true);
    RecordingDevice two(InputDeviceDescriptor(Allocator(), InputDeviceType::kGamepad, 2), log, true);
    // Run only sets "d", so the second device is given its own global by hand.
    two.PushTo(L);
    lua_setglobal(L, "e");
    // The function is read from d but called twice with e. It must act on its argument and not on
    // the device it was read from, which gives two vibrations for the second device and one for
    // the first.
    EXPECT_EQ("connected", Run(&one, "local f = d.vibrate f(e) f(e) d.vibrate(d) return d.connectionState"));
    EXPECT_EQ(1, one.vibrations);
    EXPECT_EQ(2, two.vibrations);
}

TEST_F(InputDeviceLua, DestroyedDeviceLeavesAnInertObject)
{
    // Made with new so that the test can end the device while the Lua state still holds its
    // object.
    auto* device = new PlatformInputDevice(InputDeviceDescriptor(Allocator(), InputDeviceType::kGamepad, 1));
    device->AddAxis();
    // The methods are stored beforehand because every key of the object reads as nil after the
    // device has gone, and d.vibrate would then give nothing to call.
    EXPECT_EQ("Gamepad 1", Run(device, "keep = d vibrate = d.vibrate getAxes = d.getAxes return d.descriptor"));
    delete device;
    // With its device gone the object still passes the type check: vibrate does nothing, the
    // assignment is dropped and getAxes returns an empty table.
    EXPECT_EQ("nil nil 0", Run(nullptr, "vibrate(keep) keep.x = 1 return tostring(keep.descriptor) .. ' ' .. "
                                        "tostring(keep.connectionState) .. ' ' .. #getAxes(keep)"));
    // Collecting the object later touches nothing.
    EXPECT_EQ("ok", Run(nullptr, "keep = nil d = nil collectgarbage() return 'ok'"));
}

TEST_F(InputDeviceLua, ClosedStateLeavesTheDeviceUsable)
{
    PlatformInputDevice device(InputDeviceDescriptor(Allocator(), InputDeviceType::kGamepad, 1));
    EXPECT_EQ("Gamepad 1", Run(&device, "return d.descriptor"));
    // Closing the state frees the device's Lua object. The device must forget it, or the next push
    // would reach into memory of the closed state.
    lua_close(L);
    // Stored in L so that TearDown closes the new state and not the old one a second time. The
    // chunk only reads a field, so no libraries are opened.
    L = luaL_newstate();
    EXPECT_EQ("Gamepad 1", Run(&device, "return d.descriptor")) << "a new object in the new state";
}

} // namespace
