// The Lua "audio" library: loads sounds and plays them on the player's 32
// channels (Lua channels are 1-based), with fades, volumes, seeking, queries,
// channel counts (also as fields of the table) and the audio-session
// properties. Opening it also opens the "al" library.
#pragma once

struct lua_State;

namespace Vex {

class LuaLibAudio {
public:
    static const char kName[];  // "audio"

    // Registers the global table "audio" (with its metatable and constants)
    // and the "al" library; leaves the stack as it was.
    static void Open(lua_State* L);
};

// The Lua "al" library: OpenAL 1.1 state, listener and source parameters on
// the mixer's context.
class LuaLibAL {
public:
    static const char kName[];  // "al"

    // lua_CFunction: registers the global table "al" and returns it.
    static int Open(lua_State* L);
};

} // namespace Vex
