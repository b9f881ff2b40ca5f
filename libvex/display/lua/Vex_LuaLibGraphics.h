// The Lua "graphics" library: masks (newMask), gradient paint tables
// (newGradient), image sheets (newImageSheet) and textures (newTexture,
// releaseTextures). Every function reaches the Vex::Display through its
// first upvalue.
#pragma once

struct lua_State;
struct luaL_Reg;

namespace Vex {

class Display;

class LuaLibGraphics {
public:
    static const char kName[];  // "graphics"

    // Registers the "FilePath" and "ImageSheet" userdata types, the module
    // loader (the display as upvalue), loads it into the global "graphics".
    static void Initialize(lua_State* L, Display& display);
    static int Open(lua_State* L);
    // Adds functions to the library table at libraryIndex with the display
    // as their first upvalue (for the functions other modules provide).
    static void AddFunctions(lua_State* L, int libraryIndex, Display* display, const luaL_Reg* functions);
};

} // namespace Vex
