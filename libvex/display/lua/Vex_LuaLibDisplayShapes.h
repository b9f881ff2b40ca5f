// The shape constructors of the "display" library (newCircle, newRect,
// newRoundedRect, newPolygon, newLine, newMesh, newContainer and
// _newContainer) and the readers that turn Lua values into paints: colour
// arguments, colour arrays and paint tables ({type = "image", ...}).
#pragma once

#include "Vex_Allocator.h"
#include "Vex_SharedPtr.h"

struct lua_State;

namespace Vex {

class Display;
class Paint;
class TextureResource;

class LuaLibDisplayShapes {
public:
    // Adds the constructors to the library table at libraryIndex; each gets
    // the display as its first upvalue (a light userdata).
    static void Register(lua_State* L, int libraryIndex, Display* display);

    // The texture colour paints share: the texture factory's white texture.
    static SharedPtr<TextureResource> DefaultTexture(Display& display);
    // A colour paint of a packed colour.
    static Paint* NewColorPaint(Display& display, U32 color);
    // A colour paint of the colour arguments at index and above.
    static Paint* NewColorPaint(lua_State* L, int index, bool isByteMode, Display& display);
    // The paint a Lua value describes (a number and what follows it, a colour
    // array, or a table with a "type"); null for anything else. The caller
    // owns the paint.
    static Paint* NewPaint(lua_State* L, int index, Display& display);

    // Readers of paint tables by their "type" ("image", "gradient",
    // "composite", "camera"), installed by the modules that make those paints.
    typedef Paint* (*PaintReader)(lua_State* L, int tableIndex, Display& display);
    static void SetPaintReader(const char* type, PaintReader reader);
};

} // namespace Vex
