// The Lua "display" library: the display's defaults, the content metrics read
// as fields of the library table (display.contentWidth and the rest), group
// construction, the current stage, the status bar, the draw mode, renderer
// statistics and profiling hooks; the insertion step every constructor of a
// display object shares; and the colour readers and writer of the Lua API.
// Every function reaches the Vex::Display through its first upvalue.
#pragma once

#include "Vex_Allocator.h"

struct lua_State;

namespace Vex {

class Display;
class DisplayObject;
class GroupObject;

class LuaLibDisplay {
public:
    static const char kName[];  // "display"

    enum { kNumStatusBarModes = 6, kNumReferencePoints = 9 };

    // Installs the property tables of display objects, groups and stages,
    // registers the "display" module loader with the display as upvalue,
    // loads it and stores it in the global "display".
    static void Initialize(lua_State* L, Display& display);
    // The module loader (upvalue 1: the display as a light userdata).
    static int Open(lua_State* L);

    // The display of a library function (its first upvalue).
    static Display* ToDisplay(lua_State* L);
    // The same, raising a Lua error when there is none.
    static Display& CheckDisplay(lua_State* L);

    // Inserts object at the end of parent (the current stage when null),
    // creates its proxy, applies the compatibility mode and default anchors
    // and pushes its proxy table. Returns 1.
    static int AssignParentAndPush(lua_State* L, Display& display, DisplayObject* object, GroupObject* parent);
    // The constructors' parent convention: when argument 1 is the proxy of a
    // group, that group (and nextArg = 2); otherwise null (and nextArg = 1).
    static GroupObject* GetParent(lua_State* L, int& nextArg);

    // Light-userdata constant families: status-bar modes (0..5) and legacy
    // reference points (0..8) are base + index.
    static const void* StatusBarBase();
    static const void* ReferencePointBase();

    // Colours from Lua, packed R | G<<8 | B<<16 | A<<24. Float mode clamps each
    // component to 0..1 and scales it to 0..255; byte mode takes the low 8
    // bits of each integer. One or two values are gray and alpha; three or
    // four r, g, b and alpha; a missing alpha is opaque.
    static U32 ToColor(lua_State* L, int index, bool isByteMode);
    // Reads the colour array at index (1 to 4 elements) into color; false and
    // color unchanged for an empty array or a non-table.
    static bool ArrayToColor(lua_State* L, int index, U32& color, bool isByteMode);
    // Pushes r, g, b, a (integers in byte mode, numbers 0..1 otherwise); returns 4.
    static int PushColor(lua_State* L, U32 color, bool isByteMode);
};

} // namespace Vex
