/*
 * Runs full-screen video sessions over the game. Load opens a session by setting fShowing, and
 * DidFinish closes it when the video ends, fails or is dismissed by the user, then dispatches the
 * completion. The static functions serve the view: they search sPlayers for the first showing
 * player and let it take the pointer, paint itself or close. A completion listener may start
 * another video at once, so DidFinish puts its own state in order before it dispatches.
 */
#include "Vex_LinuxVideoPlayer.h"

#include "Vex_LinuxDialogPainter.h"
#include "Vex_PlatformAudio.h"
#include "Vex_Rect.h"
#include "Vex_Runtime.h"
#include "Vex_Display.h"

#include <algorithm>
#include <vector>

namespace Vex {

namespace {

std::vector<LinuxVideoPlayer*> sPlayers;

// The completion event carries no fields of its own.
void NoFields(lua_State*, void*) {}

} // namespace

LinuxVideoPlayer::LinuxVideoPlayer(const LuaStateHolder& stateHandle)
    : PlatformVideoPlayer(stateHandle),
      fPlayback([this](int phase) { OnPhase(phase); }, [this]() { InvalidateDisplay(); }),
      fShowing(false),
      fPressedOnDone(false),
      fLoads(0)
{
    sPlayers.push_back(this);
}

LinuxVideoPlayer::~LinuxVideoPlayer()
{
    sPlayers.erase(std::remove(sPlayers.begin(), sPlayers.end(), this), sPlayers.end());
    // A player destroyed in the middle of a session must not leave the flag set.
    if (fShowing) {
        fShowing = false;
        SetFlag(kDoNotSuspendFlag, false);
    }
}

bool LinuxVideoPlayer::Load(const char* path, bool isRemote)
{
    // Lets DidFinish see whether a completion listener called Load.
    ++fLoads;
    if (fShowing) {
        // Replaced without a "completion".
        fPlayback.Unload();
        fShowing = false;
        SetFlag(kDoNotSuspendFlag, false);
    }
    // Set before the playback loads: DidFinish ignores a player that is not showing, so a failure
    // would otherwise bring no completion.
    fShowing = true;
    fPressedOnDone = false;
    // A video that cannot be played reports "failed" in the next frame,
    // which finishes the session.
    return fPlayback.Load(path ? path : "", isRemote);
}

void LinuxVideoPlayer::Play()
{
    if (!fShowing) {
        return;
    }
    if (PlatformAudioSessionManager* session = PlatformAudioSessionManager::GetInstance()) {
        session->PrepareAudioSystemForMoviePlayback();
    }
    fPlayback.Play();
    InvalidateDisplay();
}

// A new picture (or the player's end) needs a frame drawn.
void LinuxVideoPlayer::InvalidateDisplay()
{
    if (Runtime* runtime = GetSessionRuntime()) {
        runtime->GetDisplay().Invalidate();
    }
}

void LinuxVideoPlayer::OnPhase(int phase)
{
    // "ready" needs no action here, as playing starts through Play.
    if (phase == LinuxVideoPlayback::kEnded || phase == LinuxVideoPlayback::kFailed) {
        DidFinish();
    }
}

void LinuxVideoPlayer::DidFinish()
{
    // Several causes can lead here; this lets only the first one in a session send a completion.
    if (!fShowing) {
        return;
    }
    InvalidateDisplay();
    // Cleared before the dispatch, so a Load from the listener counts as a new session and not as
    // a replacement.
    fShowing = false;
    fPlayback.Unload();
    if (PlatformAudioSessionManager* session = PlatformAudioSessionManager::GetInstance()) {
        session->RestoreAudioSystemFromMoviePlayback();
    }
    const unsigned long loads = fLoads;
    DispatchCompletion(NoFields, nullptr);
    // Unless the listener started another video.
    if (loads == fLoads) {
        SetFlag(kDoNotSuspendFlag, false);
    }
}

bool LinuxVideoPlayer::CloseShowing()
{
    for (LinuxVideoPlayer* player : sPlayers) {
        if (player->fShowing) {
            // Returns straight after this, because the completion listener may change sPlayers and
            // break the loop's iterators.
            player->DidFinish();
            return true;
        }
    }
    return false;
}

Rect LinuxVideoPlayer::DoneControl()
{
    // 64 pixels wide and 32 high, the same for painting and for hit testing.
    return Rect(8, 8, 72, 40);
}

namespace {

bool Inside(const Rect& r, float x, float y)
{
    // The right and bottom edges are outside: with the control above, x = 72 misses.
    return x >= r.xMin && x < r.xMax && y >= r.yMin && y < r.yMax;
}

} // namespace

void LinuxVideoPlayer::TakePointer(PointerPhase phase, float x, float y)
{
    for (LinuxVideoPlayer* player : sPlayers) {
        if (!player->fShowing) {
            continue;
        }
        const bool onDone = player->IsFlag(kShowControlsFlag) && Inside(DoneControl(), x, y);
        if (phase == kPress) {
            player->fPressedOnDone = onDone;
        } else if (phase == kRelease) {
            // Both ends of the gesture must be on the control, so sliding off it before the
            // release cancels.
            const bool close = onDone && player->fPressedOnDone;
            player->fPressedOnDone = false;
            if (close) {
                player->DidFinish();
            }
        }
        // The first showing player takes the event, wherever it fell.
        return;
    }
}

bool LinuxVideoPlayer::IsAnyShowing()
{
    for (const LinuxVideoPlayer* player : sPlayers) {
        if (player->fShowing) {
            return true;
        }
    }
    return false;
}

void LinuxVideoPlayer::PaintShowing(LinuxDialogPainter& painter, int width, int height)
{
    for (LinuxVideoPlayer* player : sPlayers) {
        if (!player->fShowing) {
            continue;
        }
        painter.Begin(width, height);
        painter.FillRect(Rect(0, 0, (Real)width, (Real)height), 0, 0, 0, 1);
        // x and y pairs clockwise from the top left, covering the whole surface; Paint fits the
        // picture inside.
        const float corners[8] = {0, 0, (float)width, 0, (float)width, (float)height, 0, (float)height};
        player->fPlayback.Paint(painter, corners, LinuxVideoPlayback::kLetterbox, 1.0f);
        if (player->IsFlag(kShowControlsFlag)) {
            const Rect done = DoneControl();
            // Lighter while pressed, as feedback before the release closes the player.
            const float light = player->fPressedOnDone ? 0.45f : 0.25f;
            painter.FillRect(done, light, light, light, 1);
            float w = 0, h = 0;
            painter.Measure("Done", true, 15, 0, w, h);
            // Centres the measured text: 34 wide in the 64 wide control leaves 15 on each side, so
            // x is 23.
            const Real x = done.xMin + ((done.xMax - done.xMin) - w) / 2;
            const Real y = done.yMin + ((done.yMax - done.yMin) - h) / 2;
            painter.DrawText("Done", true, 15, 0, Rect(x, y, x + w, y + h), 1, 1, 1);
        }
        painter.End();
        return;
    }
}

} // namespace Vex
