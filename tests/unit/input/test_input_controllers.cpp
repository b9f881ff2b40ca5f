// SDL game controllers through the controller listener, headless: virtual
// joysticks attached by the test reach a running game as input devices with
// "inputDeviceStatus", "key", "axis" and "accelerometer" events.
#include "Vex_LinuxControllerListener.h"
#include "Vex_LinuxDevice.h"
#include "Vex_LinuxEventScript.h"
#include "Vex_LinuxPlatform.h"
#include "Vex_LinuxVirtualControllers.h"
#include "loaded_game_support.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>

namespace {

// The Lua game each fixture test runs. Its listeners append one line per event to the global log,
// which tests compare as text. The s helper turns nil and booleans into strings for string.format,
// which is how a missing player number shows as "player=nil". The accelerometer function is
// defined but not registered here, so that a test can add and remove it by name; describe is
// called through Eval.
const char kMain[] = R"(
log = ""
local function add(text) log = log .. text .. "\n" end
local function s(v) return tostring(v) end
Runtime:addEventListener("inputDeviceStatus", function(e)
    add(string.format("status %s changed=%s reconfigured=%s %s player=%s", e.device.descriptor,
        s(e.connectionStateChanged), s(e.reconfigured), e.device.connectionState, s(e.device.playerNumber)))
end)
Runtime:addEventListener("key", function(e)
    add(string.format("key %s %s %d %s", e.descriptor, e.phase, e.nativeKeyCode, s(e.isShiftDown)))
end)
Runtime:addEventListener("axis", function(e)
    add(string.format("axis %d %s %.4f %.4f", e.axis.number, e.axis.type, e.rawValue, e.normalizedValue))
end)
function accelerometer(e)
    add(string.format("accelerometer %.3f %.3f %.3f raw %.3f %.3f %.3f shake=%s dt=%.3f %s", e.xGravity,
        e.yGravity, e.zGravity, e.xRaw, e.yRaw, e.zRaw, s(e.isShake), e.deltaTime, e.device.descriptor))
end
function describe()
    local parts = {}
    for _, d in ipairs(system.getInputDevices()) do
        parts[#parts + 1] = string.format("%s %s %s player=%s axes=%d", d.descriptor, s(d.displayName),
            s(d.MFiProfile), s(d.playerNumber), #d:getAxes())
    end
    return table.concat(parts, "; ")
end
)";

// Joins a loaded game, a listener wired to that game's device manager, and a set of virtual pads.
// The listener is built but not started: each test calls Start() itself, so it can attach pads
// before or after that point.
class ControllerListenerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The subsystem must be up before a pad is attached or a controller opened. A failed
        // assertion here skips the test body, but TearDown still runs, and deleting the null
        // fListener then does nothing.
        ASSERT_EQ(0, SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER)) << SDL_GetError();
        ASSERT_TRUE(fGame.Load("input-tmp", kMain));
        Vex::LinuxDevice& device = fGame.Platform().GetLinuxDevice();
        fListener = new Vex::LinuxControllerListener(fGame.Runtime(), device.GetLinuxInputDeviceManager(), device);
    }
    void TearDown() override
    {
        // Pads and listener go while SDL's controller subsystem is still running. The game is a
        // fixture member, so it outlives the listener that was given references into it.
        fPads.Clear();
        delete fListener;
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    }

    // The id is the test's own handle for the pad, not an SDL device index or instance id. A null
    // name makes a nameless pad. As in the helpers below, a failed assertion leaves just the
    // helper, and the test goes on.
    void Add(long id, const char* name)
    {
        std::string error;
        ASSERT_TRUE(fPads.Add(id, name, error)) << error;
    }
    void Button(long id, SDL_GameControllerButton button, bool down)
    {
        std::string error;
        ASSERT_TRUE(fPads.SetButton(id, button, down, error)) << error;
    }
    void Axis(long id, SDL_GameControllerAxis axis, double value)
    {
        std::string error;
        ASSERT_TRUE(fPads.SetAxis(id, axis, value, error)) << error;
    }
    void Remove(long id)
    {
        std::string error;
        ASSERT_TRUE(fPads.Remove(id, error)) << error;
    }
    void Pump()
    {
        // Pad changes made by the helpers reach the game when this runs, so tests pump before they
        // read the log. The callback discards whatever events it is handed.
        fListener->Pump([](const SDL_Event&) {});
    }
    std::string Log() { return fGame.Log(); }
    std::string Eval(const char* chunk) { return fGame.Eval(chunk); }
    Vex::LinuxInputDeviceManager& Manager() { return fGame.Platform().GetLinuxDevice().GetLinuxInputDeviceManager(); }

    GameTestSupport::LoadedGame fGame;
    // Owned by the fixture: created in SetUp, deleted in TearDown.
    Vex::LinuxControllerListener* fListener = nullptr;
    Vex::LinuxVirtualControllers fPads;
};

TEST_F(ControllerListenerTest, ControllersPresentAtStartAreAddedSilently)
{
    // Both pads are attached before Start(), which is what makes them "present at start"; the
    // other tests start the listener first and so get status events.
    Add(1, "First Pad");
    Add(2, nullptr);
    ASSERT_TRUE(fListener->Start());
    Pump();
    EXPECT_EQ("", Log()) << "no events for controllers found at start";
    // The pad added with a null name is shown as "MFi Controller". Silent adding still gives out
    // player numbers and the six axes.
    EXPECT_EQ("Gamepad 1 First Pad extendedGamepad player=1 axes=6; Gamepad 2 MFi Controller extendedGamepad "
              "player=2 axes=6",
              Eval("return describe()"));
    EXPECT_EQ("MFi MFi", Eval("local l = system.getInputDevices() return l[1].driver .. ' ' .. l[2].driver"));
    // The player index is given to the controller too.
    for (int i = 0; i < 2; ++i) {
        auto* device = static_cast<Vex::LinuxInputDevice*>(Manager().GetDevices().GetByIndex(i));
        // SDL's player index counts from 0 while the game's playerNumber counts from 1, so the
        // device at index 0 is player 1 and has SDL index 0.
        EXPECT_EQ(i, SDL_GameControllerGetPlayerIndex(device->GetController().handle));
    }
}

TEST_F(ControllerListenerTest, ButtonsAndAxesBecomeKeysAndAxisEvents)
{
    ASSERT_TRUE(fListener->Start());
    Add(1, "Pad");
    Pump();
    EXPECT_EQ("status Gamepad 1 changed=true reconfigured=false connected player=1\n", Log());

    // Codes 7 and 9 are missing here because they belong to the triggers, which are axes in SDL
    // and are covered by the axis table below; code 1 is "menu", checked separately. Rows with a
    // null key must leave the log empty.
    const struct {
        SDL_GameControllerButton button;
        const char* key;  // null: no key event
        int code;
    } kButtons[] = {
        {SDL_CONTROLLER_BUTTON_A, "buttonA", 2},
        {SDL_CONTROLLER_BUTTON_B, "buttonB", 3},
        {SDL_CONTROLLER_BUTTON_X, "buttonX", 4},
        {SDL_CONTROLLER_BUTTON_Y, "buttonY", 5},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "leftShoulderButton1", 6},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "rightShoulderButton1", 8},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "left", 10},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, "up", 11},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "right", 12},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "down", 13},
        {SDL_CONTROLLER_BUTTON_BACK, nullptr, 0},
        {SDL_CONTROLLER_BUTTON_GUIDE, nullptr, 0},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, nullptr, 0},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, nullptr, 0},
    };
    for (const auto& b : kButtons) {
        // Press and release are pumped separately, then both lines are compared at once. For A
        // that is "buttonA down 2" followed by "buttonA up 2".
        Button(1, b.button, true);
        Pump();
        Button(1, b.button, false);
        Pump();
        const std::string expected =
            b.key ? "key Gamepad 1: " + std::string(b.key) + " down " + std::to_string(b.code) +
                        " false\nkey Gamepad 1: " + b.key + " up " + std::to_string(b.code) + " false\n"
                  : "";
        EXPECT_EQ(expected, Log()) << SDL_GameControllerGetStringForButton(b.button);
    }

    // Start: "menu" down, then up once that dispatch returned; its release says nothing.
    Button(1, SDL_CONTROLLER_BUTTON_START, true);
    Pump();
    EXPECT_EQ("key Gamepad 1: menu down 1 false\nkey Gamepad 1: menu up 1 false\n", Log());
    Button(1, SDL_CONTROLLER_BUTTON_START, false);
    Pump();
    EXPECT_EQ("", Log());

    // The rows run in order on one pad, so trigger state carries over. The left trigger at 0.4
    // gives just an axis event, 0.5 adds key down, 0.9 does not repeat it, and 0 adds key up. In
    // each case the axis line comes before the key line. Keep the order when adding rows.
    const struct {
        SDL_GameControllerAxis axis;
        double value;
        const char* expected;
    } kAxes[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, 0.5, "axis 1 leftX 0.5000 0.5000\n"},
        {SDL_CONTROLLER_AXIS_LEFTY, -1, "axis 2 leftY -1.0000 -1.0000\n"},  // stick up: SDL's own sign
        {SDL_CONTROLLER_AXIS_RIGHTX, -0.25, "axis 3 rightX -0.2500 -0.2500\n"},
        {SDL_CONTROLLER_AXIS_RIGHTY, 1, "axis 4 rightY 1.0000 1.0000\n"},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.4, "axis 5 leftTrigger 0.4000 0.4000\n"},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.5,
         "axis 5 leftTrigger 0.5000 0.5000\nkey Gamepad 1: leftShoulderButton2 down 7 false\n"},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.9, "axis 5 leftTrigger 0.9000 0.9000\n"},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0,
         "axis 5 leftTrigger 0.0000 0.0000\nkey Gamepad 1: leftShoulderButton2 up 7 false\n"},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1,
         "axis 6 rightTrigger 1.0000 1.0000\nkey Gamepad 1: rightShoulderButton2 down 9 false\n"},
    };
    for (const auto& a : kAxes) {
        Axis(1, a.axis, a.value);
        Pump();
        EXPECT_EQ(a.expected, Log()) << SDL_GameControllerGetStringForAxis(a.axis) << " " << a.value;
    }
}

TEST_F(ControllerListenerTest, ReconnectionKeepsDeviceNumberAndPlayer)
{
    ASSERT_TRUE(fListener->Start());
    Add(1, "Pad A");
    Add(2, "Pad B");
    Pump();
    // Reading the log also empties it, so a bare call drops the connection lines and the next
    // check sees new events alone.
    Log();
    // Keeps the Lua device object in a global, so its identity can be compared after the
    // reconnection.
    EXPECT_EQ("keep", Eval("first = system.getInputDevices()[1] return 'keep'"));
    Remove(1);
    Pump();
    EXPECT_EQ("status Gamepad 1 changed=true reconfigured=false disconnected player=1\n", Log());
    // A disconnected device drops out of system.getInputDevices(), but the manager keeps it, which
    // is how it can be found again.
    EXPECT_EQ("Gamepad 2 Pad B extendedGamepad player=2 axes=6", Eval("return describe()"));
    // Pad C comes first on purpose: it must not take over the free Gamepad 1, so it becomes device
    // 3 with player 3. Pad A then gets back number 1 and player 1.
    Add(3, "Pad C");  // another controller: a new device
    Add(1, "Pad A");  // the first one returns
    Pump();
    EXPECT_EQ("status Gamepad 3 changed=true reconfigured=false connected player=3\n"
              "status Gamepad 1 changed=true reconfigured=false connected player=1\n",
              Log());
    // Same Lua object, not merely an equal one, so a game that stored the device can go on using
    // it. It is also back in first place in the list.
    EXPECT_EQ("true", Eval("return tostring(rawequal(first, system.getInputDevices()[1]))"));
    Button(1, SDL_CONTROLLER_BUTTON_A, true);
    Pump();
    EXPECT_EQ("key Gamepad 1: buttonA down 2 false\n", Log()) << "events follow the new controller";
    EXPECT_EQ(3, Manager().GetDevices().GetCount());
}

TEST_F(ControllerListenerTest, FifthControllerHasNoPlayerNumber)
{
    ASSERT_TRUE(fListener->Start());
    // Five pads with the same name, all connected, must become five devices: a connected one is
    // not reused for a later pad. Player numbers run out after 4.
    for (long id = 1; id <= 5; ++id) {
        Add(id, "Pad");
    }
    Pump();
    const std::string log = Log();
    EXPECT_NE(std::string::npos, log.find("status Gamepad 4 changed=true reconfigured=false connected player=4\n"));
    EXPECT_NE(std::string::npos, log.find("status Gamepad 5 changed=true reconfigured=false connected player=nil\n"));
    // Index 4 is the fifth device. SDL uses -1 for a controller without a player index.
    auto* fifth = static_cast<Vex::LinuxInputDevice*>(Manager().GetDevices().GetByIndex(4));
    EXPECT_EQ(-1, SDL_GameControllerGetPlayerIndex(fifth->GetController().handle));
    // The counter never goes back: a sixth after a removal has none either.
    Remove(2);
    // The different name keeps this pad from matching the removed "Pad" device, so it is a new
    // device and not a reconnection that would bring back player 2.
    Add(6, "Other Pad");
    Pump();
    EXPECT_NE(std::string::npos, Log().find("status Gamepad 6 changed=true reconfigured=false connected player=nil"));
}

// A stand-in record adds the motion profile that virtual joysticks lack.
Vex::LinuxController WithMotion(SDL_GameController* handle)
{
    Vex::LinuxController c = Vex::LinuxController::Read(handle);
    // The other fields stay as Read filled them from the handle, so the instance id still matches
    // SDL's events.
    c.hasMotionProfile = true;
    return c;
}

TEST_F(ControllerListenerTest, ControllerWithEveryProfileIsFoundAgain)
{
    ASSERT_TRUE(fListener->Start());
    Add(1, "Motion Pad");
    // The argument is SDL's device index, 0 for the sole attached pad, not the id 1 given to Add.
    SDL_GameController* handle = SDL_GameControllerOpen(0);
    ASSERT_NE(nullptr, handle);
    // Connecting by hand before the first Pump() gets the record with the motion profile in ahead
    // of SDL's own announcement, which would bring one without it.
    Vex::LinuxInputDevice* device = fListener->Connect(WithMotion(handle), true);
    ASSERT_NE(nullptr, device);
    // Having every profile gives mask 0, so zero is a real value here and must not be read as "not
    // configured". The rounds below check that such a device is still matched.
    EXPECT_EQ(0u, device->GetProfileMask()) << "every profile";
    Pump();  // SDL's own announcement of the controller changes nothing
    EXPECT_EQ("status Gamepad 1 changed=true reconfigured=false connected player=1\n", Log());

    // The second round shows that a device which has already come back once can be lost and found
    // again.
    for (int round = 0; round < 2; ++round) {
        // Read before the removal, because SDL gives a new instance id to each attachment and the
        // old one is needed for the lookup below.
        const SDL_JoystickID gone = device->GetController().instanceId;
        Remove(1);
        Pump();
        EXPECT_EQ("status Gamepad 1 changed=true reconfigured=false disconnected player=1\n", Log());
        EXPECT_EQ(nullptr, Manager().FindDeviceForInstance(gone));
        Add(1, "Motion Pad");
        SDL_GameController* again = SDL_GameControllerOpen(0);
        ASSERT_NE(nullptr, again);
        EXPECT_EQ(device, fListener->Connect(WithMotion(again), true)) << "round " << round;
        // Checked before Pump(), so this line comes from the Connect call itself; the pump after
        // it must add nothing.
        EXPECT_EQ("status Gamepad 1 changed=true reconfigured=false connected player=1\n", Log());
        Pump();
        EXPECT_EQ("", Log());
    }
    EXPECT_EQ(1, Manager().GetDevices().GetCount());
    // The counter stands at 0 after one device got player 1, and two reconnections have not moved
    // it.
    EXPECT_EQ(0, Manager().fPlayerCounter) << "no player number used up";
}

TEST_F(ControllerListenerTest, MatchingNeedsTheSameProfilesAndName)
{
    // A record filled in by hand, with no SDL controller opened: names, profile flags and instance
    // ids can then be varied freely.
    Vex::LinuxController pad;
    pad.hasName = true;
    pad.name = "Pad";
    pad.hasExtendedProfile = pad.hasGamepadProfile = pad.hasMotionProfile = true;
    pad.instanceId = 1000;
    ASSERT_TRUE(fListener->Start());
    Vex::LinuxInputDevice* device = fListener->Connect(pad, false);
    // Leaves a disconnected device named "Pad" with all three profiles set, the candidate for the
    // lookups that follow.
    fListener->Disconnect(1000);
    Log();

    // Starts as a copy of the matching record. Each lookup changes one property and the next step
    // restores it, so a refusal has a single cause.
    Vex::LinuxController other = pad;
    other.instanceId = 1001;
    other.name = "Another";
    EXPECT_EQ(nullptr, Manager().FindDeviceForController(other)) << "another name";
    other.name = "Pad";
    other.hasMotionProfile = false;
    EXPECT_EQ(nullptr, Manager().FindDeviceForController(other)) << "other profiles";
    other.hasMotionProfile = true;
    other.hasName = false;
    other.name.clear();
    EXPECT_EQ(nullptr, Manager().FindDeviceForController(other)) << "a nameless controller takes no named device";
    // The failed lookups must not have altered the stored device.
    EXPECT_EQ("Pad", std::string(device->GetProductName()));

    // A nameless controller comes back to the nameless device, and a named
    // one does not take it.
    Vex::LinuxInputDevice* nameless = fListener->Connect(other, false);
    ASSERT_NE(nullptr, nameless);
    EXPECT_NE(device, nameless);
    // No match was found, so this is a second device and takes the next player number.
    EXPECT_EQ(2, nameless->GetPlayerNumber());
    fListener->Disconnect(1001);
    Vex::LinuxController again = other;
    // A new instance id must not prevent the match, since a returning controller has a different
    // one.
    again.instanceId = 1002;
    EXPECT_EQ(nameless, Manager().FindDeviceForController(again));
    again.hasName = true;
    again.name = "MFi Controller";
    // The text equals the display name of a nameless device, so the hasName flag has to decide and
    // not the string.
    EXPECT_EQ(nullptr, Manager().FindDeviceForController(again)) << "a name that reads like the nameless one's";
    again.name = "Pad";
    EXPECT_EQ(device, Manager().FindDeviceForController(again));
    Log();

    // A device never configured matches nothing, whatever the mask.
    Manager().fPendingDriverKind = Vex::LinuxInputDevice::kMFiDriver;
    // This call uses up the pending driver kind set just above. The later AddNewDevice call sets
    // none first and therefore gets null.
    auto* blank = static_cast<Vex::LinuxInputDevice*>(Manager().AddNewDevice(Vex::InputDeviceType::kGamepad));
    // Marked disconnected so that being in use cannot be the reason for the refused match. The
    // record it is compared with has every profile, hence mask 0, so the mask alone cannot tell
    // the two apart.
    blank->SetConnectionState(Vex::InputDeviceConnectionState::kDisconnected);
    EXPECT_FALSE(blank->MatchesProfileOf(other));
    EXPECT_EQ(nullptr, Manager().AddNewDevice(Vex::InputDeviceType::kGamepad)) << "no pending driver kind";
}

TEST_F(ControllerListenerTest, AccelerometerWhileTheGameListens)
{
    ASSERT_TRUE(fListener->Start());
    Add(1, "Motion Pad");
    SDL_GameController* handle = SDL_GameControllerOpen(0);
    Vex::LinuxInputDevice* device = fListener->Connect(WithMotion(handle), false);
    ASSERT_NE(nullptr, device);
    Pump();
    Log();
    // Takes the acceleration in units of g and scales it to metres per second squared, the unit
    // SDL reports. Events go straight to HandleEvent with a chosen time in microseconds, which
    // makes the expected deltaTime exact.
    auto sample = [&](float x, float y, float z, Uint64 us) {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = SDL_CONTROLLERSENSORUPDATE;
        e.csensor.which = device->GetController().instanceId;
        e.csensor.sensor = SDL_SENSOR_ACCEL;
        e.csensor.data[0] = x * SDL_STANDARD_GRAVITY;
        e.csensor.data[1] = y * SDL_STANDARD_GRAVITY;
        e.csensor.data[2] = z * SDL_STANDARD_GRAVITY;
        e.csensor.timestamp_us = us;
        fListener->HandleEvent(e);
    };
    sample(0, 1, 0, 1000000);
    EXPECT_EQ("", Log()) << "nobody listens";

    EXPECT_EQ("ok", Eval("Runtime:addEventListener('accelerometer', accelerometer) return 'ok'"));
    // The earlier sample, sent while nobody listened, does not count: this one is treated as the
    // first and gives no event.
    sample(0, 1, 0, 2000000);
    EXPECT_EQ("", Log()) << "the first sample only starts the clock";
    sample(0, 1, 0, 2100000);
    // Gravity is smoothed: a tenth of the new value plus nine tenths of the old. From 0, the
    // clock-starting sample gives y = 0.1, and this one gives 0.1 + 0.09 = 0.19. The time step is
    // 2100000 - 2000000 microseconds, or 0.100 s.
    EXPECT_EQ("accelerometer 0.000 0.190 0.000 raw 0.000 1.000 0.000 shake=false dt=0.100 Gamepad 1\n", Log());
    sample(3, 1, 0, 2200000);
    sample(3, 1, 0, 2300000);  // still shaking, within half a second
    // The smoothing goes on for x: 0.1 * 3 = 0.3, then 0.3 + 0.9 * 0.3 = 0.57. The raw values stay
    // unsmoothed. The shake flag is set once, although the second sample is just as strong.
    EXPECT_EQ("accelerometer 0.300 0.271 0.000 raw 3.000 1.000 0.000 shake=true dt=0.100 Gamepad 1\n"
              "accelerometer 0.570 0.344 0.000 raw 3.000 1.000 0.000 shake=false dt=0.100 Gamepad 1\n",
              Log());
    EXPECT_EQ("ok", Eval("Runtime:removeEventListener('accelerometer', accelerometer) return 'ok'"));
    sample(0, 1, 0, 2400000);
    EXPECT_EQ("", Log());
}

TEST_F(ControllerListenerTest, ControllerWithButtonsOnly)
{
    ASSERT_TRUE(fListener->Start());
    // Built directly with SDL because this pad must have no axes, while the pads from Add report
    // six. Zeroing the description leaves the axis count at 0.
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Buttons Only";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    // SDL needs an open joystick to set a virtual button on; the index alone is not enough.
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    Pump();
    EXPECT_EQ("status Gamepad 1 changed=true reconfigured=false connected player=1\n", Log());
    // Without sticks and triggers the profile is "gamepad" instead of "extendedGamepad", and the
    // device lists no axes.
    EXPECT_EQ("Gamepad 1 Buttons Only gamepad player=1 axes=0", Eval("return describe()"));
    SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_Y, SDL_PRESSED);
    Pump();
    EXPECT_EQ("key Gamepad 1: buttonY down 5 false\n", Log());
    // This joystick is not in fPads, so the fixture's cleanup does not cover it and the test
    // closes and detaches it itself.
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(index);
}

TEST_F(ControllerListenerTest, StoppedListenerDispatchesNothing)
{
    ASSERT_TRUE(fListener->Start());
    Add(1, "Pad");
    Pump();
    Log();
    fListener->Stop();
    EXPECT_EQ("", Eval("return describe()")) << "its controllers are closed";
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    // Handed over directly, so the stopped listener itself has to ignore the event; nothing
    // depends on what SDL has queued.
    fListener->HandleEvent(e);
    EXPECT_EQ("", Log());
}

TEST(LinuxEventScriptControllers, LinesInFrameOrder)
{
    Vex::LinuxEventScript script;
    std::string error;
    // The lines are out of order on purpose: "remove" on frame 9 stands above "add" on frame 3.
    // Attachment is judged by frame, so this parses, and the pad can be added again on frame 10
    // after its removal.
    ASSERT_TRUE(script.Parse("frame 9 controller remove 2\n"
                             "frame 4 controller button 2 x down\n"
                             "frame 3 controller add 2 My  Pad\n"
                             "frame 5 controller axis 2 lefttrigger 0.25\n"
                             "frame 5 controller axis 2 lefty -1\n"
                             "frame 10 controller add 2\n",
                             "events.txt", error))
        << error;
    const Vex::LinuxScriptedEvent* add = script.EventsAt(3).at(0);
    EXPECT_EQ(Vex::LinuxScriptedEvent::kController, add->kind);
    EXPECT_EQ("add", add->phase);
    EXPECT_EQ(2, add->id);
    EXPECT_TRUE(add->hasName);
    // The words of the name are joined with single spaces, so the double space in the script is
    // lost. The name travels in keyName and the action in phase.
    EXPECT_EQ("My Pad", add->keyName);
    const Vex::LinuxScriptedEvent* button = script.EventsAt(4).at(0);
    // The control field holds an SDL button or an SDL axis, depending on the action.
    EXPECT_EQ(SDL_CONTROLLER_BUTTON_X, button->control);
    EXPECT_TRUE(button->down);
    EXPECT_EQ(SDL_CONTROLLER_AXIS_TRIGGERLEFT, script.EventsAt(5).at(0)->control);
    // Two events on one frame keep their order in the text, so "lefty" is second. Its value is
    // carried in x.
    EXPECT_DOUBLE_EQ(-1, script.EventsAt(5).at(1)->x);
    EXPECT_FALSE(script.EventsAt(10).at(0)->hasName);
}

TEST(LinuxEventScriptControllers, BadLinesAreRefused)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"frame 2 controller button 1 a down", "line 1: controller 1 is not attached"},
        {"frame 3 controller add 1\nframe 2 controller axis 1 leftx 0", "line 2: controller 1 is not attached"},
        {"frame 2 controller add 1\nframe 3 controller remove 1\nframe 4 controller button 1 a up",
         "line 3: controller 1 is not attached"},
        {"frame 2 controller add 1\nframe 3 controller add 1", "line 2: controller 1 is already attached"},
        {"frame 2 controller add 1\nframe 3 controller button 1 z down", "unknown controller button 'z'"},
        {"frame 2 controller add 1\nframe 3 controller button 1 a pressed",
         "expected 'controller button ID BUTTON down|up'"},
        {"frame 2 controller add 1\nframe 3 controller axis 1 wheel 0", "unknown controller axis 'wheel'"},
        {"frame 2 controller add 1\nframe 3 controller axis 1 leftx 1.5",
         "the value of 'leftx' must be a number from -1 to 1, not '1.5'"},
        {"frame 2 controller add 1\nframe 3 controller axis 1 righttrigger -0.1",
         "the value of 'righttrigger' must be a number from 0 to 1"},
        {"frame 2 controller add 1\nframe 3 controller axis 1 lefty nan", "must be a number from -1 to 1"},
        {"frame 2 controller add 1\nframe 3 controller axis 1 lefty", "expected 'controller axis ID AXIS VALUE'"},
        {"frame 2 controller add x", "the controller ID must be a whole number from 0 on, not 'x'"},
        {"frame 2 controller add -1", "the controller ID must be a whole number from 0 on"},
        {"frame 2 controller plug 1", "unknown controller action 'plug'"},
        {"frame 2 controller add", "expected 'controller add|button|axis|remove ID ...'"},
        {"frame 2 controller add 1\nframe 3 controller remove 1 now", "expected 'controller remove ID'"},
    };
    for (const auto& c : cases) {
        // A new script for each case, so pads attached by one text cannot affect the next.
        Vex::LinuxEventScript script;
        std::string error;
        EXPECT_FALSE(script.Parse(c.text, "events.txt", error)) << c.text;
        EXPECT_NE(std::string::npos, error.find(c.message)) << c.text << " gave: " << error;
    }
}

} // namespace
