// The Lua "media" library: short event sounds, the one background sound
// player and audio recording, over the platform's sound objects (which report
// "completion" to their listener in the next frame).
#pragma once

struct lua_State;

namespace Vex {

class LuaLibMedia {
public:
    static const char kName[];  // "media"

    // Registers the global table "media" with its functions and source
    // constants, and the metatables "media.AudioRecorder" and
    // "media.EventSound"; leaves the stack as it was.
    static void Open(lua_State* L);

    // The picture-source constants (PhotoLibrary, Camera, SavedPhotosAlbum:
    // one family of 3) and the remote-source constant.
    static const void* SourceConstantBase();
    static const void* RemoteSourceConstant();
};

} // namespace Vex
