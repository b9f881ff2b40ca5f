// The full-screen player of media.playVideo: the video painted over the
// whole surface (aspect fit on black) after the scene while the game runs on.
// While it shows it takes every touch and mouse press (none reaches the
// game); with its controls shown it has a "Done" control in the top left
// corner that closes it. One "completion" when it ends, when it cannot be
// played (in the next frame) or when the user closes it (Escape, or Done).
#pragma once

#include "Vex_LinuxVideoPlayback.h"
#include "Vex_PlatformMediaProviders.h"
#include "Vex_Rect.h"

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
    // A touch or mouse event (surface pixels) while a player shows: taken.
    // A release on the Done control, pressed there too, closes the player.
    enum PointerPhase { kPress, kMove, kRelease };
    static void TakePointer(PointerPhase phase, float x, float y);
    // The Done control of a player showing its controls, in surface pixels.
    static Rect DoneControl();
    // Paints the showing player, if any, over the frame.
    static void PaintShowing(LinuxDialogPainter& painter, int width, int height);

private:
    void OnPhase(int phase);
    void InvalidateDisplay();
    // Dismisses the player and sends its "completion".
    void DidFinish();

    LinuxVideoPlayback fPlayback;
    bool fShowing;
    bool fPressedOnDone;
    unsigned long fLoads;
};

} // namespace Vex
