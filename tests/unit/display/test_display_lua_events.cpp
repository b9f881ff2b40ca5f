// The Lua faces of the display library that need no running display: the
// colour readers and writer, the Lua tables of the pointer events, and the
// Linux view's key names.
#include "Vex_DisplayDefaults.h"
#include "Vex_DisplayObject.h"
#include "Vex_HitEvent.h"
#include "Vex_LinuxInput.h"
#include "Vex_LinuxKeyServices.h"
#include "Vex_LuaLibDisplay.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

namespace {

// Owns a bare Lua state for one test and closes it at the end of the scope. No standard libraries
// are opened, so the chunks run here can use plain syntax and values but not string or math. Do
// not copy it: a copy would close the same state again.
class LuaState {
public:
    LuaState() : L(luaL_newstate()) {}
    ~LuaState() { lua_close(L); }
    lua_State* const L;
};

// Runs chunk, which returns the values to read; returns the stack index of
// the first one.
int Values(lua_State* L, const char* chunk)
{
    // Dropping the results of the previous case makes the first new value land at index 1.
    // LUA_MULTRET keeps as many values as the chunk returns, so "return 0.5, nil" leaves two stack
    // slots and a trailing nil stays distinct from a missing argument.
    lua_settop(L, 0);
    EXPECT_EQ(0, luaL_loadstring(L, chunk)) << chunk;
    EXPECT_EQ(0, lua_pcall(L, 0, LUA_MULTRET, 0)) << chunk;
    return 1;
}

// Reads the color through ColorChannel, so the expectations are written as red, green, blue, alpha
// whatever the packing. Channel 0 is the lowest byte: 0x01020304 reads as "4 3 2 1".
std::string Rgba(U32 color)
{
    using Vex::DisplayDefaults;
    return std::to_string(DisplayDefaults::ColorChannel(color, 0)) + " " +
           std::to_string(DisplayDefaults::ColorChannel(color, 1)) + " " +
           std::to_string(DisplayDefaults::ColorChannel(color, 2)) + " " +
           std::to_string(DisplayDefaults::ColorChannel(color, 3));
}

TEST(DisplayLuaColor, ArgumentsInFloatAndByteMode)
{
    LuaState s;
    // One value is a gray with full alpha, two are gray and alpha, three or four are separate
    // channels. Float mode clamps to 0..1, scales by 255 and drops the fraction: 0.5 gives 127.5
    // and so 127, 0.25 gives 63. Byte mode wraps instead of clamping: 300 - 256 = 44. A value that
    // is present but not a number counts as 0, which is why an explicit nil alpha gives 0 and not
    // 255.
    const struct {
        const char* values;
        bool byteMode;
        const char* rgba;
    } kCases[] = {
        {"return 0.5", false, "127 127 127 255"},
        {"return 0.5, 0.5", false, "127 127 127 127"},
        {"return 1, 0, 0", false, "255 0 0 255"},
        {"return 2, -1, 0.5, 0.25", false, "255 0 127 63"},
        {"return 0.5, nil", false, "127 127 127 0"},
        {"return 'red', 1, 1", false, "0 255 255 255"},
        {"return 255, 0, 0", true, "255 0 0 255"},
        {"return 300", true, "44 44 44 255"},
        {"return 10, 20, 30, 40", true, "10 20 30 40"},
    };
    for (const auto& c : kCases) {
        const int index = Values(s.L, c.values);
        EXPECT_EQ(c.rgba, Rgba(Vex::LuaLibDisplay::ToColor(s.L, index, c.byteMode))) << c.values;
    }
}

TEST(DisplayLuaColor, ArraysReadLikeArguments)
{
    LuaState s;
    // Four different bytes, so a reader that fails but still writes to any channel shows up in the
    // "4 3 2 1" rows.
    const U32 unset = 0x01020304;
    // Elements past the fourth are ignored, and a one-element array is a gray as with arguments:
    // 0.2 x 255 = 51. An empty table and a non-table both report false and leave the color as the
    // caller set it.
    const struct {
        const char* table;
        bool read;
        const char* rgba;
    } kCases[] = {
        {"return {1, 0, 0}", true, "255 0 0 255"},
        {"return {0.2}", true, "51 51 51 255"},
        {"return {0, 1, 0, 1, 0.5, 0.5}", true, "0 255 0 255"},
        {"return {}", false, "4 3 2 1"},
        {"return 'not a table'", false, "4 3 2 1"},
    };
    for (const auto& c : kCases) {
        Values(s.L, c.table);
        U32 color = unset;
        EXPECT_EQ(c.read, Vex::LuaLibDisplay::ArrayToColor(s.L, 1, color, false)) << c.table;
        EXPECT_EQ(c.rgba, Rgba(color)) << c.table;
        // The reader has to pop the elements it fetched; only the chunk's own value may remain.
        EXPECT_EQ(1, lua_gettop(s.L)) << c.table;
    }
}

TEST(DisplayLuaColor, PushedBackAsNumbersOrBytes)
{
    LuaState s;
    const U32 red = Vex::DisplayDefaults::PackColor(255, 0, 0, 255);
    lua_settop(s.L, 0);
    // The result is the number of values pushed, always the four channels here, in the form a Lua
    // C function returns. Float mode maps byte 255 to exactly 1.0, so comparing with EXPECT_EQ is
    // sound.
    EXPECT_EQ(4, Vex::LuaLibDisplay::PushColor(s.L, red, false));
    EXPECT_EQ(1.0, lua_tonumber(s.L, 1));
    EXPECT_EQ(0.0, lua_tonumber(s.L, 2));
    EXPECT_EQ(1.0, lua_tonumber(s.L, 4));
    lua_settop(s.L, 0);
    Vex::LuaLibDisplay::PushColor(s.L, Vex::DisplayDefaults::PackColor(255, 0, 127, 63), true);
    EXPECT_EQ(255, lua_tointeger(s.L, 1));
    EXPECT_EQ(127, lua_tointeger(s.L, 3));
    EXPECT_EQ(63, lua_tointeger(s.L, 4));
}

// Pushes the event and returns "key=value" for the named fields (nil shown).
std::string Fields(lua_State* L, const Vex::MEvent& event, std::initializer_list<const char*> names)
{
    // Push must leave exactly one value, the event table, at index 1; the lookups below rely on
    // that index.
    lua_settop(L, 0);
    EXPECT_EQ(1, event.Push(L));
    std::string out;
    for (const char* name : names) {
        lua_getfield(L, 1, name);
        std::string value;
        switch (lua_type(L, -1)) {
        case LUA_TNIL: value = "nil"; break;
        case LUA_TBOOLEAN: value = lua_toboolean(L, -1) ? "true" : "false"; break;
        // An id is an address that changes from run to run, so only its presence is printed.
        case LUA_TLIGHTUSERDATA: value = "id"; break;
        // Only strings and numbers may reach this branch, since lua_tostring returns null for a
        // table or function and std::string cannot take that. The copy has to be made before the
        // pop below releases the Lua value.
        default: value = lua_tostring(L, -1); break;
        }
        lua_pop(L, 1);
        out += std::string(out.empty() ? "" : " ") + name + "=" + value;
    }
    return out;
}

TEST(DisplayLuaEvents, TouchFieldsBeforeDispatch)
{
    LuaState s;
    // The deltas drop their fraction toward zero: 20.7 against a start of 10 gives 10, and below,
    // -0.7 against 10 gives -10, where rounding down would give -11. Leaving out the pressure
    // makes the field nil, not 0.
    Vex::TouchEvent right(Vex::TouchEvent::kMoved, 20.7f, 5.0f, 10.0f, 5.0f);
    EXPECT_EQ("name=touch phase=moved xDelta=10 yDelta=0 pressure=nil id=nil",
              Fields(s.L, right, {"name", "phase", "xDelta", "yDelta", "pressure", "id"}));
    Vex::TouchEvent left(Vex::TouchEvent::kCancelled, -0.7f, 5.0f, 10.0f, 5.0f, 0.25f);
    // Any distinct address serves as an id; it is never read through.
    static const char finger = 0;
    left.SetId(&finger);
    EXPECT_EQ("phase=cancelled xDelta=-10 pressure=0.25 id=id xStart=10",
              Fields(s.L, left, {"phase", "xDelta", "pressure", "id", "xStart"}));
    // A phase number without a name yields nil instead of an error or a stray string.
    Vex::TouchEvent odd(7, 1, 1, 1, 1);
    EXPECT_EQ("phase=nil", Fields(s.L, odd, {"phase"}));
}

TEST(DisplayLuaEvents, OtherPointerEvents)
{
    LuaState s;
    Vex::TapEvent tap(3, 4, 2);
    EXPECT_EQ("name=tap x=3 y=4 numTaps=2", Fields(s.L, tap, {"name", "x", "y", "numTaps"}));
    // The start comes first here, then the current point: 0.5 - 10 = -9.5 becomes -9. The
    // subtraction happens before the fraction is dropped, otherwise the result would be -10.
    Vex::DragEvent drag(10, 10, 0.5f, 30.9f);
    EXPECT_EQ("name=drag xDelta=-9 yDelta=20", Fields(s.L, drag, {"name", "xDelta", "yDelta"}));
    // The flags are positional, so setting just the second and the fourth catches a mix-up between
    // the buttons and the modifier keys.
    Vex::MouseEvent scroll(Vex::MouseEvent::kScroll, 1, 2, 0, -3, 0, false, true, false, true, false, false, false);
    EXPECT_EQ("name=mouse type=scroll scrollY=-3 isSecondaryButtonDown=true isShiftDown=true clickCount=0",
              Fields(s.L, scroll, {"name", "type", "scrollY", "isSecondaryButtonDown", "isShiftDown", "clickCount"}));
    Vex::MouseEvent unknown(6, 1, 2, 0, 0, 0, false, false, false, false, false, false, false);
    EXPECT_EQ("type=nil", Fields(s.L, unknown, {"type"}));
    // The count of 3 is passed in but stays hidden while the touch is moving; only the ended phase
    // below exposes it.
    Vex::RelativeTouchEvent moving(5, -2, Vex::TouchEvent::kMoved, 3);
    EXPECT_EQ("name=relativeTouch xDelta=5 yDelta=-2 tapCount=nil",
              Fields(s.L, moving, {"name", "xDelta", "yDelta", "tapCount"}));
    Vex::RelativeTouchEvent ended(0, 0, Vex::TouchEvent::kEnded, 3);
    EXPECT_EQ("tapCount=3", Fields(s.L, ended, {"tapCount"}));
}

TEST(DisplayLuaEvents, ListenerMasks)
{
    using Vex::DisplayObject;
    // Relative touches share the touch bit, while the base event and drags carry no bit at all, so
    // a test against the mask cannot select them.
    EXPECT_EQ(0, Vex::HitEvent(0, 0).GetListenerMask());
    EXPECT_EQ(DisplayObject::kTouchListener, Vex::TouchEvent(0, 0, 0, 0, 0).GetListenerMask());
    EXPECT_EQ(DisplayObject::kTouchListener, Vex::RelativeTouchEvent(0, 0, 0, 0).GetListenerMask());
    EXPECT_EQ(DisplayObject::kTapListener, Vex::TapEvent(0, 0, 1).GetListenerMask());
    EXPECT_EQ(0, Vex::DragEvent(0, 0, 1, 1).GetListenerMask());
    EXPECT_EQ(DisplayObject::kMouseListener,
              Vex::MouseEvent(0, 0, 0, 0, 0, 0, false, false, false, false, false, false, false).GetListenerMask());
}

TEST(LinuxInputKeys, NamesByUsage)
{
    // The rows take both ends of the letters (4 to 29) and digits (30 to 39), then gaps and
    // neighbors of named keys, such as 157 and 159 around 158. A key without a name gives an empty
    // string, never null, so callers can use the result directly.
    const struct {
        int usage;
        const char* name;
    } kCases[] = {{4, "a"},       {29, "z"},       {30, "1"},      {39, "0"},           {49, "\\"}, {80, "left"},
                  {88, "numPadEnter"}, {103, "numPad="}, {118, "menu"}, {133, "numPad,"}, {158, "back"},
                  {224, "leftControl"}, {231, "rightCommand"}, {669, "function"}, {50, ""}, {100, ""}, {0, ""},
                  {157, ""}, {159, ""}, {232, ""}, {270, ""}, {0x1234, ""}};
    for (const auto& c : kCases) {
        EXPECT_STREQ(c.name, Vex::LinuxKeyServices::GetNameForKey(c.usage)) << c.usage;
    }
    // 0 means "no such key" for unknown and null names alike. It is unambiguous because usage 0
    // has no name either.
    EXPECT_EQ(80, Vex::LinuxKeyServices::GetKeyForName("left"));
    EXPECT_EQ(0, Vex::LinuxKeyServices::GetKeyForName("nonsense"));
    EXPECT_EQ(0, Vex::LinuxKeyServices::GetKeyForName(nullptr));
    EXPECT_NE(Vex::LinuxInput::TouchIdForNumber(-1), Vex::LinuxInput::TouchIdForNumber(0));
    EXPECT_EQ(Vex::LinuxInput::TouchIdForNumber(3), Vex::LinuxInput::TouchIdForNumber(3));
}

// SDL's scancodes are the usages, except its Back key, the keyboard's Back,
// and a PC keyboard's Menu key, the table's menu. Print Screen, Scroll Lock
// and Pause keep their usages and have no name.
TEST(LinuxInputKeys, ScancodesAreUsages)
{
    // SDL's Back scancode is 270, which has no name in the table above, so it must be converted
    // before the lookup. In the last row only the low 16 bits survive: 0x51234 becomes 0x1234.
    const struct {
        int scancode;
        int usage;
        const char* name;
    } kCases[] = {{SDL_SCANCODE_AC_BACK, 158, "back"},      {SDL_SCANCODE_A, 4, "a"},
                  {SDL_SCANCODE_UP, 82, "up"},              {SDL_SCANCODE_APPLICATION, 118, "menu"},
                  {SDL_SCANCODE_MENU, 118, "menu"},         {SDL_SCANCODE_PRINTSCREEN, 70, ""},
                  {SDL_SCANCODE_SCROLLLOCK, 71, ""},        {SDL_SCANCODE_PAUSE, 72, ""},
                  {0x51234, 0x1234, ""}};
    for (const auto& c : kCases) {
        const int usage = Vex::LinuxKeyServices::GetKeyForScancode(c.scancode);
        EXPECT_EQ(c.usage, usage) << c.scancode;
        EXPECT_STREQ(c.name, Vex::LinuxKeyServices::GetNameForKey(usage)) << c.scancode;
    }
}

} // namespace
