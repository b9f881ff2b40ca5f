/*
 * Drives videos from a shared frame clock and turns their pictures into textured quads. AdvanceAll
 * first delivers the events due for each playback, then moves its position on and decodes the
 * picture for that position; Paint uploads the picture when the decoder's generation has changed.
 * The sound runs beside this and is only told to play from a position, pause or mute. Every
 * instance registers itself in sPlaybacks, which is how the code finds out whether a listener has
 * destroyed the playback that called it.
 */
#include "Vex_LinuxVideoPlayback.h"

#include "Vex_Console.h"
#include "Vex_LinuxDialogPainter.h"
#include "Vex_LinuxMediaSounds.h"
#include "Vex_RenderWorker.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace Vex {

namespace {

std::vector<LinuxVideoPlayback*> sPlaybacks;
// Zero means no clock value has been seen yet, so the first AdvanceAll moves nothing.
uint64_t sLastNow = 0;
std::function<LinuxSoundService*()> sSoundProvider;

// Compares addresses only and does not follow the pointer, so it can be asked about a playback
// that is already destroyed.
bool IsAlive(const LinuxVideoPlayback* playback)
{
    return std::find(sPlaybacks.begin(), sPlaybacks.end(), playback) != sPlaybacks.end();
}

// NaN equals no number, so as fDecodedAt it makes the next Decode do its work at any position, 0
// included.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

LinuxVideoPlayback::LinuxVideoPlayback(std::function<void(int phase)> listener, std::function<void()> changed)
    : fListener(std::move(listener)),
      fChanged(std::move(changed)),
      fPosition(0),
      fPlaying(false),
      fMuted(false),
      fDidEnd(false),
      fReadyDue(false),
      fFailedDue(false),
      fFailed(false),
      fDecodedAt(kNaN),
      fTexture(0),
      fUploaded(0)
{
    sPlaybacks.push_back(this);
}

LinuxVideoPlayback::~LinuxVideoPlayback()
{
    // Leaving the list first lets a running AdvanceAll see that this playback is gone.
    sPlaybacks.erase(std::remove(sPlaybacks.begin(), sPlaybacks.end(), this), sPlaybacks.end());
    fSound.reset();
    ReleaseTexture();
}

bool LinuxVideoPlayback::Load(const std::string& url, bool isRemote)
{
    // Loading the same open URL again keeps the position and play state and sends no second
    // "ready".
    if (url == fURL && fDecoder.IsOpen()) {
        return true;
    }
    Unload();
    fURL = url;
    LinuxVideoDecoder::Options options;
    options.remote = isRemote;
    std::string error;
    bool ok = fDecoder.Open(url, options, &error);
    // A file that opens but whose first picture does not decode is damaged.
    if (ok && !fDecoder.IsAudioOnly() && (fDecoder.FrameAt(0) == LinuxVideoDecoder::kError || !fDecoder.Pixels())) {
        error = "'" + url + "' is damaged: its first picture does not decode";
        ok = false;
    }
    if (!ok) {
        Vex_SystemLog("WARNING: video: %s\n", error.c_str());
        // The URL stays set but the decoder is closed, so loading the same URL again makes a fresh
        // attempt instead of returning early.
        fDecoder.Close();
        fFailed = fFailedDue = true;
        return false;
    }
    // The check above has already decoded the picture at 0, so a Decode at position 0 has nothing
    // to do.
    fDecodedAt = 0;
    fReadyDue = true;
    LinuxSoundService* service = fDecoder.HasAudio() && sSoundProvider ? sSoundProvider() : nullptr;
    if (service) {
        fSound.reset(new LinuxVideoSound(*service));
        if (fSound->Open(url, options)) {
            fSound->SetMuted(fMuted);
        } else {
            // A sound that does not open is dropped and the video plays silently; the load still
            // succeeds.
            fSound.reset();
        }
    }
    return true;
}

void LinuxVideoPlayback::SetMuted(bool muted)
{
    // Kept here as well, so that the sound opened by a later Load starts out muted.
    fMuted = muted;
    if (fSound) {
        fSound->SetMuted(muted);
    }
}

void LinuxVideoPlayback::SetSoundProvider(std::function<LinuxSoundService*()> provider)
{
    sSoundProvider = std::move(provider);
    // The sounds were built on the service, so they must be released while it still exists.
    if (!sSoundProvider) {
        for (LinuxVideoPlayback* p : sPlaybacks) {
            p->fSound.reset();
        }
    }
}

void LinuxVideoPlayback::Unload()
{
    fSound.reset();
    fDecoder.Close();
    ReleaseTexture();
    fURL.clear();
    fPosition = 0;
    // fMuted is left out on purpose of this reset: it belongs to the player and carries over to
    // the next video.
    fPlaying = fDidEnd = fReadyDue = fFailedDue = fFailed = false;
    fDecodedAt = kNaN;
}

void LinuxVideoPlayback::ReleaseTexture()
{
    if (fTexture) {
        // Also called between frames, while the render worker may hold the context.
        RenderWorker::ClaimContext();
        GLuint name = fTexture;
        glDeleteTextures(1, &name);
        fTexture = 0;
    }
    // With no texture there is no uploaded generation either, so the next Paint uploads again.
    fUploaded = 0;
}

void LinuxVideoPlayback::Play()
{
    if (!fDecoder.IsOpen()) {
        return;
    }
    const double total = TotalTime();
    // Covers a call from inside the "ended" listener as well as one made later with the position
    // still at the end.
    if (fDidEnd || (total > 0 && fPosition >= total)) {
        fPosition = 0;
        fDidEnd = false;
        Decode();
        // Makes the test below restart the sound from 0 even if the video counted as playing.
        fPlaying = false;
    }
    // A Play while already playing leaves the running sound alone.
    if (!fPlaying && fSound) {
        fSound->Play(fPosition);
    }
    fPlaying = true;
}

void LinuxVideoPlayback::Pause()
{
    fPlaying = false;
    if (fSound) {
        fSound->Pause();
    }
}

void LinuxVideoPlayback::Seek(double seconds)
{
    if (!fDecoder.IsOpen()) {
        return;
    }
    fDidEnd = false;
    // Written as a negation so that NaN, like a negative number, becomes 0.
    if (!(seconds >= 0)) {
        seconds = 0;
    }
    const double total = TotalTime();
    if (total > 0 && seconds > total) {
        seconds = total;
    }
    fPosition = seconds;
    Decode();
    // A paused video gets its new sound position from the next Play.
    if (fPlaying && fSound) {
        fSound->Play(fPosition);
    }
}

double LinuxVideoPlayback::CurrentTime() const
{
    return fDecoder.IsOpen() ? fPosition : kNaN;
}

double LinuxVideoPlayback::TotalTime() const
{
    return fDecoder.Duration();
}

void LinuxVideoPlayback::Decode()
{
    if (!fDecoder.IsOpen() || fDecodedAt == fPosition) {
        return;
    }
    // Recorded before decoding, so a position that fails is not tried again on each call.
    fDecodedAt = fPosition;
    // Several positions can fall within one picture. Comparing generations asks for a redraw only
    // when the picture really changed.
    const unsigned long generation = fDecoder.Generation();
    if (fDecoder.FrameAt(fPosition) == LinuxVideoDecoder::kError) {
        Pause();
        // Only marked here; Deliver sends the event in a later AdvanceAll.
        fFailedDue = true;
    }
    if (fDecoder.Generation() != generation && fChanged) {
        fChanged();
    }
}

void LinuxVideoPlayback::Advance(double seconds)
{
    if (!fPlaying || !fDecoder.IsOpen()) {
        return;
    }
    fPosition += seconds;
    const double total = TotalTime();
    const bool atEnd = total > 0 && fPosition >= total;
    if (atEnd) {
        // Clamped so that CurrentTime does not run past the total.
        fPosition = total;
    }
    Decode();
    // Decode may have paused the video after an error. Testing fPlaying again keeps "ended" from
    // being sent as well.
    if (atEnd && fPlaying) {
        Pause();
        // True just while the listener runs, so that a Play from inside it starts over.
        fDidEnd = true;
        fListener(kEnded);
        // The listener may have destroyed this object, and then no member may be written.
        if (IsAlive(this)) {
            fDidEnd = false;
        }
    }
}

void LinuxVideoPlayback::Deliver()
{
    if (fReadyDue) {
        // Cleared before the call, because the listener may load another video and set it again.
        // No member is used after the call, since the listener may also destroy this object.
        fReadyDue = false;
        fListener(kReady);
    } else if (fFailedDue) {
        fFailedDue = false;
        fListener(kFailed);
    }
}

void LinuxVideoPlayback::AdvanceAll(uint64_t now)
{
    // Nanoseconds to seconds: 20,000,000 gives 0.02. The first call and a clock that went
    // backwards count as no time.
    const double seconds = sLastNow && now > sLastNow ? (now - sLastNow) / 1e9 : 0.0;
    sLastNow = now;
    // Listeners may load, replace or remove videos: walk a copy.
    const std::vector<LinuxVideoPlayback*> playbacks = sPlaybacks;
    for (LinuxVideoPlayback* p : playbacks) {
        if (IsAlive(p)) {
            p->Deliver();
        }
        // Asked again because the listener called by Deliver may have destroyed this playback.
        if (IsAlive(p)) {
            p->Advance(seconds);
        }
    }
}

void LinuxVideoPlayback::Paint(LinuxDialogPainter& painter, const float corners[8], Fill fill, float alpha)
{
    const unsigned char* pixels = fDecoder.Pixels();
    const int w = fDecoder.Width(), h = fDecoder.Height();
    if (!pixels || w <= 0 || h <= 0) {
        return;
    }
    if (!fTexture) {
        GLuint name = 0;
        glGenTextures(1, &name);
        fTexture = name;
        fUploaded = 0;
    }
    // The upload is skipped while the texture already holds the current picture.
    if (fUploaded != fDecoder.Generation()) {
        glBindTexture(GL_TEXTURE_2D, fTexture);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // OpenGL ES 2 samples a texture whose sides are not powers of two only with edge clamping
        // and without mipmaps, and video sizes are rarely powers of two.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        fUploaded = fDecoder.Generation();
    }
    // The quad's sides: ex from the top left to the top right corner, ey to
    // the bottom left.
    const float ex[2] = {corners[2] - corners[0], corners[3] - corners[1]};
    const float ey[2] = {corners[6] - corners[0], corners[7] - corners[1]};
    // Lengths along the sides, so the aspect stays right when the object is rotated.
    const float boxW = std::hypot(ex[0], ex[1]), boxH = std::hypot(ey[0], ey[1]);
    if (boxW <= 0 || boxH <= 0) {
        return;
    }
    const float videoAspect = (float)w / h, boxAspect = boxW / boxH;
    // The part of the quad drawn (fractions of the sides) and of the picture.
    float x0 = 0, x1 = 1, y0 = 0, y1 = 1, u0 = 0, u1 = 1, v0 = 0, v1 = 1;
    // The picture keeps its shape and the quad shrinks. A 16:9 video in a square box has f =
    // 0.5625, so it covers the height from 0.21875 to 0.78125.
    if (fill == kLetterbox) {
        if (videoAspect > boxAspect) {
            const float f = boxAspect / videoAspect;
            y0 = (1 - f) / 2, y1 = 1 - y0;
        } else {
            const float f = videoAspect / boxAspect;
            x0 = (1 - f) / 2, x1 = 1 - x0;
        }
    } else if (fill == kZoomEven) {
        // Here the quad stays whole and the picture is cropped: the same 16:9 video in a square
        // shows u from 0.21875 to 0.78125. kZoomStretch changes neither.
        if (videoAspect > boxAspect) {
            const float f = boxAspect / videoAspect;
            u0 = (1 - f) / 2, u1 = 1 - u0;
        } else {
            const float f = videoAspect / boxAspect;
            v0 = (1 - f) / 2, v1 = 1 - v0;
        }
    }
    const float fx[4] = {x0, x1, x1, x0}, fy[4] = {y0, y0, y1, y1};
    float quad[8];
    for (int i = 0; i < 4; ++i) {
        // Walks from the top left corner along both sides, so the bars follow a rotated or skewed
        // quad.
        quad[2 * i] = corners[0] + ex[0] * fx[i] + ey[0] * fy[i];
        quad[2 * i + 1] = corners[1] + ex[1] * fx[i] + ey[1] * fy[i];
    }
    const float uv[8] = {u0, v0, u1, v0, u1, v1, u0, v1};
    painter.DrawTexture(fTexture, quad, uv, alpha);
}

} // namespace Vex
