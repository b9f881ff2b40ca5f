// The full-screen player of media.playVideo: the video painted over the
// whole surface (aspect fit on black) after the scene while the game runs on.
// One "completion" when it ends, when it cannot be played (in the next
// frame) or when the user closes it with Escape.
#pragma once

#include "Vex_LinuxVideoPlayback.h"
#include "Vex_PlatformMediaProviders.h"

namespace Vex {

class LinuxDialogPainter;

class LinuxVideoPlayer : public PlatformVideoPlayer {
public:
    explicit LinuxVideoPlayer(const LuaStateHolder& stateHandle);
    ~LinuxVideoPlayer() override;

    bool Load(const char* path, bool isRemote) override;
    void Play() override;

    bool IsShowing() const { return fShowing; }
    // The user closes the player; false when none is showing.
    static bool CloseShowing();
    static bool IsAnyShowing();
    // Paints the showing player, if any, over the frame.
    static void PaintShowing(LinuxDialogPainter& painter, int width, int height);

private:
    void OnPhase(int phase);
    void InvalidateDisplay();
    // Dismisses the player and sends its "completion".
    void DidFinish();

    LinuxVideoPlayback fPlayback;
    bool fShowing;
    unsigned long fLoads;
};

} // namespace Vex
