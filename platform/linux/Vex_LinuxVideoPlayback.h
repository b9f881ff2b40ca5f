// One playing video: the decoder, a play position driven by the frame clock
// (so runs with a fixed step are reproducible), the GL texture its pictures
// are uploaded into, and the events of its life ("ready", "ended",
// "failed"), delivered in the frame after their cause. The inline video
// object and the full-screen player each own one.
#pragma once

#include "Vex_LinuxVideoDecoder.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace Vex {

class LinuxDialogPainter;
class LinuxSoundService;
class LinuxVideoSound;

class LinuxVideoPlayback {
public:
    enum Phase { kReady = 0, kEnded = 1, kFailed = 2 };
    // How the picture fits its rectangle.
    enum Fill { kLetterbox, kZoomEven, kZoomStretch };

    // listener gets every phase, on the main thread between frames;
    // changed is told when a new picture needs drawing.
    LinuxVideoPlayback(std::function<void(int phase)> listener, std::function<void()> changed);
    ~LinuxVideoPlayback();

    LinuxVideoPlayback(const LinuxVideoPlayback&) = delete;
    LinuxVideoPlayback& operator=(const LinuxVideoPlayback&) = delete;

    // Loads a file path or a remote (http/https) URL, paused at the start.
    // The URL already loaded is left as it is (returns true). Replacing a
    // video releases its input and texture. "ready" (or "failed") follows in
    // the next frame; false when the input cannot be played.
    bool Load(const std::string& url, bool isRemote);
    // Releases the input and the texture; nothing is loaded afterwards.
    void Unload();
    bool IsLoaded() const { return fDecoder.IsOpen(); }
    const std::string& GetURL() const { return fURL; }

    // Play after the end (or from the "ended" listener) starts again.
    void Play();
    void Pause();
    void Seek(double seconds);
    bool IsPlaying() const { return fPlaying; }
    // Seconds; NaN with nothing loaded.
    double CurrentTime() const;
    double TotalTime() const;

    bool IsMuted() const { return fMuted; }
    void SetMuted(bool muted);

    int Width() const { return fDecoder.Width(); }
    int Height() const { return fDecoder.Height(); }
    bool HasPicture() const { return fDecoder.Pixels() != nullptr; }

    // Draws the picture into the quad (corners: top left, top right, bottom
    // right, bottom left, in surface pixels) with the fill mode; uploads a
    // changed picture first. Between the painter's Begin and End.
    void Paint(LinuxDialogPainter& painter, const float corners[8], Fill fill, float alpha);

    // Advances every playing video by the frame clock and delivers the due
    // events. now in nanoseconds.
    static void AdvanceAll(uint64_t now);

    // Where videos loaded from now on play their sound: the service, or null
    // without an audio device (they play silently). An empty provider
    // releases the sound of every video (before the service goes).
    static void SetSoundProvider(std::function<LinuxSoundService*()> provider);

private:
    void Advance(double seconds);
    void Decode();
    void Deliver();
    void ReleaseTexture();

    std::function<void(int)> fListener;
    std::function<void()> fChanged;
    LinuxVideoDecoder fDecoder;
    std::unique_ptr<LinuxVideoSound> fSound;  // null for a clip without sound
    std::string fURL;
    double fPosition;
    bool fPlaying;
    bool fMuted;
    bool fDidEnd;        // inside the "ended" listener
    bool fReadyDue;
    bool fFailedDue;
    bool fFailed;
    double fDecodedAt;   // the position last decoded (NaN: none)
    unsigned fTexture;
    unsigned long fUploaded;  // the decoder generation in the texture
};

} // namespace Vex
