/*
 * Runs the ALmixer library for Lua: opens it on first use, shares loaded samples by path and turns
 * the end of playback into Lua events. Calls that need the mixer go through EnsureInitialized and
 * return a fallback value without an output. A listener travels as a registry reference in a
 * per-channel slot: PlayWithListener puts it there, and OnChannelFinished takes it out and
 * schedules an event through the notifier. Three hash maps in one Lua state link paths, samples
 * and use counts, so loads and disposals must be paired.
 */
#include "Vex_PlatformOpenALPlayer.h"

#include "Vex_AudioSessionProperties.h"
#include "Vex_Console.h"
#include "Vex_Lua.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaHashMap.h"
#include "Vex_PlatformAudio.h"
#include "Vex_PlatformNotifier.h"

#include "lauxlib.h"
#include "lua.h"

#include <ctime>
#include <unistd.h>

namespace Vex {

const char AudioCompletionEvent::kName[] = "audio";

const char* AudioCompletionEvent::Name() const
{
    return kName;
}

int AudioCompletionEvent::Push(lua_State* L) const
{
    // The base class leaves the event table on top of the stack. Each value pushed above it moves
    // the table to -2, which is why lua_setfield uses that index.
    if (LuaEvent::Push(L) > 0) {
        lua_pushinteger(L, fChannel);
        lua_setfield(L, -2, "channel");
        lua_pushinteger(L, (lua_Integer)fSource);
        lua_setfield(L, -2, "source");
        lua_pushlightuserdata(L, fHandle);
        lua_setfield(L, -2, "handle");
        lua_pushboolean(L, fCompleted);
        lua_setfield(L, -2, "completed");
        lua_pushstring(L, "stopped");
        lua_setfield(L, -2, "phase");
        return 1;
    }
    return 0;
}

MAudioSessionProperties* MAudioSessionProperties::Of(PlatformAudioSessionManager* manager)
{
    return dynamic_cast<MAudioSessionProperties*>(manager);
}

namespace {

PlatformOpenALPlayer* sInstance = nullptr;
int sUserCount = 0;
U32 sFrequency = 0;
// Limits the missing-output warning to one per process; like sLastFailure, it outlives the player
// instance.
bool sNoDeviceReported = false;
// When the output could not be opened: another attempt waits this long.
const double kRetryInterval = 2.0;
// Monotonic time of the last failed start; negative means none yet.
double sLastFailure = -1.0;

double MonotonicSeconds()
{
    // A monotonic clock, so changing the system time cannot stretch or cut short the retry
    // interval.
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

class AudioNotifier : public PlatformNotifier {
public:
    explicit AudioNotifier(const LuaStateHolder& holder) : PlatformNotifier(holder, false) {}
    ~AudioNotifier() override = default;
};

// Bridge from the C callback to the player; user is the pointer registered in EnsureInitialized.
void ChannelFinished(int channel, ALuint source, ALmixer_Data* data, bool finished, void* user)
{
    static_cast<PlatformOpenALPlayer*>(user)->OnChannelFinished(channel, source, data, finished);
}

} // namespace

// Each call counts as one user and must be matched by one ReleaseInstance: after two calls, the
// first release lowers the count to 1 and the second deletes the player. GetExistingInstance does
// not count.
PlatformOpenALPlayer* PlatformOpenALPlayer::SharedInstance()
{
    if (!sInstance) {
        sInstance = new PlatformOpenALPlayer();
    }
    ++sUserCount;
    return sInstance;
}

void PlatformOpenALPlayer::ReleaseInstance()
{
    if (!sInstance) {
        return;
    }
    if (sUserCount <= 1) {
        delete sInstance;
        sInstance = nullptr;
        sUserCount = 0;
    } else {
        --sUserCount;
    }
}

PlatformOpenALPlayer* PlatformOpenALPlayer::GetExistingInstance()
{
    return sInstance;
}

// Read when the mixer is opened, so a change while it is running takes effect at the next start.
void PlatformOpenALPlayer::SetFrequency(U32 frequency)
{
    sFrequency = frequency;
}

U32 PlatformOpenALPlayer::GetFrequency()
{
    return sFrequency;
}

void PlatformOpenALPlayer::SetMaxSources(int)
{
    // Always 32 channels.
}

// Null without a Lua state or context. The new object belongs to the caller until it is passed to
// SetNotifier.
PlatformNotifier* PlatformOpenALPlayer::CreateNotifier(lua_State* L)
{
    LuaContext* context = L ? LuaContext::GetContext(L) : nullptr;
    return context ? new AudioNotifier(context->GetStateHolder()) : nullptr;
}

PlatformOpenALPlayer::PlatformOpenALPlayer()
    : fInitialized(false),
      fSuspended(false),
      fPathToData(nullptr),
      fDataToPath(nullptr),
      fUseCounts(nullptr),
      fRequireActiveSession(true),
      fNotifier(nullptr)
{
    for (int i = 0; i < kNumChannels; ++i) {
        fListenerRefs[i].store(kNoRef);
        fChannelLocks[i].store(0);
        fWasPlaying[i] = 0;
    }
}

PlatformOpenALPlayer::~PlatformOpenALPlayer()
{
    // The mixer stops before the notifier goes, because OnChannelFinished uses fNotifier.
    Quit();
    delete fNotifier;
    fNotifier = nullptr;
}

void PlatformOpenALPlayer::Quit()
{
    if (!fInitialized) {
        return;
    }
    ALmixer_Quit();
    // The two sharing maps live in the state that fPathToData owns, so they go first; Free closes
    // that state.
    LuaHashMap::FreeShare(fUseCounts);
    LuaHashMap::FreeShare(fDataToPath);
    LuaHashMap::Free(fPathToData);
    fUseCounts = fDataToPath = fPathToData = nullptr;
    fInitialized = false;
}

// Opens the mixer when needed; once it is open, further calls return at once. After a failure at
// 10.0 s, a call at 11.5 s returns false without trying and one at 12.0 s tries again.
bool PlatformOpenALPlayer::EnsureInitialized()
{
    if (fInitialized) {
        return true;
    }
    // Without an output every call would try to open it again: at most one
    // attempt per interval.
    if (sLastFailure >= 0 && MonotonicSeconds() - sLastFailure < kRetryInterval) {
        return false;
    }
    PlatformAudioSessionManager* session = PlatformAudioSessionManager::GetInstance();
    if (MAudioSessionProperties* properties = MAudioSessionProperties::Of(session)) {
        properties->SetPropertyFloat64(AudioSessionCode::kPreferredSampleRate, (double)sFrequency);
    }
    session->SetAudioSessionActive(true);

    fInitialized = ALmixer_Init(sFrequency, kNumChannels, 0);
    if (!fInitialized) {
        sLastFailure = MonotonicSeconds();
        if (!sNoDeviceReported) {
            sNoDeviceReported = true;
            Vex_Printf("WARNING: %s", ALmixer_GetError());
        }
        return false;
    }
    ALmixer_SetPlaybackFinishedCallback(ChannelFinished, this);
    for (int i = 0; i < kNumChannels; ++i) {
        fListenerRefs[i].store(kNoRef);
        fChannelLocks[i].store(0);
        fWasPlaying[i] = 0;
    }
    fPathToData = LuaHashMap::Create();
    fDataToPath = LuaHashMap::CreateShare(fPathToData);
    fUseCounts = LuaHashMap::CreateShare(fPathToData);
    return true;
}

// Takes ownership and deletes the previous notifier; passing the current one again must not delete
// it.
void PlatformOpenALPlayer::SetNotifier(PlatformNotifier* notifier)
{
    if (notifier != fNotifier) {
        delete fNotifier;
    }
    fNotifier = notifier;
}

// Spins until the exchange finds 0, meaning that this thread took the lock. Work under it should
// stay as short as the single exchange in SwapChannelListenerRef, and taking it twice on one
// thread would never return.
void PlatformOpenALPlayer::LockChannel(int channel)
{
    while (fChannelLocks[channel].exchange(1, std::memory_order_acquire) == 1) {
    }
}

void PlatformOpenALPlayer::UnlockChannel(int channel)
{
    fChannelLocks[channel].store(0, std::memory_order_release);
}

// Hands the old reference to the caller, who then has to use or release it. The exchange takes it
// out of the slot, so two competing callers cannot both receive it. An invalid channel gives
// kNoRef and leaves reference with the caller.
int PlatformOpenALPlayer::SwapChannelListenerRef(int channel, int reference)
{
    if (channel < 0 || channel >= kNumChannels) {
        return kNoRef;
    }
    LockChannel(channel);
    const int previous = fListenerRefs[channel].exchange(reference);
    UnlockChannel(channel);
    return previous;
}

// Takes over reference: with a Lua state, an invalid channel releases it at once, and a valid one
// releases the reference it replaces.
void PlatformOpenALPlayer::SetChannelListenerRef(lua_State* L, int channel, int reference)
{
    if (channel < 0 || channel >= kNumChannels) {
        if (L) {
            luaL_unref(L, LUA_REGISTRYINDEX, reference);
        }
        return;
    }
    const int previous = SwapChannelListenerRef(channel, reference);
    if (L) {
        luaL_unref(L, LUA_REGISTRYINDEX, previous);
    }
}

void PlatformOpenALPlayer::ReleaseChannelListeners()
{
    for (int i = 0; i < kNumChannels; ++i) {
        // The slot is emptied before the halt, so a finish callback caused by the halt finds no
        // listener and schedules nothing. Channels without a listener are not halted.
        if (SwapChannelListenerRef(i, kNoRef) >= 0 && fInitialized) {
            ALmixer_HaltChannel(i);
        }
    }
}

namespace {

// Carries data through the mixer's notify callback. It is a local of PlayWithListener, so the
// callback must run before the play call returns.
struct StartContext {
    PlatformOpenALPlayer* player;
    int reference;
    int channel;
    int previous;
};

// Records the channel reported by the mixer. No Lua state is at hand here, so the displaced
// reference is saved for PlayWithListener to release.
void InstallListener(int channel, void* user)
{
    StartContext* context = static_cast<StartContext*>(user);
    context->channel = channel;
    context->previous = context->player->SwapChannelListenerRef(channel, context->reference);
}

} // namespace

// Takes over reference: it goes into the channel's slot on success and is released on failure. The
// listener is installed from the notify callback because, if it were set after the play call, a
// very short sound could finish before its listener was in place.
int PlatformOpenALPlayer::PlayWithListener(lua_State* L, int channel, ALmixer_Data* data, int loops, int duration,
                                           int fadeMs, int reference)
{
    int result = -1;
    StartContext context = {this, reference, -1, kNoRef};
    if (EnsureInitialized()) {
        if (fadeMs > 0) {
            result = ALmixer_FadeInChannelTimedNotify(channel, data, loops, (uint32_t)fadeMs, duration,
                                                      InstallListener, &context);
        } else {
            result = ALmixer_PlayChannelTimedNotify(channel, data, loops, duration, InstallListener, &context);
        }
    }
    if (L) {
        luaL_unref(L, LUA_REGISTRYINDEX, context.previous);
    }
    if (result < 0) {
        if (context.channel >= 0) {
            // Installed, then the start failed: the channel never played.
            SwapChannelListenerRef(context.channel, kNoRef);
        }
        if (L) {
            luaL_unref(L, LUA_REGISTRYINDEX, reference);
        }
    }
    return result;
}

// Does not open the mixer for the question: before the start no handle can be valid.
bool PlatformOpenALPlayer::IsValidHandle(const void* handle)
{
    return fInitialized && handle && ALmixer_IsDataLoaded((const ALmixer_Data*)handle);
}

// Loads a path once and shares the data. Two calls for the same path return the same pointer with
// a use count of 2, so two Dispose calls are needed to free it. A sample that LoadStream
// registered for the path is shared in the same way.
ALmixer_Data* PlatformOpenALPlayer::LoadAll(const char* path)
{
    if (!EnsureInitialized() || !path) {
        return nullptr;
    }
    const LuaHashMap::Key key = LuaHashMap::Key::String(path);
    ALmixer_Data* data = (ALmixer_Data*)LuaHashMap::GetPointer(fPathToData, key);
    if (!data) {
        data = ALmixer_LoadSample(path, 32768, true, 0, 0, 0, false);
        if (!data) {
            return nullptr;
        }
        LuaHashMap::SetPointer(fPathToData, key, data);
        LuaHashMap::SetString(fDataToPath, LuaHashMap::Key::Pointer(data), path);
    }
    const LuaHashMap::Key dataKey = LuaHashMap::Key::Pointer(data);
    // GetInteger answers 0 for an absent key, so the first use stores 1.
    LuaHashMap::SetInteger(fUseCounts, dataKey, LuaHashMap::GetInteger(fUseCounts, dataKey) + 1);
    return data;
}

ALmixer_Data* PlatformOpenALPlayer::LoadStream(const char* path, U32 bufferSize, U32 maxQueueBuffers,
                                               U32 startupBuffers, U32 buffersPerUpdate)
{
    if (!EnsureInitialized() || !path) {
        return nullptr;
    }
    // A zero argument selects the default beside it: bufferSize 0 becomes 8192.
    ALmixer_Data* data = ALmixer_LoadSample(path, bufferSize ? bufferSize : 8192, false,
                                            maxQueueBuffers ? maxQueueBuffers : 12, startupBuffers ? startupBuffers : 4,
                                            buffersPerUpdate ? buffersPerUpdate : 2, false);
    // Even here the mixer may return predecoded data, which is entered in the maps because Dispose
    // looks it up there. Other streams stay out of the maps and are freed directly.
    if (data && ALmixer_IsPredecoded(data)) {
        const LuaHashMap::Key key = LuaHashMap::Key::String(path);
        const LuaHashMap::Key dataKey = LuaHashMap::Key::Pointer(data);
        // The first sample registered for a path stays the shared one; a later one gets just its
        // own path and count entries.
        if (!LuaHashMap::Exists(fPathToData, key)) {
            LuaHashMap::SetPointer(fPathToData, key, data);
        }
        LuaHashMap::SetString(fDataToPath, dataKey, path);
        LuaHashMap::SetInteger(fUseCounts, dataKey, LuaHashMap::GetInteger(fUseCounts, dataKey) + 1);
    }
    return data;
}

void PlatformOpenALPlayer::Dispose(ALmixer_Data* data)
{
    if (!data || !EnsureInitialized()) {
        return;
    }
    if (!ALmixer_IsPredecoded(data)) {
        ALmixer_FreeData(data);
        return;
    }
    const LuaHashMap::Key dataKey = LuaHashMap::Key::Pointer(data);
    if (!LuaHashMap::Exists(fDataToPath, dataKey)) {
        return;
    }
    const lua_Integer count = LuaHashMap::GetInteger(fUseCounts, dataKey);
    if (count > 1) {
        LuaHashMap::SetInteger(fUseCounts, dataKey, count - 1);
        return;
    }
    const char* path = LuaHashMap::GetString(fDataToPath, dataKey);
    if (path) {
        const LuaHashMap::Key key = LuaHashMap::Key::String(path);
        // Two samples can carry the same path when LoadStream ran twice. The path entry may then
        // belong to the other one, which must stay findable.
        if (LuaHashMap::GetPointer(fPathToData, key) == data) {
            LuaHashMap::Remove(fPathToData, key);
        }
    }
    // Removed after the last use of path, which points to the string held by this entry.
    LuaHashMap::Remove(fDataToPath, dataKey);
    LuaHashMap::Remove(fUseCounts, dataKey);
    // Data that still plays is freed by the mixer when its last channel stops.
    ALmixer_FreeData(data);
}

int PlatformOpenALPlayer::PlayChannelTimed(int channel, ALmixer_Data* data, int loops, int duration)
{
    return EnsureInitialized() ? ALmixer_PlayChannelTimed(channel, data, loops, duration) : -1;
}

int PlatformOpenALPlayer::PauseChannel(int channel)
{
    return EnsureInitialized() ? ALmixer_PauseChannel(channel) : -1;
}

int PlatformOpenALPlayer::ResumeChannel(int channel)
{
    return EnsureInitialized() ? ALmixer_ResumeChannel(channel) : -1;
}

int PlatformOpenALPlayer::HaltChannel(int channel)
{
    return EnsureInitialized() ? ALmixer_HaltChannel(channel) : -1;
}

int PlatformOpenALPlayer::ReserveChannels(int count)
{
    return EnsureInitialized() ? ALmixer_ReserveChannels(count) : -1;
}

U32 PlatformOpenALPlayer::GetSourceFromChannel(int channel)
{
    if (!EnsureInitialized() || channel < 0) {
        return 0;
    }
    return ALmixer_GetSource(channel);
}

int PlatformOpenALPlayer::GetChannelFromSource(U32 source)
{
    if (!EnsureInitialized() || source == 0) {
        return -1;
    }
    return ALmixer_GetChannel(source);
}

int PlatformOpenALPlayer::FindFreeChannel(int start)
{
    return EnsureInitialized() ? ALmixer_FindFreeChannel(start) : -1;
}

int PlatformOpenALPlayer::GetTotalTime(ALmixer_Data* data)
{
    return EnsureInitialized() ? ALmixer_GetTotalTime(data) : -1;
}

bool PlatformOpenALPlayer::RewindData(ALmixer_Data* data)
{
    return EnsureInitialized() && ALmixer_RewindData(data);
}

bool PlatformOpenALPlayer::SeekData(ALmixer_Data* data, U32 ms)
{
    return EnsureInitialized() && ALmixer_SeekData(data, ms) > 0;
}

int PlatformOpenALPlayer::SeekChannel(int channel, U32 ms)
{
    return EnsureInitialized() ? ALmixer_SeekChannel(channel, ms) : -1;
}

int PlatformOpenALPlayer::RewindChannel(int channel)
{
    return EnsureInitialized() ? ALmixer_RewindChannel(channel) : -1;
}

// This and the similar queries below answer -1 without an output, which counts as true in a plain
// condition; compare with 1, as BeginInterruption does.
int PlatformOpenALPlayer::IsActiveChannel(int channel)
{
    return EnsureInitialized() ? ALmixer_IsActiveChannel(channel) : -1;
}

int PlatformOpenALPlayer::IsActiveSource(U32 source)
{
    return EnsureInitialized() ? ALmixer_IsActiveSource(source) : -1;
}

int PlatformOpenALPlayer::IsPlayingChannel(int channel)
{
    return EnsureInitialized() ? ALmixer_IsPlayingChannel(channel) : -1;
}

int PlatformOpenALPlayer::IsPlayingSource(U32 source)
{
    return EnsureInitialized() ? ALmixer_IsPlayingSource(source) : -1;
}

int PlatformOpenALPlayer::IsPausedChannel(int channel)
{
    return EnsureInitialized() ? ALmixer_IsPausedChannel(channel) : -1;
}

int PlatformOpenALPlayer::IsPausedSource(U32 source)
{
    return EnsureInitialized() ? ALmixer_IsPausedSource(source) : -1;
}

// The free and used counts fall back to 0 without an output, while the total and reserved counts
// fall back to -1.
int PlatformOpenALPlayer::CountAllFreeChannels()
{
    return EnsureInitialized() ? ALmixer_CountAllFreeChannels() : 0;
}

int PlatformOpenALPlayer::CountUnreservedFreeChannels()
{
    return EnsureInitialized() ? ALmixer_CountUnreservedFreeChannels() : 0;
}

int PlatformOpenALPlayer::CountAllUsedChannels()
{
    return EnsureInitialized() ? ALmixer_CountAllUsedChannels() : 0;
}

int PlatformOpenALPlayer::CountUnreservedUsedChannels()
{
    return EnsureInitialized() ? ALmixer_CountUnreservedUsedChannels() : 0;
}

int PlatformOpenALPlayer::CountTotalChannels()
{
    return EnsureInitialized() ? ALmixer_AllocateChannels(-1) : -1;
}

int PlatformOpenALPlayer::CountReservedChannels()
{
    return EnsureInitialized() ? ALmixer_ReserveChannels(-1) : -1;
}

int PlatformOpenALPlayer::ExpireChannel(int channel, int ms)
{
    return EnsureInitialized() ? ALmixer_ExpireChannel(channel, ms) : -1;
}

int PlatformOpenALPlayer::FadeInChannelTimed(int channel, ALmixer_Data* data, int loops, int fadeMs, int duration)
{
    return EnsureInitialized() ? ALmixer_FadeInChannelTimed(channel, data, loops, (uint32_t)fadeMs, duration) : -1;
}

// A negative time becomes 0; cast unchanged, -1 would turn into 4294967295 ms.
int PlatformOpenALPlayer::FadeOutChannel(int channel, int ms)
{
    return EnsureInitialized() ? ALmixer_FadeOutChannel(channel, (uint32_t)(ms < 0 ? 0 : ms)) : -1;
}

int PlatformOpenALPlayer::FadeChannel(int channel, int ms, float gain)
{
    return EnsureInitialized() ? ALmixer_FadeChannel(channel, (uint32_t)(ms < 0 ? 0 : ms), gain) : 0;
}

bool PlatformOpenALPlayer::SetVolumeChannel(int channel, float gain)
{
    return EnsureInitialized() && ALmixer_SetVolumeChannel(channel, gain);
}

bool PlatformOpenALPlayer::SetMaxVolumeChannel(int channel, float gain)
{
    return EnsureInitialized() && ALmixer_SetMaxVolumeChannel(channel, gain);
}

bool PlatformOpenALPlayer::SetMinVolumeChannel(int channel, float gain)
{
    return EnsureInitialized() && ALmixer_SetMinVolumeChannel(channel, gain);
}

float PlatformOpenALPlayer::GetVolumeChannel(int channel)
{
    return EnsureInitialized() ? ALmixer_GetVolumeChannel(channel) : -1.0f;
}

float PlatformOpenALPlayer::GetMaxVolumeChannel(int channel)
{
    return EnsureInitialized() ? ALmixer_GetMaxVolumeChannel(channel) : -1.0f;
}

float PlatformOpenALPlayer::GetMinVolumeChannel(int channel)
{
    return EnsureInitialized() ? ALmixer_GetMinVolumeChannel(channel) : -1.0f;
}

namespace {
// Stands in for a master gain of 0: SetMasterVolume passes it to the mixer and GetMasterVolume
// turns it back, so callers read the 0 they set. The exact comparison relies on the mixer
// returning the value unchanged.
const float kSmallestGain = 1.17549435e-38f;
}

bool PlatformOpenALPlayer::SetMasterVolume(float gain)
{
    return EnsureInitialized() && ALmixer_SetMasterVolume(gain == 0.0f ? kSmallestGain : gain);
}

float PlatformOpenALPlayer::GetMasterVolume()
{
    if (!EnsureInitialized()) {
        return -1.0f;
    }
    const float gain = ALmixer_GetMasterVolume();
    return gain == kSmallestGain ? 0.0f : gain;
}

void PlatformOpenALPlayer::Suspend()
{
    BeginInterruption();
    fSuspended = true;
}

void PlatformOpenALPlayer::Resume()
{
    // Without an earlier Suspend, nothing happens.
    if (fSuspended) {
        EndInterruption();
        fSuspended = false;
    }
}

void PlatformOpenALPlayer::BeginInterruption()
{
    // A second call during an interruption must not run the loop: the channels are paused by then,
    // and fWasPlaying would be overwritten with 0.
    if (!fInitialized || ALmixer_IsInInterruption()) {
        return;
    }
    for (int i = 0; i < kNumChannels; ++i) {
        fWasPlaying[i] = ALmixer_IsPlayingChannel(i) == 1 ? 1 : 0;
        if (fWasPlaying[i]) {
            ALmixer_PauseChannel(i);
        }
    }
    usleep(20000);
    ALmixer_BeginInterruption();
    PlatformAudioSessionManager::GetInstance()->SetAudioSessionActive(false);
}

void PlatformOpenALPlayer::EndInterruption()
{
    if (!fInitialized) {
        return;
    }
    PlatformAudioSessionManager* session = PlatformAudioSessionManager::GetInstance();
    // When the session is required but cannot be activated, the mixer stays interrupted and
    // fWasPlaying is kept, so a later call can still resume the channels.
    if (!session->SetAudioSessionActive(true) && fRequireActiveSession) {
        session->SetAudioSessionActive(false);
        return;
    }
    const bool wasInterrupted = ALmixer_IsInInterruption();
    ALmixer_EndInterruption();
    if (wasInterrupted) {
        for (int i = 0; i < kNumChannels; ++i) {
            // With channels 0 and 3 playing and 5 already paused when the interruption began, just
            // 0 and 3 resume.
            if (fWasPlaying[i] == 1) {
                ALmixer_ResumeChannel(i);
            }
            fWasPlaying[i] = 0;
        }
    }
}

bool PlatformOpenALPlayer::IsInInterruption() const
{
    return fInitialized && ALmixer_IsInInterruption();
}

// Takes the listener out of the slot, so one installed listener gives at most one event. An empty
// slot, or the -1 that luaL_ref gives for nil, ends the call. The event carries channel + 1, so
// the mixer's channel 0 is 1 in Lua.
void PlatformOpenALPlayer::OnChannelFinished(int channel, U32 source, ALmixer_Data* data, bool completed)
{
    if (channel < 0 || channel >= kNumChannels) {
        return;
    }
    const int reference = SwapChannelListenerRef(channel, kNoRef);
    if (reference == -1 || reference == kNoRef) {
        return;
    }
    if (fNotifier && fNotifier->GetLuaState()) {
        fNotifier->ScheduleDispatchWithRef(new AudioCompletionEvent(channel + 1, source, data, completed), reference);
    }
}

} // namespace Vex
