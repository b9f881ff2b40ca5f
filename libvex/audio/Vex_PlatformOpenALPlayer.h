// The engine's one sound player: a process-wide object over the mixer with 32
// channels. It initialises the mixer and the audio session on first use,
// caches loaded sounds by path, keeps one Lua completion listener per channel,
// turns the mixer's channel-finished callback (on the mixer's thread) into an
// "audio" event delivered on the main thread, and pauses and restores the
// channels around interruptions and suspension.
#pragma once

#include "Vex_ALmixer.h"
#include "Vex_Allocator.h"
#include "Vex_Event.h"

#include <atomic>

struct lua_State;

namespace Vex {

class LuaHashMap;
class PlatformNotifier;

// "audio": a channel stopped (completed: it played to its end).
class AudioCompletionEvent : public LuaEvent {
public:
    static const char kName[];

    AudioCompletionEvent(S32 channel, U32 source, void* handle, bool completed)
        : fChannel(channel), fSource(source), fHandle(handle), fCompleted(completed)
    {
    }

    const char* Name() const override;
    int Push(lua_State* L) const override;

private:
    S32 fChannel;  // 1-based
    U32 fSource;
    void* fHandle;
    bool fCompleted;
};

class PlatformOpenALPlayer {
public:
    static const int kNumChannels = 32;
    static const int kNoRef = -2;

    static PlatformOpenALPlayer* SharedInstance();
    static void ReleaseInstance();
    static PlatformOpenALPlayer* GetExistingInstance();
    static void SetFrequency(U32 frequency);
    static U32 GetFrequency();
    static void SetMaxSources(int count);
    // A notifier over the Lua state's holder: the channel listeners are called through it.
    static PlatformNotifier* CreateNotifier(lua_State* L);

    void SetNotifier(PlatformNotifier* notifier);
    PlatformNotifier* GetNotifier() const { return fNotifier; }
    // Puts reference in the channel's slot and releases the previous one; a
    // negative channel (a failed play) releases reference at once.
    void SetChannelListenerRef(lua_State* L, int channel, int reference);
    int SwapChannelListenerRef(int channel, int reference);
    // Takes every listener and halts its channel (no event follows).
    void ReleaseChannelListeners();

    virtual ~PlatformOpenALPlayer();

    virtual ALmixer_Data* LoadAll(const char* path);
    virtual ALmixer_Data* LoadStream(const char* path, U32 bufferSize, U32 maxQueueBuffers, U32 startupBuffers,
                                     U32 buffersPerUpdate);
    virtual void Dispose(ALmixer_Data* data);
    virtual int PlayChannelTimed(int channel, ALmixer_Data* data, int loops, int duration);
    virtual int PauseChannel(int channel);
    virtual int ResumeChannel(int channel);
    virtual int HaltChannel(int channel);
    virtual int ReserveChannels(int count);
    virtual U32 GetSourceFromChannel(int channel);
    virtual int GetChannelFromSource(U32 source);
    virtual int FindFreeChannel(int start);
    virtual int GetTotalTime(ALmixer_Data* data);
    virtual bool RewindData(ALmixer_Data* data);
    virtual bool SeekData(ALmixer_Data* data, U32 ms);
    virtual int SeekChannel(int channel, U32 ms);
    virtual int RewindChannel(int channel);
    virtual int IsActiveChannel(int channel);
    virtual int IsActiveSource(U32 source);
    virtual int IsPlayingChannel(int channel);
    virtual int IsPlayingSource(U32 source);
    virtual int IsPausedChannel(int channel);
    virtual int IsPausedSource(U32 source);
    virtual int CountAllFreeChannels();
    virtual int CountUnreservedFreeChannels();
    virtual int CountAllUsedChannels();
    virtual int CountUnreservedUsedChannels();
    virtual int CountTotalChannels();
    virtual int CountReservedChannels();
    virtual int ExpireChannel(int channel, int ms);
    virtual int FadeInChannelTimed(int channel, ALmixer_Data* data, int loops, int fadeMs, int duration);
    virtual int FadeOutChannel(int channel, int ms);
    virtual int FadeChannel(int channel, int ms, float gain);
    virtual bool SetVolumeChannel(int channel, float gain);
    virtual bool SetMaxVolumeChannel(int channel, float gain);
    virtual bool SetMinVolumeChannel(int channel, float gain);
    virtual float GetVolumeChannel(int channel);
    virtual float GetMaxVolumeChannel(int channel);
    virtual float GetMinVolumeChannel(int channel);
    virtual bool SetMasterVolume(float gain);
    virtual float GetMasterVolume();
    virtual void Suspend();
    virtual void Resume();
    virtual bool IsSuspended() const { return fSuspended; }
    virtual void BeginInterruption();
    virtual void EndInterruption();
    virtual bool IsInInterruption() const;
    virtual void OnChannelFinished(int channel, U32 source, ALmixer_Data* data, bool completed);
    virtual void SetRequireActiveSession(bool value) { fRequireActiveSession = value; }
    virtual bool GetRequireActiveSession() const { return fRequireActiveSession; }

    // Play (fadeMs 0) or fade-in that installs reference as the channel's
    // listener before the channel starts, so each play gets its one event; a
    // failed play releases reference. The channel, or -1.
    int PlayWithListener(lua_State* L, int channel, ALmixer_Data* data, int loops, int duration, int fadeMs,
                         int reference);
    // True while data is loaded (its handle may be used).
    bool IsValidHandle(const void* handle);
    bool IsInitialized() const { return fInitialized; }
    // Opens the output now (the mixer's device and context) when it is not
    // open; false without a device.
    bool OpenOutput() { return EnsureInitialized(); }

private:
    PlatformOpenALPlayer();
    bool EnsureInitialized();
    void LockChannel(int channel);
    void UnlockChannel(int channel);
    void Quit();

    std::atomic<int> fListenerRefs[kNumChannels];
    bool fInitialized;
    bool fSuspended;
    LuaHashMap* fPathToData;
    LuaHashMap* fDataToPath;
    LuaHashMap* fUseCounts;
    int fWasPlaying[kNumChannels];
    bool fRequireActiveSession;
    PlatformNotifier* fNotifier;
    std::atomic<unsigned char> fChannelLocks[kNumChannels];
};

} // namespace Vex
