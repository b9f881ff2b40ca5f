// Abstract bases of the platform's sound services: the audio player, the short
// event sound (with the completion event that carries it), the recorder and
// the audio-session manager. Players and recorders report to one Lua listener
// through the notifier base.
#pragma once

#include "Vex_Event.h"
#include "Vex_PlatformNotifier.h"
#include "Vex_String.h"

namespace Vex {

class PlatformAudioPlayer : public PlatformNotifier {
public:
    explicit PlatformAudioPlayer(const LuaStateHolder& stateHandle);
    ~PlatformAudioPlayer() override = 0;

    // True when the file could be opened.
    virtual bool Load(const char* path) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void SetVolume(float volume) = 0;
    virtual float GetVolume() const = 0;
    // The end of playback: queues a bare "completion" event for the listener
    // (next frame) while the Lua state lives; nothing otherwise.
    virtual void NotificationCallback();

    bool IsLooping() const { return fIsLooping; }
    // When set, playback restarts from the beginning at the end of the file.
    void SetLooping(bool value) { fIsLooping = value; }

protected:
    float fVolume;
    bool fIsLooping;
};

// A short system sound.
class PlatformEventSound : public PlatformAudioPlayer {
public:
    explicit PlatformEventSound(const LuaStateHolder& stateHandle);
    ~PlatformEventSound() override = 0;

    // The platform destroys the sound at once when it is not playing, else
    // sets the flag so that it is destroyed once it has finished.
    virtual void ReleaseOnComplete() = 0;

    bool IsReleaseOnComplete() const { return fReleaseOnComplete; }
    void SetReleaseOnComplete(bool value) { fReleaseOnComplete = value; }

    // A new completion event carrying the sound; null for a null allocator.
    static MEvent* CreateCompletionEvent(Vex_Allocator* allocator, PlatformEventSound* sound);

    // What the platform calls when playback ended (after marking the sound as
    // not playing): with a listener and a live Lua state, the completion event
    // goes to the listener in the next frame; otherwise a sound marked
    // release-on-complete is destroyed here. The sound may be gone on return.
    void DidFinishPlaying(Vex_Allocator* allocator);

    // What the completion event calls when it is destroyed: by default a sound
    // released during playback is destroyed.
    virtual void CompletionEventDestroyed();

private:
    bool fReleaseOnComplete;
};

// "completion" of an event sound. Destroying the event destroys the sound when
// the sound was released during playback.
class SoundCompletionEvent : public LuaEvent {
public:
    explicit SoundCompletionEvent(PlatformEventSound* sound) : fSound(sound) {}
    ~SoundCompletionEvent() override;

    const char* Name() const override { return CompletionEvent::kName; }
    PlatformEventSound* GetSound() const { return fSound; }

private:
    PlatformEventSound* fSound;
};

class PlatformAudioRecorder : public PlatformNotifier {
public:
    static const U32 kDefaultSampleRate = 44100;

    // path may be null (no file yet).
    PlatformAudioRecorder(const LuaStateHolder& stateHandle, Vex_Allocator* allocator, const char* path);
    ~PlatformAudioRecorder() override = 0;

    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void Reserved() {}

    bool IsRecording() const { return fIsRecording; }
    U32 GetSampleRate() const { return fSampleRate; }
    void SetSampleRate(U32 rate) { fSampleRate = rate; }
    const char* GetFilePath() const { return fFilePath.GetString(); }
    Vex_Allocator* GetAllocator() const { return fAllocator; }

protected:
    String fFilePath;
    Vex_Allocator* fAllocator;
    bool fIsRecording;
    U32 fSampleRate;
};

// The process's audio session. The base answers as a platform without
// background audio or interruptions.
class PlatformAudioSessionManager {
public:
    typedef PlatformAudioSessionManager* (*CreateFunction)();
    typedef void (*DestroyFunction)(PlatformAudioSessionManager* manager);

    PlatformAudioSessionManager() = default;
    virtual ~PlatformAudioSessionManager() = default;

    virtual bool SetAudioSessionActive(bool active) { return true; }
    virtual bool GetAudioSessionActive() const { return true; }
    virtual void SetImplicitRecordingModeIfNecessary() {}
    virtual void RestoreAudioSessionCategoryIfNecessary() {}
    virtual void PrepareAudioSystemForMoviePlayback() {}
    virtual void RestoreAudioSystemFromMoviePlayback() {}
    virtual bool SupportsBackgroundAudio() const { return false; }
    virtual bool AllowsAudioDuringScreenLock() const { return false; }
    virtual bool IsInInterruption() const { return false; }

    // The process-wide manager, made by the platform's factory on first use
    // (a plain base manager when the platform installs none).
    static PlatformAudioSessionManager* GetInstance();
    // Destroys it through the factory and forgets it.
    static void ReleaseInstance();
    // Installed by the platform layer before the first GetInstance.
    static void SetFactory(CreateFunction create, DestroyFunction destroy);
};

} // namespace Vex
