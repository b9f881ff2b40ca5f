// The text constructors of the "display" library: display.newText and
// display.newEmbossedText, in the legacy form ([parent,] text, x, y,
// [width, height,] [font,] [fontSize]) and the table form ({text = ...,
// x = ..., y = ..., width = ..., height = ..., font = ..., fontSize = ...,
// align = ..., parent = ...}); and graphics.getFontMetrics.
#pragma once

struct lua_State;

namespace Vex {

class Display;

class LuaLibDisplayText {
public:
    // Adds newText and newEmbossedText to the library table at libraryIndex
    // (the display as each function's first upvalue).
    static void Register(lua_State* L, int libraryIndex, Display* display);

    static int NewText(lua_State* L);
    static int NewEmbossedText(lua_State* L);
    // graphics.getFontMetrics(font [, size]): "ascent", "descent", "leading"
    // and "height" of the font in content units.
    static int GetFontMetrics(lua_State* L);
};

} // namespace Vex
