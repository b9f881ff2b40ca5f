// The Lua tables that the event classes push: for every class, every field it
// pushes and none it must leave out, in a plain Lua state.
#include "Vex_DeviceEvents.h"
#include "Vex_ExternalEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

namespace {

// "key=value" for every field, sorted: strings quoted, numbers with %.9g,
// tables and userdata by kind.
std::vector<std::string> Fields(lua_State* L, int index)
{
    // index must be absolute: the key and value that lua_next pushes would shift a relative one.
    std::vector<std::string> out;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
        // The type is checked first because lua_tostring turns a number key into a string in
        // place, which would confuse the next lua_next.
        std::string key = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "?";
        std::string value;
        switch (lua_type(L, -1)) {
        case LUA_TSTRING:
            // The quotes keep the string "1" apart from the number 1, so a field pushed with the
            // wrong type fails the comparison.
            value = std::string("\"") + lua_tostring(L, -1) + "\"";
            break;
        case LUA_TNUMBER: {
            char text[64];
            // Nine digits print the double 0.2 as 0.2 but a float 0.2 as 0.200000003, so lost
            // precision shows. Large values switch to exponents: 1700000000 becomes 1.7e+09.
            std::snprintf(text, sizeof text, "%.9g", lua_tonumber(L, -1));
            value = text;
            break;
        }
        case LUA_TBOOLEAN:
            value = lua_toboolean(L, -1) ? "true" : "false";
            break;
        case LUA_TTABLE: {
            // The fake device objects below name themselves in a field "tag", which makes them
            // recognizable in the expected lists. lua_getfield pushes nil when the field is
            // missing, so one value is popped either way.
            lua_getfield(L, -1, "tag");
            value = lua_isstring(L, -1) ? std::string("<") + lua_tostring(L, -1) + ">" : "<table>";
            lua_pop(L, 1);
            break;
        }
        default:
            value = std::string("<") + luaL_typename(L, -1) + ">";
            break;
        }
        out.push_back(key + "=" + value);
        // Removes the value but leaves the key, which lua_next needs to find the following entry.
        lua_pop(L, 1);
    }
    // Lua does not define the order in which lua_next visits fields, so both sides of the
    // comparison are sorted.
    std::sort(out.begin(), out.end());
    return out;
}

struct Case {
    const char* title;
    // A factory instead of a finished event, so that one table can list events of different
    // classes and Check creates them one at a time.
    std::function<std::unique_ptr<Vex::MEvent>()> make;
    std::vector<std::string> fields;  // any order
};

// The lambda keeps copies of the arguments, and arrays and literals arrive as pointers, so what
// they point to must live until Check has called it. The types are deduced, which is why null
// pointers are passed with an explicit pointer type. The result is deleted through MEvent, so that
// class needs a virtual destructor.
template <typename T, typename... Args>
std::function<std::unique_ptr<Vex::MEvent>()> Make(Args... args)
{
    return [=]() { return std::unique_ptr<Vex::MEvent>(new T(args...)); };
}

// Uses a bare Lua state without libraries and without a Runtime: pushing an event needs nothing
// but the core API. Each test gets a new state, so no values carry over.
class EventFields : public ::testing::Test {
protected:
    void SetUp() override { L = luaL_newstate(); }
    void TearDown() override { lua_close(L); }

    // Compares the whole table with the whole list, so a surplus field fails just as a missing one
    // does. The ASSERT lines leave this function alone: the remaining cases are skipped, but the
    // calling test goes on after Check.
    void Check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            std::unique_ptr<Vex::MEvent> event = c.make();
            const int top = lua_gettop(L);
            ASSERT_EQ(1, event->Push(L)) << c.title;
            ASSERT_EQ(top + 1, lua_gettop(L)) << c.title << ": pushes exactly one value";
            // Copied because the case is const and the list has to be sorted.
            std::vector<std::string> expected = c.fields;
            std::sort(expected.begin(), expected.end());
            // lua_gettop gives the table's absolute position, as Fields requires. Resetting the
            // stack afterwards lets the next case start from the same level.
            EXPECT_EQ(expected, Fields(L, lua_gettop(L))) << c.title;
            lua_settop(L, top);
        }
    }

    lua_State* L = nullptr;
};

// The three arrays hold nine different numbers, so a field filled from the wrong array or position
// is noticed. They are exact in binary and print as written here.
const double kGravity[3] = {0.25, -1, 0.5};
const double kInstant[3] = {1.5, 2, -3};
const double kRaw[3] = {0.125, 0, 9.75};

TEST_F(EventFields, SensorEvents)
{
    // A null device leaves out the device field. A negative accuracy marks a reading as invalid:
    // of all its values, just the name is pushed. An error code of 0 is still an error and keeps
    // both error fields, so the code cannot be used to tell whether there was one.
    Check({
        {"accelerometer without a device", Make<Vex::AccelerometerEvent>(kGravity, kInstant, kRaw, true,
                                                                            (Vex::PlatformInputDevice*)nullptr, 0.05),
         {"name=\"accelerometer\"", "xGravity=0.25", "yGravity=-1", "zGravity=0.5", "xInstant=1.5", "yInstant=2",
          "zInstant=-3", "xRaw=0.125", "yRaw=0", "zRaw=9.75", "isShake=true", "deltaTime=0.05"}},
        {"gyroscope", Make<Vex::GyroscopeEvent>((Vex::PlatformInputDevice*)nullptr, 0.5, -0.25, 3.0, 0.016),
         {"name=\"gyroscope\"", "xRotation=0.5", "yRotation=-0.25", "zRotation=3", "deltaTime=0.016"}},
        {"location reading", Make<Vex::LocationEvent>(48.5, 9.25, 310.0, 5.0, 1.5, 270.0, 1700000000.0),
         {"name=\"location\"", "latitude=48.5", "longitude=9.25", "altitude=310", "accuracy=5", "speed=1.5",
          "direction=270", "time=1.7e+09"}},
        {"location reading without accuracy", Make<Vex::LocationEvent>(48.5, 9.25, 310.0, -1.0, 1.5, 270.0, 1.0),
         {"name=\"location\""}},
        {"location error", Make<Vex::LocationEvent>("denied", 2),
         {"name=\"location\"", "errorMessage=\"denied\"", "errorCode=2"}},
        {"location error with code 0", Make<Vex::LocationEvent>("off", 0),
         {"name=\"location\"", "errorMessage=\"off\"", "errorCode=0"}},
        {"heading", Make<Vex::HeadingEvent>(12.5, 14.0),
         {"name=\"heading\"", "geographic=12.5", "magnetic=14"}},
    });
}

TEST_F(EventFields, KeyCharacterAxisAndDeviceEvents)
{
    // A typed null, so that Make deduces a device pointer for it.
    Vex::PlatformInputDevice* none = nullptr;
    // Without a device the descriptor is just the key name. A phase outside the known ones is
    // pushed as "unknown" and not left out. The sample colour holds red in its lowest byte and
    // alpha in its highest: 0x00FF3300 gives r 0, g 0x33 / 255 = 0.2, b 1 and a 0.
    Check({
        {"key of the built-in keyboard",
         Make<Vex::KeyEvent>(none, (int)Vex::KeyEvent::kDown, "a", 30, true, false, true, false),
         {"name=\"key\"", "descriptor=\"a\"", "phase=\"down\"", "keyName=\"a\"", "nativeKeyCode=30",
          "isShiftDown=true", "isAltDown=false", "isCtrlDown=true", "isCommandDown=false"}},
        {"key up", Make<Vex::KeyEvent>(none, (int)Vex::KeyEvent::kUp, "escape", 1, false, true, false, true),
         {"name=\"key\"", "descriptor=\"escape\"", "phase=\"up\"", "keyName=\"escape\"", "nativeKeyCode=1",
          "isShiftDown=false", "isAltDown=true", "isCtrlDown=false", "isCommandDown=true"}},
        {"key of another phase", Make<Vex::KeyEvent>(none, 7, "x", -1, false, false, false, false),
         {"name=\"key\"", "descriptor=\"x\"", "phase=\"unknown\"", "keyName=\"x\"", "nativeKeyCode=-1",
          "isShiftDown=false", "isAltDown=false", "isCtrlDown=false", "isCommandDown=false"}},
        {"character", Make<Vex::CharacterEvent>(none, "\xc3\xa9"),
         {"name=\"character\"", "character=\"\xc3\xa9\""}},
        {"axis without an axis", Make<Vex::AxisEvent>(none, (Vex::PlatformInputAxis*)nullptr, 0.75f),
         {"name=\"axis\"", "rawValue=0.75"}},
        {"device status", Make<Vex::InputDeviceStatusEvent>(none, true, false),
         {"name=\"inputDeviceStatus\"", "connectionStateChanged=true", "reconfigured=false"}},
        {"opaque white sample", Make<Vex::ColorSampleEvent>(0xFFFFFFFFu, 10.5f, 20.0f),
         {"name=\"colorSample\"", "x=10.5", "y=20", "r=1", "g=1", "b=1", "a=1"}},
        {"coloured sample", Make<Vex::ColorSampleEvent>(0x00FF3300u, 0.0f, -4.0f),
         {"name=\"colorSample\"", "x=0", "y=-4", "r=0", "g=0.2", "b=1", "a=0"}},
    });
}

// Stand-ins for the input-device layer's Lua objects.
struct FakeDevice {
    const char* descriptor;
};
struct FakeAxis {
    // Makes the normalized value differ from the raw one: with scale 0.5 a raw 0.5 becomes 0.25.
    float scale;
};

// Leaves exactly one table on the stack, as lua_setfield pops the string. Fields prints it as
// <device Gamepad 1>, which proves that the event passed on the right device.
void PushFakeDevice(lua_State* L, Vex::PlatformInputDevice& device)
{
    lua_createtable(L, 0, 1);
    lua_pushfstring(L, "device %s", reinterpret_cast<FakeDevice&>(device).descriptor);
    lua_setfield(L, -2, "tag");
}
const char* FakeDescriptorName(const Vex::PlatformInputDevice& device)
{
    return reinterpret_cast<const FakeDevice&>(device).descriptor;
}
// Its fixed tag is enough, because the test has a single axis and just needs to see that this
// function filled the field.
void PushFakeAxisInfo(lua_State* L, const Vex::PlatformInputAxis&)
{
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "axis info");
    lua_setfield(L, -2, "tag");
}
float FakeNormalized(const Vex::PlatformInputAxis& axis, float raw)
{
    return raw * reinterpret_cast<const FakeAxis&>(axis).scale;
}

TEST_F(EventFields, EventsOfAnInputDeviceCarryItsObject)
{
    // Function pointers in the order of the struct's members. The last one stays null, as the
    // events in this test do not need it. The object outlives the time it is installed.
    const Vex::InputDeviceEventSupport support = {PushFakeDevice, FakeDescriptorName, PushFakeAxisInfo,
                                                  FakeNormalized, nullptr};
    // The installation is global, not tied to the Lua state or the fixture, so it has to be undone
    // before the test ends or later tests would run with these functions.
    Vex::InputDeviceEventSupport::Install(&support);
    FakeDevice pad = {"Gamepad 1"};
    FakeAxis stick = {0.5f};
    Vex::PlatformInputDevice* device = reinterpret_cast<Vex::PlatformInputDevice*>(&pad);
    Vex::PlatformInputAxis* axis = reinterpret_cast<Vex::PlatformInputAxis*>(&stick);

    // With a device, the descriptor becomes its name, a colon and the key name: "Gamepad 1:
    // buttonA". The axis event gets its normalizedValue from FakeNormalized, 0.5 * 0.5 = 0.25,
    // beside the unchanged rawValue.
    Check({
        {"key of a controller",
         Make<Vex::KeyEvent>(device, (int)Vex::KeyEvent::kDown, "buttonA", 304, false, false, false, false),
         {"name=\"key\"", "device=<device Gamepad 1>", "descriptor=\"Gamepad 1: buttonA\"", "phase=\"down\"",
          "keyName=\"buttonA\"", "nativeKeyCode=304", "isShiftDown=false", "isAltDown=false", "isCtrlDown=false",
          "isCommandDown=false"}},
        {"accelerometer of a controller",
         Make<Vex::AccelerometerEvent>(kGravity, kInstant, kRaw, false, device, 0.1),
         {"name=\"accelerometer\"", "xGravity=0.25", "yGravity=-1", "zGravity=0.5", "xInstant=1.5", "yInstant=2",
          "zInstant=-3", "xRaw=0.125", "yRaw=0", "zRaw=9.75", "isShake=false", "deltaTime=0.1",
          "device=<device Gamepad 1>"}},
        {"gyroscope of a controller", Make<Vex::GyroscopeEvent>(device, 1.0, 2.0, 3.0, 0.5),
         {"name=\"gyroscope\"", "xRotation=1", "yRotation=2", "zRotation=3", "deltaTime=0.5",
          "device=<device Gamepad 1>"}},
        {"character of a controller", Make<Vex::CharacterEvent>(device, "x"),
         {"name=\"character\"", "device=<device Gamepad 1>", "character=\"x\""}},
        {"axis", Make<Vex::AxisEvent>(device, axis, 0.5f),
         {"name=\"axis\"", "device=<device Gamepad 1>", "axis=<axis info>", "rawValue=0.5",
          "normalizedValue=0.25"}},
        {"device status", Make<Vex::InputDeviceStatusEvent>(device, false, true),
         {"name=\"inputDeviceStatus\"", "device=<device Gamepad 1>", "connectionStateChanged=false",
          "reconfigured=true"}},
    });
    // Reached even when a case failed, because a fatal failure in Check returns from Check and not
    // from this test. The device pointer used below is still not null, so what changes the result
    // is the missing support.
    Vex::InputDeviceEventSupport::Install(nullptr);

    // Without the layer's operations the device is left out.
    Check({{"key without the device layer",
            Make<Vex::KeyEvent>(device, (int)Vex::KeyEvent::kUp, "b", 1, false, false, false, false),
            {"name=\"key\"", "descriptor=\"b\"", "phase=\"up\"", "keyName=\"b\"", "nativeKeyCode=1",
             "isShiftDown=false", "isAltDown=false", "isCtrlDown=false", "isCommandDown=false"}}});
}

TEST_F(EventFields, NetworkAndUrlEvents)
{
    // Status 0 turns a reply into an error: status is left out, isError is true and a null body
    // becomes "". The URL types 0 to 6 map to names; -1 and 7, the values just outside, drop the
    // type field and keep the rest. The form with a message and a code pushes these in place of a
    // type.
    Check({
        {"reply", Make<Vex::NetworkRequestEvent>("http://h/", "body", 200, "Content-Type: text/plain"),
         {"name=\"networkRequest\"", "url=\"http://h/\"", "response=\"body\"", "status=200",
          "header=\"Content-Type: text/plain\"", "isError=false"}},
        {"reply with status 0", Make<Vex::NetworkRequestEvent>("http://h/", (const char*)nullptr, 0,
                                                               (const char*)nullptr),
         {"name=\"networkRequest\"", "url=\"http://h/\"", "response=\"\"", "isError=true"}},
        {"error", Make<Vex::NetworkRequestEvent>("http://h/", "timed out"),
         {"name=\"networkRequest\"", "url=\"http://h/\"", "response=\"timed out\"", "isError=true"}},
        {"link", Make<Vex::UrlRequestEvent>("http://a/", 0), {"name=\"urlRequest\"", "url=\"http://a/\"", "type=\"link\""}},
        {"form", Make<Vex::UrlRequestEvent>("u", 1), {"name=\"urlRequest\"", "url=\"u\"", "type=\"form\""}},
        {"history", Make<Vex::UrlRequestEvent>("u", 2), {"name=\"urlRequest\"", "url=\"u\"", "type=\"history\""}},
        {"reload", Make<Vex::UrlRequestEvent>("u", 3), {"name=\"urlRequest\"", "url=\"u\"", "type=\"reload\""}},
        {"form resubmit", Make<Vex::UrlRequestEvent>("u", 4),
         {"name=\"urlRequest\"", "url=\"u\"", "type=\"formResubmit\""}},
        {"other", Make<Vex::UrlRequestEvent>("u", 5), {"name=\"urlRequest\"", "url=\"u\"", "type=\"other\""}},
        {"loaded", Make<Vex::UrlRequestEvent>("u", 6), {"name=\"urlRequest\"", "url=\"u\"", "type=\"loaded\""}},
        {"no type", Make<Vex::UrlRequestEvent>("u", -1), {"name=\"urlRequest\"", "url=\"u\""}},
        {"type out of range", Make<Vex::UrlRequestEvent>("u", 7), {"name=\"urlRequest\"", "url=\"u\""}},
        {"failed load", Make<Vex::UrlRequestEvent>("u", "no host", -1003),
         {"name=\"urlRequest\"", "url=\"u\"", "errorMessage=\"no host\"", "errorCode=-1003"}},
    });
}

TEST_F(EventFields, TextVideoPopupAndServiceEvents)
{
    // The number of arguments selects the kind of text event: one gives a phase by number, five
    // give "editing" with the values passed through as they are. Unknown phases, 4 for text and 3
    // for video, leave the field out, unlike the "unknown" of keys. A failed fbconnect login has
    // neither token nor expiration, and a null response is pushed as "".
    Check({
        {"text began", Make<Vex::UserInputEvent>(0), {"name=\"userInput\"", "phase=\"began\""}},
        {"text submitted has no editing fields", Make<Vex::UserInputEvent>(2),
         {"name=\"userInput\"", "phase=\"submitted\""}},
        {"text ended", Make<Vex::UserInputEvent>(3), {"name=\"userInput\"", "phase=\"ended\""}},
        {"text of an unknown phase", Make<Vex::UserInputEvent>(4), {"name=\"userInput\""}},
        {"text editing", Make<Vex::UserInputEvent>(3, 1, "b", "abc", "abbc"),
         {"name=\"userInput\"", "phase=\"editing\"", "startPosition=3", "numDeleted=1", "newCharacters=\"b\"",
          "oldText=\"abc\"", "text=\"abbc\""}},
        {"video ready", Make<Vex::VideoEvent>(0), {"name=\"video\"", "phase=\"ready\""}},
        {"video ended", Make<Vex::VideoEvent>(1), {"name=\"video\"", "phase=\"ended\""}},
        {"video failed", Make<Vex::VideoEvent>(2), {"name=\"video\"", "phase=\"failed\""}},
        {"video of an unknown phase", Make<Vex::VideoEvent>(3), {"name=\"video\""}},
        {"popup", Make<Vex::PopupClosedEvent>("mail", true),
         {"name=\"popupClosed\"", "type=\"mail\"", "cancelled=true"}},
        {"finalize", Make<Vex::FinalizeEvent>(), {"name=\"finalize\""}},
        {"fbconnect request", Make<Vex::FBConnectRequestEvent>("ok", false),
         {"name=\"fbconnect\"", "type=\"request\"", "isError=false", "response=\"ok\""}},
        {"fbconnect request without response", Make<Vex::FBConnectRequestEvent>((const char*)nullptr, true),
         {"name=\"fbconnect\"", "type=\"request\"", "isError=true", "response=\"\""}},
        {"fbconnect login", Make<Vex::FBConnectSessionEvent>(0, "T0K", 3600.0),
         {"name=\"fbconnect\"", "type=\"session\"", "isError=false", "response=\"\"", "phase=\"login\"",
          "token=\"T0K\"", "expiration=3600"}},
        {"fbconnect failed login", Make<Vex::FBConnectSessionEvent>(1, "refused"),
         {"name=\"fbconnect\"", "type=\"session\"", "isError=true", "response=\"refused\"",
          "phase=\"loginFailed\""}},
        {"fbconnect dialog", Make<Vex::FBConnectDialogEvent>("r", false, true),
         {"name=\"fbconnect\"", "type=\"dialog\"", "isError=false", "response=\"r\"", "didComplete=true"}},
        {"ads", Make<Vex::AdsRequestEvent>("house", false),
         {"name=\"adsRequest\"", "provider=\"house\"", "isError=false"}},
    });
}

TEST_F(EventFields, MapEvents)
{
    // The last argument of the location error selects its type: 0 is "request" and keeps the
    // request text, 1 is "ui" and drops it, so "ignored" must not appear. isError is pushed as
    // false on success too, except for the marker, which has no such field.
    Check({
        {"address", Make<Vex::MapAddressEvent>("Main St", "1", "Springfield", "Downtown", "State", "North", "12345",
                                               "Country", "CC"),
         {"name=\"mapAddress\"", "street=\"Main St\"", "streetDetail=\"1\"", "city=\"Springfield\"",
          "cityDetail=\"Downtown\"", "region=\"State\"", "regionDetail=\"North\"", "postalCode=\"12345\"",
          "country=\"Country\"", "countryCode=\"CC\"", "isError=false"}},
        {"address error", Make<Vex::MapAddressEvent>("not found", 8),
         {"name=\"mapAddress\"", "errorMessage=\"not found\"", "errorCode=8", "isError=true"}},
        {"tap on the map", Make<Vex::MapLocationEvent>(1.5, -2.5),
         {"name=\"mapLocation\"", "latitude=1.5", "longitude=-2.5", "type=\"ui\"", "isError=false"}},
        {"answer to a request", Make<Vex::MapLocationEvent>("Paris", 48.75, 2.25),
         {"name=\"mapLocation\"", "latitude=48.75", "longitude=2.25", "type=\"request\"", "request=\"Paris\"",
          "isError=false"}},
        {"request error", Make<Vex::MapLocationEvent>("no result", 2, "Atlantis", 0),
         {"name=\"mapLocation\"", "errorMessage=\"no result\"", "errorCode=2", "type=\"request\"",
          "request=\"Atlantis\"", "isError=true"}},
        {"ui error", Make<Vex::MapLocationEvent>("failed", 1, "ignored", 1),
         {"name=\"mapLocation\"", "errorMessage=\"failed\"", "errorCode=1", "type=\"ui\"", "isError=true"}},
        {"marker", Make<Vex::MapMarkerEvent>(7, 10.5, 20.25),
         {"name=\"mapMarker\"", "type=\"mapMarker\"", "markerId=7", "latitude=10.5", "longitude=20.25"}},
    });
}

// A null state must give 0 results instead of a call into Lua. One event from each of the two
// headers is tried, and the fixture's own state is not used.
TEST_F(EventFields, WithoutALuaStateNothingIsPushed)
{
    Vex::HeadingEvent heading(1, 2);
    Vex::NetworkRequestEvent reply("u", "r", 200, nullptr);
    EXPECT_EQ(0, heading.Push(nullptr));
    EXPECT_EQ(0, reply.Push(nullptr));
}

} // namespace
