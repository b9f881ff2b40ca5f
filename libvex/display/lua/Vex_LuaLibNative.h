// The Lua "native" library: the platform's own fonts (native.newFont,
// native.getFontNames and the font-name constants native.systemFont and
// native.systemFontBold) with the one reading of a font argument that the
// display and graphics libraries share; alerts and the activity indicator,
// requestExit, platform properties, popups by name and sync. Native views
// join the function list as the platform grows them.
#pragma once

struct lua_State;

namespace Vex {

class LuaResource;
class MPlatform;
class PlatformFont;

class LuaLibNative {
public:
    static const char kName[];           // "native"
    static const char kFontMetatable[];  // "native.Font"
    static const char kAlertMetatable[]; // "native.Alert": the platform's alert handle
    enum { kMaxAlertButtons = 5 };

    enum { kSystemFont = 0, kSystemFontBold = 1, kNumFontTokens = 2 };

    // Registers the global table "native" with its functions and constants
    // and the "native.Font" metatable; leaves the stack as it was.
    static void Open(lua_State* L);

    // A new font (owned by the caller) for the Lua font argument at index:
    // a "native.Font" userdata gives a copy (resized when size >= 1; any
    // other full userdata raises the standard argument error); otherwise a
    // size below 1 becomes the platform's standard size times the display's
    // content scale x, a string or number names a font, and anything else (or
    // a name that no font has) gives the system font, bold for
    // native.systemFontBold.
    static PlatformFont* FontFromArgument(lua_State* L, const MPlatform& platform, int index, float size);

    // Pushes a "native.Font" userdata that takes font (nothing for null).
    static void PushFont(lua_State* L, PlatformFont* font);
    // The font of the "native.Font" userdata at index (luaL_checkudata).
    static PlatformFont* ToFont(lua_State* L, int index);

    // The font-name constants: light userdata FontTokenBase() + index.
    static const void* FontTokenBase();
    // The standard font of the value at index: kSystemFont or
    // kSystemFontBold for the two constants, -1 for anything else.
    static int ToFontToken(lua_State* L, int index);

    // An alert ended: listener gets a "completion" event with "index" (the
    // button index from 0, plus 1) and "action" ("cancelled" or "clicked").
    static void OnAlertComplete(const LuaResource* listener, int index, bool cancelled);
    // A popup closed: listener gets a "popupClosed" event.
    static void OnPopupClosed(const LuaResource* listener, const char* type, bool cancelled);

private:
    // Calls the listener and event pushed (count values) inside the runtime's guard.
    static void Call(lua_State* L, int count);
};

} // namespace Vex
