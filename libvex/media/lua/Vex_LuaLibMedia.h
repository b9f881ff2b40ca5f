// The Lua "media" library: short event sounds, the one background sound
// player, full-screen video, the pickers and audio recording, over the platform's sound objects (which report
// "completion" to their listener in the next frame).
#pragma once

struct lua_State;

namespace Vex {

class String;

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

    // Reads a path from the string at index and an optional base directory
    // or media.RemoteSource after it: a remote source keeps the string as a
    // URL (isRemote true), a local name is resolved into a file path. Returns
    // the index after the arguments read.
    static int ToPath(lua_State* L, int index, String& path, bool& isRemote);
};

} // namespace Vex
