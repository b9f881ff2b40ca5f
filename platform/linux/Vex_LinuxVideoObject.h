// The inline video of native.newVideo: a native view whose picture (decoded
// by FFmpeg, timed by the frame clock) is painted over the frame at the
// object's place, after the scene. load, play, pause and seek are methods;
// "video" events ("ready", "ended", "failed") go to the object's listeners.
#pragma once

#include "Vex_LinuxDisplayObject.h"
#include "Vex_LinuxVideoPlayback.h"

namespace Vex {

class LinuxDialogPainter;

class LinuxVideoObject : public LinuxDisplayObject {
public:
    explicit LinuxVideoObject(const Rect& bounds);
    ~LinuxVideoObject() override;

    bool Initialize() override;
    void Draw(Renderer& renderer) const override;
    const LuaProxyVTable& GetProxyVTable() const override;

    int ValueForKey(lua_State* L, const char key[]) const override;
    bool SetValueForKey(lua_State* L, const char key[], int valueIndex) override;

    LinuxVideoPlayback& GetPlayback() { return fPlayback; }

    // Paints every video the renderer drew in the last frame.
    static void PaintAll(LinuxDialogPainter& painter, int width, int height);
    static bool HasViews();

private:
    static LinuxVideoObject* MethodTarget(lua_State* L);
    static int LoadMethod(lua_State* L);
    static int PlayMethod(lua_State* L);
    static int PauseMethod(lua_State* L);
    static int SeekMethod(lua_State* L);

    void OnPhase(int phase);

    LinuxVideoPlayback fPlayback;
    LinuxVideoPlayback::Fill fFill;
    bool fToggles;
    mutable unsigned long fDrawnFrame;
};

} // namespace Vex
