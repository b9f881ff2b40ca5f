// Readers of the gradient, composite and camera paint tables ({type =
// "gradient", color1, color2, direction}, {type = "composite", paint1,
// paint2}, {type = "camera"}).
#pragma once

struct lua_State;

namespace Vex {

class Display;
class Paint;

class LuaLibDisplayPaints {
public:
    // Installs the three readers into the paint reader of the display library.
    static void InstallReaders();

    static Paint* NewGradientPaint(lua_State* L, int tableIndex, Display& display);
    static Paint* NewCompositePaint(lua_State* L, int tableIndex, Display& display);
    static Paint* NewCameraPaint(lua_State* L, int tableIndex, Display& display);
};

} // namespace Vex
