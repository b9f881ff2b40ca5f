// The media library's sounds on Linux, on the mixer's OpenAL Soft device
// beside its 32 channels (each sound has a source of its own, so channel
// counts do not change): the background player, streaming a file through a
// small queue of buffers, and event sounds, decoded once into one buffer. The
// service's thread ("vex-media") refills the player's queue and notices the
// sounds that ended.
#pragma once

#include "Vex_LinuxVideoDecoder.h"
#include "Vex_PlatformAudio.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct Sound_Sample;

namespace Vex {

// What the service's thread looks after.
class LinuxSoundClient {
public:
    virtual ~LinuxSoundClient() = default;
    // On the service's thread, its lock held and its context current: true
    // when the client is to be destroyed now (the service destroys it).
    virtual bool Poll() = 0;
};

class LinuxSoundService {
public:
    LinuxSoundService() = default;
    // Stops the thread, destroys the clients left and lets the mixer go.
    ~LinuxSoundService();

    LinuxSoundService(const LinuxSoundService&) = delete;
    LinuxSoundService& operator=(const LinuxSoundService&) = delete;

    // Opens the mixer's output and starts the thread (once; in lockstep the
    // mixer's renders poll instead); false without a device.
    bool Open();
    // Takes over client (destroyed with the service unless removed first).
    void Add(LinuxSoundClient* client);
    void Remove(LinuxSoundClient* client);

    // The lock every client operation holds, with the service's context
    // current on this thread (an interruption clears the process's current
    // context; the media sounds go on).
    class Scope {
    public:
        explicit Scope(LinuxSoundService& service);
        ~Scope();

    private:
        std::lock_guard<std::recursive_mutex> fLock;
        ALCcontext* fPrevious;
    };

private:
    void Run();
    // One look at the sounds (the thread's, or each lockstep render's).
    void Poll();
    static void PollHook(void* service);

    std::recursive_mutex fMutex;
    ALCcontext* fContext = nullptr;
    bool fOpened = false;
    std::atomic<bool> fRunning{false};
    std::thread fThread;
    std::vector<LinuxSoundClient*> fClients;
};

// A source playing a queue of buffers that a reader fills chunk by chunk (in
// the service's context, its lock held).
class LinuxStreamQueue {
public:
    static const int kNumBuffers = 3;
    // Puts the next chunk into buffer; false at the end.
    using Reader = std::function<bool(ALuint buffer)>;

    // Makes the source and its buffers; false on an OpenAL error.
    bool Create();
    void Destroy();
    ALuint Source() const { return fSource; }

    // Stops, takes every buffer back and queues what read gives.
    void Restart(const Reader& read);
    // Stops and takes every buffer back.
    void Clear();
    // Refills the buffers played (restarting a source that ran dry); true when
    // the source stopped with nothing left: the end.
    bool Refill(const Reader& read);

private:
    ALuint fSource = 0;
    ALuint fBuffers[kNumBuffers] = {};
};

// The one background sound (media.playSound): a file decoded in chunks into
// a queue of buffers on its own source; looping refills from the first frame
// without a gap; "completion" only when it ends by itself.
class LinuxAudioPlayer : public PlatformAudioPlayer, public LinuxSoundClient {
public:
    LinuxAudioPlayer(const LuaStateHolder& stateHandle, LinuxSoundService& service);
    ~LinuxAudioPlayer() override;

    // Stops and forgets the current file, then opens path: false (and no
    // file) when it is not sound that can be decoded.
    bool Load(const char* path) override;
    void Play() override;
    void Stop() override;
    void Pause() override;
    void Resume() override;
    void SetVolume(float volume) override;
    float GetVolume() const override;

    bool Poll() override;

private:
    void Close();
    // Decodes the next chunk into buffer (from the start again when looping);
    // false at the end.
    bool Fill(ALuint buffer);

    LinuxSoundService& fService;
    Sound_Sample* fSample;
    ALenum fFormat;
    LinuxStreamQueue fQueue;
    bool fLoop;
    bool fPlaying;
    bool fStoppedOrPaused;
};

// A short sound (media.newEventSound): decoded once into one buffer on its own
// source. Released while it plays (or while its completion event waits), it
// is destroyed once that is over.
class LinuxEventSound : public PlatformEventSound, public LinuxSoundClient {
public:
    LinuxEventSound(const LuaStateHolder& stateHandle, LinuxSoundService& service, Vex_Allocator* allocator);
    ~LinuxEventSound() override;

    bool Load(const char* path) override;
    void Play() override;
    void Stop() override {}
    void Pause() override {}
    void Resume() override {}
    void SetVolume(float) override {}
    float GetVolume() const override { return 1.0f; }
    void ReleaseOnComplete() override;
    void CompletionEventDestroyed() override;

    bool Poll() override;

private:
    bool CanGo() const { return IsReleaseOnComplete() && !fPlaying && fPendingEvents == 0; }

    LinuxSoundService& fService;
    Vex_Allocator* fAllocator;
    ALuint fSource;
    ALuint fBuffer;
    bool fPlaying;
    int fPendingEvents;  // completion events queued and not yet destroyed
    bool fInPoll;
    bool fGoAfterPoll;
};

// The sound of a video, streamed on its own source from an input of its own;
// the video tells it where to play from.
class LinuxVideoSound : public LinuxSoundClient {
public:
    explicit LinuxVideoSound(LinuxSoundService& service);
    ~LinuxVideoSound() override;

    // False when url has no audio that can be decoded.
    bool Open(const std::string& url, const LinuxVideoDecoder::Options& options);
    // Plays from seconds on.
    void Play(double seconds);
    void Pause();
    // Muted, it goes on at no volume (so it stays in step).
    void SetMuted(bool muted);

    bool Poll() override;

private:
    bool Fill(ALuint buffer);

    LinuxSoundService& fService;
    LinuxVideoAudio fAudio;
    LinuxStreamQueue fQueue;
    std::vector<int16_t> fChunk;
    bool fPlaying;
    bool fMuted;
};

} // namespace Vex
