/*
 * Carries the end of playback to the Lua listener and keeps the process's one audio-session
 * manager. A finished event sound travels inside a queued event when a listener can receive it;
 * the event's destructor then calls back into the sound, which deletes itself if marked for
 * release. Without an event that check is made at once. The session manager is built on first
 * request through a replaceable pair of functions.
 */
#include "Vex_PlatformAudio.h"

namespace Vex {

PlatformAudioPlayer::PlatformAudioPlayer(const LuaStateHolder& stateHandle)
    : PlatformNotifier(stateHandle, false), fVolume(1.0f), fIsLooping(false)
{
}

PlatformAudioPlayer::~PlatformAudioPlayer() = default;

void PlatformAudioPlayer::NotificationCallback()
{
    if (GetLuaState()) {
        ScheduleDispatch(new CompletionEvent());
    }
}

// ----------------------------------------------------------------------------

PlatformEventSound::PlatformEventSound(const LuaStateHolder& stateHandle)
    : PlatformAudioPlayer(stateHandle), fReleaseOnComplete(false)
{
}

PlatformEventSound::~PlatformEventSound() = default;

MEvent* PlatformEventSound::CreateCompletionEvent(Vex_Allocator* allocator, PlatformEventSound* sound)
{
    return allocator ? new SoundCompletionEvent(sound) : nullptr;
}

void PlatformEventSound::DidFinishPlaying(Vex_Allocator* allocator)
{
    if (HasListener() && GetLuaState()) {
        MEvent* event = CreateCompletionEvent(allocator, this);
        if (event) {
            // The event owns the sound's release from here on.
            ScheduleDispatch(event);
            // Leaving here skips the delete below, which would free a sound the queued event still
            // points to.
            return;
        }
    }
    // Reached with no listener, a dead Lua state or a null allocator. No event will call back, so
    // a marked sound has to go now; an unmarked one stays with its owner.
    if (fReleaseOnComplete) {
        delete this;
    }
}

void PlatformEventSound::CompletionEventDestroyed()
{
    // The flag is read when the event dies, not when it was queued, so a release requested while
    // the event waits still takes effect.
    if (fReleaseOnComplete) {
        delete this;
    }
}

SoundCompletionEvent::~SoundCompletionEvent()
{
    if (fSound) {
        fSound->CompletionEventDestroyed();
    }
}

// ----------------------------------------------------------------------------

PlatformAudioRecorder::PlatformAudioRecorder(const LuaStateHolder& stateHandle, Vex_Allocator* allocator,
                                             const char* path)
    : PlatformNotifier(stateHandle, false), fFilePath(allocator), fAllocator(allocator), fIsRecording(false),
      fSampleRate(kDefaultSampleRate)
{
    if (path) {
        fFilePath.Set(path);
    }
}

PlatformAudioRecorder::~PlatformAudioRecorder() = default;

// ----------------------------------------------------------------------------

namespace {

PlatformAudioSessionManager* CreateBaseManager()
{
    return new PlatformAudioSessionManager();
}

void DestroyBaseManager(PlatformAudioSessionManager* manager)
{
    delete manager;
}

PlatformAudioSessionManager::CreateFunction sCreate = &CreateBaseManager;
PlatformAudioSessionManager::DestroyFunction sDestroy = &DestroyBaseManager;
PlatformAudioSessionManager* sInstance = nullptr;

} // namespace

PlatformAudioSessionManager* PlatformAudioSessionManager::GetInstance()
{
    if (!sInstance) {
        sInstance = sCreate();
    }
    return sInstance;
}

void PlatformAudioSessionManager::ReleaseInstance()
{
    if (sInstance) {
        sDestroy(sInstance);
        sInstance = nullptr;
    }
}

void PlatformAudioSessionManager::SetFactory(CreateFunction create, DestroyFunction destroy)
{
    // Each null falls back by itself: a create function given without a destroy function is paired
    // with plain delete, so it must return an object made with new.
    sCreate = create ? create : &CreateBaseManager;
    sDestroy = destroy ? destroy : &DestroyBaseManager;
}

} // namespace Vex
