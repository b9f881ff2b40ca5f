// The Runtime's per-frame display work until the display tree exists: the
// frame events, and a screen surface that is cleared and presented each frame.
#pragma once

#include "Vex_Allocator.h"

struct lua_State;

namespace Vex {

class MDisplayFrameDelegate;
class PlatformSurface;
class Runtime;

class RuntimeDisplay {
public:
    explicit RuntimeDisplay(Runtime& owner);
    ~RuntimeDisplay();

    RuntimeDisplay(const RuntimeDisplay&) = delete;
    RuntimeDisplay& operator=(const RuntimeDisplay&) = delete;

    // Reads the content table at index (width and height); false the second time.
    bool Initialize(lua_State* L, int configIndex, int orientation);
    void StartRunLoop();
    void SetDelegate(MDisplayFrameDelegate* delegate) { fDelegate = delegate; }

    // Frame delegate, then "enterFrame" and "lateUpdate".
    void Update();
    // Clears the screen surface to the background colour and presents it.
    void Render();
    // Frees objects released during the frame (none yet).
    void Collect();
    void Invalidate() {}
    void TeardownExternalTextures() {}
    void SetOrientation(int orientation) { fOrientation = orientation; }
    // Multisampling asked for by the configuration.
    void SetMultisampleRequested(bool value) { fMultisample = value; }

    Runtime& GetRuntime() const { return fOwner; }
    PlatformSurface* GetSurface() const { return fSurface; }
    int GetContentWidth() const { return fContentWidth; }
    int GetContentHeight() const { return fContentHeight; }
    int GetOrientation() const { return fOrientation; }

private:
    Runtime& fOwner;
    PlatformSurface* fSurface;
    MDisplayFrameDelegate* fDelegate;
    int fContentWidth;
    int fContentHeight;
    int fOrientation;
    bool fIsInitialized;
    bool fMultisample;
};

} // namespace Vex
