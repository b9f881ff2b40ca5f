// The capture functions of the "display" library: display.capture,
// captureBounds and captureScreen (a new image object in the current stage
// covering the captured area, optionally saved to the photo library) and
// display.save (a PNG or JPEG file in a writable base directory).
#pragma once

struct lua_State;

namespace Vex {

class Display;

class LuaLibDisplayCapture {
public:
    // Adds the functions to the library table at libraryIndex (the display as
    // each function's first upvalue).
    static void Register(lua_State* L, int libraryIndex, Display* display);
};

} // namespace Vex
