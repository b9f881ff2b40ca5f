// The system library's forwarding to the device services, the directory
// constants' conversions, and the Linux device: identifiers kept across
// platforms over the same data, firmware names, event sources by capability.
#include "Vex_LinuxDevice.h"
#include "Vex_LinuxPlatform.h"
#include "Vex_PlatformInputDevice.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaLibSystem.h"
#include "Vex_Preference.h"
#include "Vex_Runtime.h"
#include "Vex_RuntimeDelegate.h"

#include "Vex_FileUtils.h"
#include "Vex_String.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "lauxlib.h"
#include "lua.h"

namespace {

// Callers must pass distinct names: the folder is emptied at the start of a test and nothing
// removes it at the end, so two tests sharing a name would delete each other's data. Leftovers of
// an earlier run, such as a stored identifier, cannot leak into the next one.
std::string TempDir(const std::string& name)
{
    const std::string dir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/runtime-tmp/system-" + name;
    Vex_DeleteDirectory(dir.c_str());
    Vex_MakeDirectory(dir.c_str());
    return dir;
}

// The length comes from strlen, so the text ends at its first zero byte and no terminator is
// written; an empty text passes a length of 0.
void WriteText(const std::string& path, const char* text)
{
    Vex_WriteFile(path.c_str(), text, std::strlen(text));
}

// Compares MD5Hex with fixed digests in lower-case hex, chosen by input length because the padding
// is where a digest implementation most easily goes wrong.
TEST(LinuxDevice, MD5OfKnownTexts)
{
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", Vex::LinuxDevice::MD5Hex(""));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", Vex::LinuxDevice::MD5Hex("abc"));
    // Padding edges (55, 56 and 64 bytes) and several blocks.
    EXPECT_EQ("ef1772b6dff9a122358552954ad0df65", Vex::LinuxDevice::MD5Hex(std::string(55, 'a')));
    // MD5 appends at least 9 bytes, one marker byte and an 8-byte length, and works in blocks of
    // 64. 55 + 9 = 64 still fits one block, while 56 + 9 = 65 needs a second.
    EXPECT_EQ("3b0c8ac703f828b04c6c197006d17218", Vex::LinuxDevice::MD5Hex(std::string(56, 'a')));
    // A full block of data, so the padding takes up a whole block of its own.
    EXPECT_EQ("014842d480b571495a4a0363793f7367", Vex::LinuxDevice::MD5Hex(std::string(64, 'a')));
    // 1000 = 15 * 64 + 40, and 40 + 9 fits in the last block, which makes 16 blocks in all.
    EXPECT_EQ("398533d48111e9f664b1f64cb10c4b63", Vex::LinuxDevice::MD5Hex(std::string(1000, 'x')));
}

// Builds three platforms one after another, each in its own scope so that the previous one is
// destroyed first. The first two share a data directory and must agree; the third has another
// directory and must differ.
TEST(LinuxDevice, TheIdentifierIsKeptWithTheApplicationsData)
{
    const std::string dir = TempDir("identifier");
    std::string first;
    {
        Vex::LinuxPlatform platform(nullptr, dir, dir + "/data");
        Vex::MPlatformDevice* device = platform.GetDevice();
        ASSERT_NE(nullptr, device);
        const char* id = device->GetUniqueIdentifier(Vex::MPlatformDevice::kDeviceIdentifier);
        ASSERT_NE(nullptr, id);
        // Copied into a string because the value is still compared after the platform that handed
        // out the pointer is gone.
        first = id;
        // An MD5 digest has 16 bytes, which makes 32 hex digits.
        EXPECT_EQ(32u, first.size());
        EXPECT_EQ(first, device->GetUniqueIdentifier(Vex::MPlatformDevice::kHardwareIdentifier));
        for (auto kind : {Vex::MPlatformDevice::kOSIdentifier, Vex::MPlatformDevice::kMacIdentifier,
                          Vex::MPlatformDevice::kUdidIdentifier, Vex::MPlatformDevice::kIOSAdvertisingIdentifier,
                          Vex::MPlatformDevice::kIOSIdentifierForVendor}) {
            // Kinds this platform does not have answer with a null pointer, not an empty string,
            // so callers must check before using the result.
            EXPECT_EQ(nullptr, device->GetUniqueIdentifier(kind)) << kind;
        }
        // The answer is the digest of the stored source.
        const Vex::PreferenceReadResult source = platform.GetPreference("app", Vex::LinuxDevice::kIdentifierKey);
        ASSERT_TRUE(source.HasSucceeded());
        // The stored preference is the text that gets hashed, not the identifier itself. Changing
        // the key, the stored text or the hash would therefore change the identifier of existing
        // installations.
        EXPECT_EQ(first, Vex::LinuxDevice::MD5Hex(*source.GetValue().ToString().GetValue()));
    }
    {
        Vex::LinuxPlatform again(nullptr, dir, dir + "/data");
        EXPECT_EQ(first, again.GetDevice()->GetUniqueIdentifier(Vex::MPlatformDevice::kDeviceIdentifier))
            << "the same after a restart";
    }
    {
        Vex::LinuxPlatform other(nullptr, dir, dir + "/other-data");
        EXPECT_NE(first, other.GetDevice()->GetUniqueIdentifier(Vex::MPlatformDevice::kDeviceIdentifier))
            << "another application's data gives another identifier";
    }
}

// The device takes a root folder in front of its firmware paths, so an empty temporary folder
// plays a machine without tables. A second device is built once the files exist, so the result
// does not depend on when a device reads them.
TEST(LinuxDevice, NamesComeFromTheFirmwareTables)
{
    const std::string root = TempDir("sysroot");
    Vex::LinuxPlatform platform(nullptr, root, root + "/data");
    {
        Vex::LinuxDevice bare(platform, root);
        EXPECT_STREQ("unknown", bare.GetManufacturer());
        // With no product_name file the model falls back to the architecture text, whereas the
        // manufacturer falls back to "unknown".
        EXPECT_STREQ(bare.GetArchitectureInfo(), bare.GetModel()) << "without a product name";
        EXPECT_STREQ("Linux", bare.GetPlatformName());
        EXPECT_STREQ("linux", bare.GetPlatform());
        EXPECT_EQ(Vex::MPlatformDevice::kDeviceEnvironment, bare.GetEnvironment());
        EXPECT_GT(std::strlen(bare.GetName()), 0u);
        EXPECT_GT(std::strlen(bare.GetPlatformVersion()), 0u);
        ASSERT_NE(nullptr, bare.GetInputDeviceManager()) << "game controllers are its devices";
        // The manager exists even with no controller attached; it just has an empty device list.
        EXPECT_EQ(0, bare.GetInputDeviceManager()->GetDevices().GetCount());
    }
    Vex_MakeDirectory((root + "/sys/class/dmi/id").c_str());
    // Blanks around the text and the line end must be stripped: "  ACME Computers \n" is reported
    // as "ACME Computers".
    WriteText(root + "/sys/class/dmi/id/sys_vendor", "  ACME Computers \n");
    // Only the first line counts; "second line" must not show up in the model.
    WriteText(root + "/sys/class/dmi/id/product_name", "Roadrunner 3000\nsecond line\n");
    Vex::LinuxDevice device(platform, root);
    EXPECT_STREQ("ACME Computers", device.GetManufacturer());
    EXPECT_STREQ("Roadrunner 3000", device.GetModel());
}

// Goes from no capabilities to a window and then a touchscreen, setting them on one device, so
// each answer must follow the latest SetCapabilities call. DoesNotify tells what the device can
// deliver; IsNotifying tells what has been switched on.
TEST(LinuxDevice, EventSourcesFollowWhatTheMachineHas)
{
    const std::string dir = TempDir("sources");
    Vex::LinuxPlatform platform(nullptr, dir, dir + "/data");
    Vex::LinuxDevice device(platform, dir);
    typedef Vex::MPlatformDevice D;
    const D::EventType all[] = {D::kOrientationEvent, D::kAccelerometerEvent, D::kGyroscopeEvent,
                                D::kLocationEvent, D::kHeadingEvent, D::kMultitouchEvent,
                                D::kCollisionEvent, D::kParticleCollisionEvent, D::kKeyEvent,
                                D::kInputDeviceStatusEvent, D::kMouseEvent};
    for (D::EventType kind : all) {
        // Game controllers come and go headless too.
        EXPECT_EQ(kind == D::kInputDeviceStatusEvent, device.DoesNotify(kind)) << "headless: " << kind;
    }

    Vex::LinuxDevice::Capabilities desktop;
    desktop.hasWindow = true;
    device.SetCapabilities(desktop);
    std::vector<int> delivered;
    for (D::EventType kind : all) {
        if (device.DoesNotify(kind)) {
            delivered.push_back(kind);
        }
    }
    // The kinds are collected in the order of the array above, so the expected list has to keep
    // that order too.
    EXPECT_EQ((std::vector<int>{D::kKeyEvent, D::kInputDeviceStatusEvent, D::kMouseEvent}), delivered)
        << "a window without touch";

    // The same struct is extended, so hasWindow is still true here.
    desktop.hasTouchscreen = true;
    device.SetCapabilities(desktop);
    EXPECT_TRUE(device.DoesNotify(D::kMultitouchEvent));
    EXPECT_FALSE(device.DoesNotify(D::kAccelerometerEvent)) << "no sensor is read on this platform";

    // Switching on and off keeps one bit per kind 0..14.
    device.BeginNotifications(D::kMultitouchEvent);
    device.BeginNotifications(D::kMouseEvent);
    // 15 is the first value past the range; it must be ignored and not set a bit that a later
    // query would report.
    device.BeginNotifications((D::EventType)15);
    EXPECT_TRUE(device.IsNotifying(D::kMultitouchEvent));
    EXPECT_TRUE(device.IsNotifying(D::kMouseEvent));
    EXPECT_FALSE(device.IsNotifying((D::EventType)15));
    EXPECT_FALSE(device.IsNotifying(D::kUnknownEvent));
    device.EndNotifications(D::kMultitouchEvent);
    EXPECT_FALSE(device.IsNotifying(D::kMultitouchEvent));
    EXPECT_TRUE(device.IsNotifying(D::kMouseEvent));

    // No device orientation yet: the interface's (portrait unless set).
    EXPECT_EQ(1, device.GetOrientation());
    // The interface orientation is used only as long as no device orientation has been recorded.
    // After the 6 recorded below, GetOrientation no longer returns this 4.
    device.SetInterfaceOrientation(4);
    EXPECT_EQ(4, device.GetOrientation());
    // RecordOrientation returns the value held before the call: 0 while nothing is recorded, then
    // 6. The rejected 9 also returns 6 and leaves it in place.
    EXPECT_EQ(0, device.RecordOrientation(6));
    EXPECT_EQ(6, device.RecordOrientation(9));
    EXPECT_EQ(6, device.GetOrientation()) << "types outside 1..6 are not recorded";
}

// ----------------------------------------------------------------------------

// A device that handles the controller feature itself.
class ControllerDevice : public Vex::LinuxDevice {
public:
    using LinuxDevice::LinuxDevice;
    // Logs each feature it is offered and claims only the controller one. Returning false tells
    // the system library to fall back to its listeners, which the activation test relies on.
    bool Activate(Feature feature) const override
    {
        activations.push_back(feature);
        return feature == kControllerUserInteraction;
    }
    bool Deactivate(Feature feature) const override
    {
        deactivations.push_back(feature);
        return feature == kControllerUserInteraction;
    }
    // Mutable because Activate and Deactivate are const in the base class but have to log their
    // calls.
    mutable std::vector<int> activations;
    mutable std::vector<int> deactivations;
};

// A platform whose GetDevice returns the recording device above, so that Lua calls made through
// the runtime end up in its logs. The device is a member built after the LinuxPlatform base, so
// the platform reference it receives already has a constructed base.
class ControllerPlatform : public Vex::LinuxPlatform {
public:
    ControllerPlatform(const std::string& dir) : LinuxPlatform(nullptr, dir, dir + "/data"), device(*this, dir) {}
    // GetDevice is const but hands out a mutable pointer, hence the cast; the platform keeps
    // ownership.
    Vex::MPlatformDevice* GetDevice() const override { return const_cast<ControllerDevice*>(&device); }
    ControllerDevice device;
};

// Global because the physics switch is a plain function pointer with no user data. It outlives a
// single test, so a test clears it before relying on its contents.
std::vector<std::pair<unsigned, bool>> sPhysicsSwitches;

void RecordPhysicsSwitch(lua_State*, U32 flag, bool on)
{
    sPhysicsSwitches.emplace_back(flag, on);
}

// Gives each test a fresh runtime with an empty application loaded, on the recording platform. L
// belongs to the runtime and is valid only between SetUp and TearDown.
class SystemLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        fDir = TempDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An empty main.lua gives LoadApplication a script to load from the file system; the
        // delegate and that property are set before loading.
        WriteText(fDir + "/main.lua", "");
        fPlatform = new ControllerPlatform(fDir);
        fRuntime = new Vex::Runtime(*fPlatform);
        fRuntime->SetDelegate(&fDelegate);
        fRuntime->SetProperty(Vex::Runtime::kLoadFromFileSystem, true);
        ASSERT_EQ(0, fRuntime->LoadApplication(Vex::Runtime::LoadParameters()));
        L = fRuntime->L();
    }
    // The listener switch is static, so it is reset here to keep a recorder installed by one test
    // out of the next. The runtime is deleted before the platform it was built on; the delegate is
    // a fixture member and outlives both.
    void TearDown() override
    {
        Vex::LuaLibSystem::SetPhysicsListenerSwitch(nullptr);
        delete fRuntime;
        delete fPlatform;
    }
    // A Lua error is recorded as a failure but does not stop the test. The message is popped, so
    // the stack is as deep afterwards as before, which tests using negative indices depend on.
    void Lua(const char* code)
    {
        if (luaL_dostring(L, code) != 0) {
            ADD_FAILURE() << lua_tostring(L, -1);
            lua_pop(L, 1);
        }
    }
    // Wraps the expression in tostring, so nil comes back as "nil" and false as "false". If the
    // chunk fails, the failure is recorded and the error message is returned in place of a value.
    std::string LuaString(const char* expression)
    {
        const std::string code = std::string("return tostring(") + expression + ")";
        if (luaL_dostring(L, code.c_str()) != 0) {
            ADD_FAILURE() << lua_tostring(L, -1);
        }
        // Copied before the pop, since Lua may free the string once it is off the stack.
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }
    ControllerDevice& Device() { return fPlatform->device; }

    std::string fDir;
    Vex::MRuntimeDelegate fDelegate;
    ControllerPlatform* fPlatform = nullptr;
    Vex::Runtime* fRuntime = nullptr;
    lua_State* L = nullptr;
};

TEST_F(SystemLibrary, SensorRatesReachTheDeviceWithinTheirLimits)
{
    // Rates are clamped to 10..100: 5 becomes 10, 500 becomes 100 and 42 passes unchanged. Text
    // that is not a number also ends at the lower limit, without a Lua error.
    const std::pair<const char*, U32> rates[] = {{"5", 10}, {"500", 100}, {"42", 42}, {"10", 10}, {"100", 100},
                                                 {"-3", 10}, {"'abc'", 10}};
    for (const auto& r : rates) {
        const std::string code = std::string("system.setAccelerometerInterval(") + r.first +
                                 ") system.setGyroscopeInterval(" + r.first + ")";
        Lua(code.c_str());
        EXPECT_EQ(r.second, Device().GetAccelerometerFrequency()) << r.first;
        EXPECT_EQ(r.second, Device().GetGyroscopeFrequency()) << r.first;
    }
    Lua("system.setLocationAccuracy(-3) system.setLocationThreshold(12.5)");
    // A negative accuracy is stored as 0.
    EXPECT_EQ(0, Device().GetLocationAccuracy());
    EXPECT_EQ(12.5, Device().GetLocationThreshold());
    Lua("system.setLocationAccuracy(250)");
    EXPECT_EQ(250, Device().GetLocationAccuracy());

    // Compared with the count before, so only these three calls matter. Each adds one, whatever
    // its arguments.
    const int before = Device().GetVibrationCount();
    Lua("system.vibrate() system.vibrate('impact', 'rigid') system.vibrate('notification')");
    EXPECT_EQ(before + 3, Device().GetVibrationCount());
}

TEST_F(SystemLibrary, ListenersSwitchDeviceSourcesOrThePhysicsWorld)
{
    typedef Vex::MPlatformDevice D;
    Lua("system.beginListener('accelerometer') system.beginListener('ignored', 'heading')");
    EXPECT_TRUE(Device().IsNotifying(D::kAccelerometerEvent));
    EXPECT_TRUE(Device().IsNotifying(D::kHeadingEvent)) << "the name is the last argument";
    // The three malformed calls must be ignored quietly: an error raised by one of them would be
    // reported as a failure by Lua().
    Lua("system.endListener('accelerometer') system.beginListener(4) system.beginListener('bogus') "
        "system.beginListener()");
    EXPECT_FALSE(Device().IsNotifying(D::kAccelerometerEvent));
    EXPECT_TRUE(Device().IsNotifying(D::kHeadingEvent));
    EXPECT_FALSE(Device().IsNotifying(D::kLocationEvent)) << "a number (4) is not a source name";

    // The collision kinds go to physics, never to the device.
    sPhysicsSwitches.clear();
    Lua("system.beginListener('collision')");
    EXPECT_TRUE(sPhysicsSwitches.empty()) << "nothing without a physics layer";
    Vex::LuaLibSystem::SetPhysicsListenerSwitch(&RecordPhysicsSwitch);
    Lua("system.beginListener('collision') system.beginListener('preCollision') "
        "system.beginListener('postCollision') system.endListener('particleCollision')");
    // Each collision kind has its own bit: kinds 6 to 9 map to 2, 4, 8 and 16, which is 1 << (kind
    // - 5). beginListener passes true and endListener false.
    const std::vector<std::pair<unsigned, bool>> expected = {{2, true}, {4, true}, {8, true}, {16, false}};
    EXPECT_EQ(expected, sPhysicsSwitches);
    for (int kind = D::kCollisionEvent; kind <= D::kParticleCollisionEvent; ++kind) {
        EXPECT_FALSE(Device().IsNotifying((D::EventType)kind));
    }
    EXPECT_EQ("false", LuaString("system.hasEventSource('collision')"));
}

// A feature goes to the device's Activate or Deactivate first, and only a false answer makes the
// library treat the name as an event source. The logs show that both kinds of name take this
// route.
TEST_F(SystemLibrary, ActivateOffersTheFeatureToTheDeviceFirst)
{
    typedef Vex::MPlatformDevice D;
    Lua("system.activate('controllerUserInteraction')");
    EXPECT_EQ((std::vector<int>{D::kControllerUserInteraction}), Device().activations);
    EXPECT_FALSE(Device().IsNotifying((D::EventType)0)) << "handled by the device: no listener";

    Lua("system.activate('multitouch')");
    // "multitouch" is an event source but no feature, so the device sees it as kUnknownFeature and
    // declines it.
    EXPECT_EQ((std::vector<int>{D::kControllerUserInteraction, D::kUnknownFeature}), Device().activations);
    EXPECT_TRUE(Device().IsNotifying(D::kMultitouchEvent)) << "not handled: begins the listener";
    Lua("system.deactivate('multitouch') system.deactivate('controllerUserInteraction')");
    EXPECT_FALSE(Device().IsNotifying(D::kMultitouchEvent));
    EXPECT_EQ((std::vector<int>{D::kUnknownFeature, D::kControllerUserInteraction}), Device().deactivations);
}

// system.orientation is computed from the device when read, so a newly recorded value shows at
// once without an event being sent.
TEST_F(SystemLibrary, OrientationIsReadFromTheDeviceAtEachRead)
{
    EXPECT_EQ("portrait", LuaString("system.orientation"));
    Device().RecordOrientation(4);
    EXPECT_EQ("landscapeLeft", LuaString("system.orientation"));
    Device().RecordOrientation(5);
    EXPECT_EQ("faceUp", LuaString("system.orientation"));
    EXPECT_EQ("nil", LuaString("system.noSuchField"));
    // An assignment replaces the computed value for good: the orientation recorded next no longer
    // shows.
    Lua("system.orientation = 'fixed'");
    Device().RecordOrientation(2);
    EXPECT_EQ("fixed", LuaString("system.orientation"));
}

// The constants are light userdata whose addresses are a common base plus the directory index, so
// converting back is a subtraction with a range check. Scripts may hold these values, so the
// offsets must match the enum.
TEST_F(SystemLibrary, DirectoryConstantsConvertBackToTheirIndex)
{
    const std::pair<const char*, int> constants[] = {
        {"DocumentsDirectory", 1}, {"TemporaryDirectory", 2},      {"ResourceDirectory", 0},
        {"CachesDirectory", 7},    {"SystemCachesDirectory", 8},   {"PluginsDirectory", 9},
        {"VirtualTexturesDirectory", 10}, {"ApplicationSupportDirectory", 11}};
    for (const auto& c : constants) {
        lua_getglobal(L, "system");
        lua_getfield(L, -1, c.first);
        EXPECT_EQ(LUA_TLIGHTUSERDATA, lua_type(L, -1)) << c.first;
        EXPECT_EQ(c.second, (int)Vex::LuaLibSystem::ToDirectory(L, -1, Vex::MPlatform::kTmpDir)) << c.first;
        Vex::LuaLibSystem::PushDirectory(L, (Vex::MPlatform::Directory)c.second);
        // Pushing the index again must give the identical pointer, so constants compare equal in
        // Lua. The three values popped next are the system table, the constant and this copy.
        EXPECT_TRUE(lua_rawequal(L, -1, -2)) << c.first;
        lua_pop(L, 3);
    }

    // Offsets 3..6 have no constant but convert; anything else gives the default.
    const char* base = static_cast<const char*>(Vex::LuaLibSystem::DirectoryConstantBase());
    static const char kOtherFamily[4] = {};
    struct Value {
        const void* pointer;
        int expected;
    };
    // base - 1 and base + 12 lie just outside the valid offsets 0..11, and kOtherFamily is an
    // unrelated address. All three give the passed default, kTmpDir, which is 2.
    const Value values[] = {{base + 3, 3}, {base + 6, 6}, {base + 12, 2}, {base - 1, 2}, {kOtherFamily, 2}};
    for (const Value& v : values) {
        lua_pushlightuserdata(L, const_cast<void*>(v.pointer));
        EXPECT_EQ(v.expected, (int)Vex::LuaLibSystem::ToDirectory(L, -1, Vex::MPlatform::kTmpDir));
        // Without an explicit default the fallback is the resource directory, index 0.
        EXPECT_EQ(v.expected == 2 ? 0 : v.expected, (int)Vex::LuaLibSystem::ToDirectory(L, -1));
        lua_pop(L, 1);
    }
    // The name of a constant is not accepted in place of its value.
    lua_pushstring(L, "DocumentsDirectory");
    EXPECT_EQ(Vex::MPlatform::kResourceDir, Vex::LuaLibSystem::ToDirectory(L, -1));
    lua_pop(L, 1);
}

// The index is both input and output: it moves past whatever was consumed, so calls can be chained
// over an argument list. Here it goes from 1 to 3 for a name with a directory, then to 4 for a
// name alone.
TEST_F(SystemLibrary, FileAndDirectoryArgumentsAreReadInOrder)
{
    // Emptied first because the absolute indices 1 to 4 below count from the bottom of the stack.
    lua_settop(L, 0);
    lua_pushstring(L, "a.png");
    Vex::LuaLibSystem::PushDirectory(L, Vex::MPlatform::kDocumentsDir);
    lua_pushinteger(L, 7);
    int index = 1;
    Vex::MPlatform::Directory directory = Vex::MPlatform::kTmpDir;
    EXPECT_STREQ("a.png", Vex::LuaLibSystem::ToFileAndDirectory(L, index, directory));
    EXPECT_EQ(3, index);
    EXPECT_EQ(Vex::MPlatform::kDocumentsDir, directory);

    // A number is a file name; no directory after it means the resource directory.
    EXPECT_STREQ("7", Vex::LuaLibSystem::ToFileAndDirectory(L, index, directory));
    EXPECT_EQ(4, index);
    EXPECT_EQ(Vex::MPlatform::kResourceDir, directory);

    // No file name: nothing read.
    lua_pushnil(L);
    index = 4;
    EXPECT_EQ(nullptr, Vex::LuaLibSystem::ToFileAndDirectory(L, index, directory));
    EXPECT_EQ(4, index);
    lua_settop(L, 0);
}

// Checks that a table with filename, baseDir and type becomes a full path, and that names leading
// out of the base directory are refused.
TEST_F(SystemLibrary, PathForTableTellsImagesAndStaysInsideItsDirectory)
{
    Lua("t1 = {filename = 'x.png', baseDir = system.TemporaryDirectory, type = 'IMAGE'} "
        "t2 = {filename = 'x.txt', baseDir = system.DocumentsDirectory, type = 'text'} "
        "t3 = {filename = '../x.png', baseDir = system.DocumentsDirectory, type = 'image'}");
    Vex::String path(fPlatform->GetAllocator());
    bool isImage = false;
    lua_getglobal(L, "t1");
    // The type is compared without regard to case: "IMAGE" counts as an image.
    EXPECT_TRUE(Vex::LuaLibSystem::PathForTable(L, -1, path, &isImage));
    EXPECT_TRUE(isImage);
    EXPECT_EQ(fDir + "/data/tmp/x.png", path.GetString());
    lua_getglobal(L, "t2");
    EXPECT_TRUE(Vex::LuaLibSystem::PathForTable(L, -1, path, &isImage));
    // The flag was left true by t1, so this also shows that it is written for tables that are not
    // images.
    EXPECT_FALSE(isImage);
    lua_getglobal(L, "t3");
    EXPECT_FALSE(Vex::LuaLibSystem::PathForTable(L, -1, path, &isImage));
    lua_pop(L, 3);

    // ".." is refused only as a whole path component, so "..x" and "x.." are fine. "a/.." is
    // refused although it would not leave the directory, as is an absolute path; a null name is
    // accepted.
    const std::pair<const char*, bool> names[] = {{nullptr, true},       {"a/b.txt", true},   {"..x", true},
                                                  {"x..", true},         {"./x", true},       {"..", false},
                                                  {"../x", false},       {"a/../../x", false}, {"a/..", false},
                                                  {"/abs", false}};
    for (const auto& n : names) {
        EXPECT_EQ(n.second, Vex::LuaLibSystem::IsContainedFileName(n.first)) << (n.first ? n.first : "(null)");
    }
}

// Names match exactly, including case, and unknown, empty or null names give -1. The numbers jump
// from 9 to 12, so a name's place in this list is not its kind.
TEST_F(SystemLibrary, EventSourceNames)
{
    const std::pair<const char*, int> names[] = {
        {"orientation", 0}, {"accelerometer", 1},  {"gyroscope", 2},      {"location", 3},
        {"heading", 4},     {"multitouch", 5},     {"collision", 6},      {"preCollision", 7},
        {"postCollision", 8}, {"particleCollision", 9}, {"key", 12},      {"inputDeviceStatus", 13},
        {"mouse", 14},      {"Key", -1},           {"", -1},             {nullptr, -1}};
    for (const auto& n : names) {
        EXPECT_EQ(n.second, Vex::LuaLibSystem::EventTypeForName(n.first)) << (n.first ? n.first : "(null)");
    }
}

} // namespace
