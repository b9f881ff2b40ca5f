// The web popup of native.showWebPopup: one page shown over the game, whose
// Lua callback decides which URLs may load and whether a failed load closes
// it. The platform shows and closes it; this base keeps the callback, the
// rectangle in content units and the content-to-native scale.
#pragma once

#include "Vex_Rect.h"

struct lua_State;

namespace Vex {

class Display;
class LuaResource;
class MPlatform;

class PlatformWebPopup {
public:
    PlatformWebPopup();
    virtual ~PlatformWebPopup();

    PlatformWebPopup(const PlatformWebPopup&) = delete;
    PlatformWebPopup& operator=(const PlatformWebPopup&) = delete;

    // An option of native.showWebPopup ("baseUrl", "hasBackground"); true
    // when the key is handled.
    virtual bool SetValueForKey(lua_State* L, const char key[], int valueIndex) = 0;
    // Opens (or reuses) the page and loads url.
    virtual void Show(const MPlatform& platform, const char* url) = 0;
    // Closes the page; whether it was open.
    virtual bool Close() = 0;

    // Device points per content unit, from the Display.
    virtual void Preinitialize(const Display& display);

    void SetStageBounds(const Rect& bounds) { fStageBounds = bounds; }
    const Rect& GetStageBounds() const { return fStageBounds; }
    // The rectangle in native points (empty stays empty).
    void GetScreenBounds(const Display& display, Rect& bounds) const;

    // Takes the callback (null: none), deleting the previous one unless it is
    // the same; returns the previous pointer.
    LuaResource* SetCallback(LuaResource* callback);
    bool HasCallback() const { return fCallback != nullptr; }
    bool IsInCallback() const { return fIsInCallback; }

    // The callback's answer to loading url: true without a callback, when the
    // call fails or cannot be made.
    bool ShouldLoadUrl(const char* url);
    // The callback's answer to a failed load (true keeps the page open):
    // false without a callback and when the call fails.
    bool DidFailLoadUrl(const char* url, const char* message, int code);

    Real GetContentToNativeXScale() const { return fContentToNativeXScale; }
    Real GetContentToNativeYScale() const { return fContentToNativeYScale; }

private:
    bool Ask(const class MEvent& event, bool fallback);

    LuaResource* fCallback;
    bool fIsInCallback;
    Real fContentToNativeXScale;
    Real fContentToNativeYScale;
    Rect fStageBounds;
};

} // namespace Vex
