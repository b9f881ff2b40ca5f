// The photo and video pickers' bases: the platform shows a picker for a source
// and reports one "completion" through PlatformMediaProviderBase.
#pragma once

#include "Vex_PlatformNotifier.h"

struct lua_State;

namespace Vex {

class PlatformBitmap;

class PlatformImageProvider : public PlatformMediaProviderBase {
public:
    // What a pick gives: an owned bitmap (no destination), or nothing.
    struct Result {
        PlatformBitmap* bitmap = nullptr;
        bool hasValue = false;
        ~Result();
    };

    explicit PlatformImageProvider(const LuaStateHolder& stateHandle) : PlatformMediaProviderBase(stateHandle) {}
    ~PlatformImageProvider() override;

    // Sources are the media library's: 0 photo library, 1 camera, 2 saved album.
    virtual bool Supports(int source) const = 0;
    virtual bool HasAccessTo(int source) const = 0;
    // destination may be null; a source that cannot be shown ends the session.
    virtual void Show(int source, const char* destination, lua_State* L) = 0;

    // The completion callback for a Result: "target" (a new image object made
    // of the bitmap, which the result gives up) and "completed".
    static void AddProperties(lua_State* L, void* result);
};

class PlatformVideoProvider : public PlatformMediaProviderBase {
public:
    // What a picked video gives; url empty when nothing was picked.
    struct Result {
        const char* url = nullptr;
        long duration = 0;   // whole seconds
        long fileSize = 0;   // bytes
    };

    explicit PlatformVideoProvider(const LuaStateHolder& stateHandle) : PlatformMediaProviderBase(stateHandle) {}
    ~PlatformVideoProvider() override;

    virtual bool Supports(int source) const = 0;
    // maxDuration in seconds (-1 for none); quality 0 low, 1 medium, 2 high.
    virtual void Show(int source, lua_State* L, int maxDuration, int quality) = 0;

    // The completion callback for a Result: "url", "duration" and "fileSize"
    // when above 0, and "completed".
    static void AddProperties(lua_State* L, void* result);
};

// The full-screen video player: shows one video over the game and reports one
// "completion" when it ends, fails or is closed. A new Load replaces a running
// video without a "completion" for it.
class PlatformVideoPlayer : public PlatformMediaProviderBase {
public:
    explicit PlatformVideoPlayer(const LuaStateHolder& stateHandle) : PlatformMediaProviderBase(stateHandle) {}
    ~PlatformVideoPlayer() override;

    // The flag operation (bit 0: show the playback controls).
    virtual void SetProperty(U32 mask, bool on) { SetFlag(mask, on); }
    // A file path, or a URL when isRemote. False when nothing can be played;
    // the "completion" then follows in the next frame.
    virtual bool Load(const char* path, bool isRemote) = 0;
    virtual void Play() = 0;
};

} // namespace Vex
