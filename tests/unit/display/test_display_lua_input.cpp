// The Linux view's window input: SDL mouse, finger, wheel, key and text
// events handed to Vex::LinuxInput reach a running game as "mouse", "touch",
// "drag", "tap", "key" and "character" events.
#include "Vex_LinuxInput.h"
#include "Vex_LinuxPlatform.h"
#include "Vex_Runtime.h"
#include "Vex_RuntimeDelegate.h"
#include "loaded_game_support.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>

#include "lauxlib.h"
#include "lua.h"

namespace {

// The game under test. Its listeners append one line per event to the global log, so both the
// fields and the order of events can be compared as text. The id is logged by type because its
// address varies, and the pressure goes through tostring because it is nil for mouse touches.
const char kMain[] = R"(
log = ""
local function add(text) log = log .. text .. "\n" end
Runtime:addEventListener("touch", function(e)
    add(string.format("touch %s %g,%g start %g,%g pressure %s id %s", e.phase, e.x, e.y, e.xStart, e.yStart,
        tostring(e.pressure), type(e.id)))
end)
Runtime:addEventListener("drag", function(e) add(string.format("drag %d,%d", e.xDelta, e.yDelta)) end)
Runtime:addEventListener("tap", function(e) add(string.format("tap %g,%g x%d", e.x, e.y, e.numTaps)) end)
Runtime:addEventListener("mouse", function(e)
    add(string.format("mouse %s %g,%g primary %s secondary %s scroll %g,%g clicks %d", e.type, e.x, e.y,
        tostring(e.isPrimaryButtonDown), tostring(e.isSecondaryButtonDown), e.scrollX, e.scrollY, e.clickCount))
end)
Runtime:addEventListener("key", function(e) add(string.format("key %s %s %d", e.phase, e.keyName, e.nativeKeyCode)) end)
Runtime:addEventListener("character", function(e) add("character " .. e.character) end)
)";

// Loads the game, then places a LinuxInput over its runtime and platform. The tests hand SDL
// events straight to HandleWindowEvent, so no window or SDL event queue takes part.
class LinuxInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but still runs TearDown, where deleting the
        // null fInput does nothing.
        ASSERT_TRUE(fGame.Load("display-lua-tmp", kMain));
        fPlatform = &fGame.Platform();
        fRuntime = &fGame.Runtime();
        fInput = new Vex::LinuxInput(*fRuntime, *fPlatform);
    }
    // The input object holds on to the game's runtime and platform, so it has to go before the
    // fGame member is destroyed; TearDown runs ahead of the fixture's destructor.
    void TearDown() override { delete fInput; }

    // The lines logged since the last call.
    std::string Log() { return fGame.Log(); }
    void Run(const char* chunk)
    {
        // A failed assertion leaves only this function, so the calling test goes on after
        // reporting it.
        lua_State* L = fRuntime->L();
        ASSERT_EQ(0, luaL_dostring(L, chunk)) << lua_tostring(L, -1);
    }

    // Zeroing the whole union gives unset fields a known value; in particular which is 0, an
    // ordinary mouse and not SDL_TOUCH_MOUSEID.
    static SDL_Event Button(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        e.button.clicks = 1;
        e.button.which = which;
        return e;
    }
    // The button state mask stays 0 even during drags, so the held buttons the log reports cannot
    // come from the motion event itself.
    static SDL_Event Motion(int x, int y, Uint32 which = 0)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
        return e;
    }
    // The position is left at 0, so every finger lands on 0,0 and only the id and the pressure
    // tell them apart.
    static SDL_Event Finger(Uint32 type, SDL_FingerID finger, float pressure)
    {
        SDL_Event e;
        std::memset(&e, 0, sizeof e);
        e.type = type;
        e.tfinger.fingerId = finger;
        e.tfinger.pressure = pressure;
        return e;
    }

    GameTestSupport::LoadedGame fGame;
    Vex::LinuxPlatform* fPlatform = nullptr;
    Vex::Runtime* fRuntime = nullptr;
    Vex::LinuxInput* fInput = nullptr;
};

TEST_F(LinuxInputTest, PrimaryButtonIsAlsoATouch)
{
    // For each input the mouse event comes first, then the touch, then the drag or tap derived
    // from it. The drag is 15 - 10 = 5 from the start, and moving that far still ends in a tap.
    fInput->HandleWindowEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20));
    fInput->HandleWindowEvent(Motion(15, 20));
    fInput->HandleWindowEvent(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 15, 20));
    EXPECT_EQ("mouse down 10,20 primary true secondary false scroll 0,0 clicks 1\n"
              "touch began 10,20 start 10,20 pressure nil id userdata\n"
              "mouse drag 15,20 primary true secondary false scroll 0,0 clicks 0\n"
              "touch moved 15,20 start 10,20 pressure nil id userdata\n"
              "drag 5,0\n"
              "mouse up 15,20 primary false secondary false scroll 0,0 clicks 1\n"
              "touch ended 15,20 start 10,20 pressure nil id userdata\n"
              "tap 15,20 x1\n",
              Log());

    // Other buttons and plain moves are mouse events only.
    fInput->HandleWindowEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 2));
    // A move is reported as "drag" while a button is held, even the secondary one, and as "move"
    // once it is up.
    fInput->HandleWindowEvent(Motion(3, 4));
    fInput->HandleWindowEvent(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 3, 4));
    fInput->HandleWindowEvent(Motion(5, 6));
    EXPECT_EQ("mouse down 1,2 primary false secondary true scroll 0,0 clicks 1\n"
              "mouse drag 3,4 primary false secondary true scroll 0,0 clicks 0\n"
              "mouse up 3,4 primary false secondary false scroll 0,0 clicks 1\n"
              "mouse move 5,6 primary false secondary false scroll 0,0 clicks 0\n",
              Log());

    // The copies SDL makes of touchscreen input are dropped.
    fInput->HandleWindowEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1, SDL_TOUCH_MOUSEID));
    // An empty log covers both copies: neither the press nor the motion got through as a mouse or
    // touch event.
    fInput->HandleWindowEvent(Motion(2, 2, SDL_TOUCH_MOUSEID));
    EXPECT_EQ("", Log());
}

TEST_F(LinuxInputTest, FingersOneAtATimeUnlessMultitouch)
{
    // Finger 7 owns the touch until it lifts, so both events of finger 8 vanish and just one tap
    // results. The ended line takes its pressure, 0.25, from the lifting event.
    fInput->HandleWindowEvent(Finger(SDL_FINGERDOWN, 7, 0.5f));
    fInput->HandleWindowEvent(Finger(SDL_FINGERDOWN, 8, 0.5f));
    fInput->HandleWindowEvent(Finger(SDL_FINGERUP, 8, 0.5f));
    fInput->HandleWindowEvent(Finger(SDL_FINGERUP, 7, 0.25f));
    EXPECT_EQ("touch began 0,0 start 0,0 pressure 0.5 id userdata\n"
              "touch ended 0,0 start 0,0 pressure 0.25 id userdata\n"
              "tap 0,0 x1\n",
              Log());

    // With multitouch on, finger 8 gets its own began and ended lines. Its tap arrives when it
    // lifts, although finger 7 is still down.
    Run("system.activate('multitouch')");
    fInput->HandleWindowEvent(Finger(SDL_FINGERDOWN, 7, 0.5f));
    fInput->HandleWindowEvent(Finger(SDL_FINGERDOWN, 8, 0.75f));
    fInput->HandleWindowEvent(Finger(SDL_FINGERUP, 8, 0.75f));
    EXPECT_EQ("touch began 0,0 start 0,0 pressure 0.5 id userdata\n"
              "touch began 0,0 start 0,0 pressure 0.75 id userdata\n"
              "touch ended 0,0 start 0,0 pressure 0.75 id userdata\n"
              "tap 0,0 x2\n",
              Log());
}

TEST_F(LinuxInputTest, KeysAndText)
{
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    fInput->HandleWindowEvent(e);
    // An auto-repeated press is swallowed: the expected log has a single "key down".
    e.key.repeat = 1;
    fInput->HandleWindowEvent(e);
    e.type = SDL_KEYUP;
    e.key.repeat = 0;
    // This scancode is usage 50, which has no name. The event is still delivered with an empty
    // keyName, hence the two spaces in "key up  50".
    e.key.keysym.scancode = SDL_SCANCODE_NONUSHASH;
    fInput->HandleWindowEvent(e);
    // The text member shares the union's storage with the key fields, so the leftovers of the key
    // event are cleared first.
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    // Two UTF-8 bytes form one character and must arrive as one event, not one per byte.
    std::strcpy(e.text.text, "\xc3\xa9");
    fInput->HandleWindowEvent(e);
    EXPECT_EQ("key down a 4\nkey up  50\ncharacter \xc3\xa9\n", Log());
}

} // namespace
