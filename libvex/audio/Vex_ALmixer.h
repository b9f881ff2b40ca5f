// The channel mixer over OpenAL: a fixed table of channels, each owning one
// OpenAL source; sound data loaded predecoded (one buffer) or streamed (a ring
// of buffers refilled by the mixer's bookkeeping thread). Free functions over
// one process-wide state, thread-safe through one global mutex. Failures are
// reported by return values; the text is read with ALmixer_GetError.
#pragma once

#include "Vex_SoundDecoder.h"

#include <AL/al.h>
#include <cstdint>

struct ALmixer_BufferMapEntry {
    ALuint bufferID;
    uint32_t index;
    unsigned char* data;  // copy of the bytes last decoded into the buffer
    uint32_t numBytes;
};

struct CircularQueueUnsignedInt;

struct ALmixer_Data {
    uint8_t decoded_all;
    int32_t total_time;
    uint32_t in_use;  // channels playing it
    uint8_t eof;
    uint32_t total_bytes;
    uint32_t loaded_bytes;
    Sound_Sample* sample;
    ALuint* buffers;
    uint32_t max_queue_buffers;
    uint32_t num_startup_buffers;
    uint32_t num_target_buffers_per_pass;
    uint32_t num_buffers_in_use;
    ALmixer_BufferMapEntry* buffer_map;
    ALuint current_buffer;
    CircularQueueUnsignedInt* circular_buffer_queue;
    // Freed when its last channel stops (or an interruption ends): it was
    // disposed of while it played.
    uint8_t free_pending;
};

struct ALmixer_Version {
    int major, minor, patch;
};

// (channel, source, data, finished, user)
typedef void (*ALmixer_PlaybackFinishedCallback)(int channel, ALuint source, ALmixer_Data* data, bool finished,
                                                 void* user);
// (channel, source, bytes, count, rate, channels, bits, unsigned, predecoded, ms, user)
typedef void (*ALmixer_PlaybackDataCallback)(int channel, ALuint source, const void* bytes, uint32_t count,
                                             uint32_t rate, uint32_t channels, uint32_t bits, bool isUnsigned,
                                             bool decodedAll, uint32_t ms, void* user);
// Called under the mixer's mutex once a play has chosen its channel, before
// the channel starts: whatever it installs for the channel is in place before
// the channel can finish.
typedef void (*ALmixer_ChannelStartCallback)(int channel, void* user);

bool ALmixer_Init(uint32_t frequency, int32_t channels, int32_t refresh);
bool ALmixer_InitContext(uint32_t frequency, int32_t refresh);
bool ALmixer_InitMixer(int32_t channels);
void ALmixer_Quit();
bool ALmixer_IsInitialized();
uint32_t ALmixer_GetFrequency();
void ALmixer_GetLinkedVersion(ALmixer_Version* version);
int32_t ALmixer_AllocateChannels(int32_t count);
int32_t ALmixer_ReserveChannels(int32_t count);
ALuint ALmixer_GetSource(int32_t channel);
int32_t ALmixer_GetChannel(ALuint source);
int32_t ALmixer_FindFreeChannel(int32_t start);
void ALmixer_SetPlaybackFinishedCallback(ALmixer_PlaybackFinishedCallback callback, void* user);
void ALmixer_SetPlaybackDataCallback(ALmixer_PlaybackDataCallback callback, void* user);

int32_t ALmixer_PlayChannelTimed(int32_t channel, ALmixer_Data* data, int32_t loops, int32_t ticks);
int32_t ALmixer_PlayChannel(int32_t channel, ALmixer_Data* data, int32_t loops);
ALuint ALmixer_PlaySourceTimed(ALuint source, ALmixer_Data* data, int32_t loops, int32_t ticks);
// The same as ALmixer_PlayChannelTimed and ALmixer_FadeInChannelTimed with a
// callback run under the mutex before the chosen channel starts.
int32_t ALmixer_PlayChannelTimedNotify(int32_t channel, ALmixer_Data* data, int32_t loops, int32_t ticks,
                                       ALmixer_ChannelStartCallback willStart, void* user);
int32_t ALmixer_FadeInChannelTimedNotify(int32_t channel, ALmixer_Data* data, int32_t loops, uint32_t fadeTicks,
                                         int32_t expireTicks, ALmixer_ChannelStartCallback willStart, void* user);
int32_t ALmixer_HaltChannel(int32_t channel);
int32_t ALmixer_HaltSource(ALuint source);

const char* ALmixer_GetError();
void ALmixer_SetError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ALmixer_OutputDecoders();
void ALmixer_OutputOpenALInfo();

// Bookkeeping thread and interruptions.
void ALmixer_BeginInterruption();
void ALmixer_EndInterruption();
bool ALmixer_IsInInterruption();
void ALmixer_StopBookkeepingThread();
void ALmixer_StartBookkeepingThread();
bool ALmixer_IsBookkeepingThreadStopped();

// Channel controls (-1: all channels; source forms: 0 all).
int32_t ALmixer_PauseChannel(int32_t channel);
int32_t ALmixer_PauseSource(ALuint source);
int32_t ALmixer_ResumeChannel(int32_t channel);
int32_t ALmixer_ResumeSource(ALuint source);
int32_t ALmixer_RewindChannel(int32_t channel);
int32_t ALmixer_RewindSource(ALuint source);
int32_t ALmixer_SeekChannel(int32_t channel, uint32_t ms);
int32_t ALmixer_SeekSource(ALuint source, uint32_t ms);
int32_t ALmixer_FadeInChannelTimed(int32_t channel, ALmixer_Data* data, int32_t loops, uint32_t fadeTicks,
                                   int32_t expireTicks);
ALuint ALmixer_FadeInSourceTimed(ALuint source, ALmixer_Data* data, int32_t loops, uint32_t fadeTicks,
                                 int32_t expireTicks);
int32_t ALmixer_FadeOutChannel(int32_t channel, uint32_t ticks);
int32_t ALmixer_FadeOutSource(ALuint source, uint32_t ticks);
int32_t ALmixer_FadeChannel(int32_t channel, uint32_t ticks, ALfloat volume);
int32_t ALmixer_FadeSource(ALuint source, uint32_t ticks, ALfloat volume);
int32_t ALmixer_ExpireChannel(int32_t channel, int32_t ticks);
int32_t ALmixer_ExpireSource(ALuint source, int32_t ticks);
bool ALmixer_SetVolumeChannel(int32_t channel, ALfloat volume);
bool ALmixer_SetVolumeSource(ALuint source, ALfloat volume);
ALfloat ALmixer_GetVolumeChannel(int32_t channel);
ALfloat ALmixer_GetVolumeSource(ALuint source);
bool ALmixer_SetMaxVolumeChannel(int32_t channel, ALfloat volume);
bool ALmixer_SetMaxVolumeSource(ALuint source, ALfloat volume);
ALfloat ALmixer_GetMaxVolumeChannel(int32_t channel);
ALfloat ALmixer_GetMaxVolumeSource(ALuint source);
bool ALmixer_SetMinVolumeChannel(int32_t channel, ALfloat volume);
bool ALmixer_SetMinVolumeSource(ALuint source, ALfloat volume);
ALfloat ALmixer_GetMinVolumeChannel(int32_t channel);
ALfloat ALmixer_GetMinVolumeSource(ALuint source);
bool ALmixer_SetMasterVolume(ALfloat volume);
ALfloat ALmixer_GetMasterVolume();
int32_t ALmixer_IsActiveChannel(int32_t channel);
int32_t ALmixer_IsActiveSource(ALuint source);
int32_t ALmixer_IsPlayingChannel(int32_t channel);
int32_t ALmixer_IsPlayingSource(ALuint source);
int32_t ALmixer_IsPausedChannel(int32_t channel);
int32_t ALmixer_IsPausedSource(ALuint source);
int32_t ALmixer_CountAllFreeChannels();
int32_t ALmixer_CountUnreservedFreeChannels();
int32_t ALmixer_CountAllUsedChannels();
int32_t ALmixer_CountUnreservedUsedChannels();
bool ALmixer_RewindData(ALmixer_Data* data);
int32_t ALmixer_SeekData(ALmixer_Data* data, uint32_t ms);

// Loading.
ALmixer_Data* ALmixer_LoadSample(const char* path, uint32_t bufferSize, bool decodeAll, uint32_t maxQueueBuffers,
                                 uint32_t startupBuffers, uint32_t buffersPerPass, bool accessData);
ALmixer_Data* ALmixer_LoadSample_RW(SoundDecoder_Stream* stream, const char* extension, uint32_t bufferSize,
                                    bool decodeAll, uint32_t maxQueueBuffers, uint32_t startupBuffers,
                                    uint32_t buffersPerPass, bool accessData);
ALmixer_Data* ALmixer_LoadSample_RAW(const char* path, const SoundDecoder_AudioInfo* desired, uint32_t bufferSize,
                                     bool decodeAll, uint32_t maxQueueBuffers, uint32_t startupBuffers,
                                     uint32_t buffersPerPass, bool accessData);
ALmixer_Data* ALmixer_LoadSample_RAW_RW(SoundDecoder_Stream* stream, const char* extension,
                                        const SoundDecoder_AudioInfo* desired, uint32_t bufferSize, bool decodeAll,
                                        uint32_t maxQueueBuffers, uint32_t startupBuffers, uint32_t buffersPerPass,
                                        bool accessData);
void ALmixer_FreeData(ALmixer_Data* data);
int32_t ALmixer_GetTotalTime(const ALmixer_Data* data);
bool ALmixer_IsPredecoded(const ALmixer_Data* data);
// The OpenAL buffer format of what the sample decodes to (its desired format
// and channels); 0 for a channel count OpenAL has no format for.
ALenum ALmixer_GetFormat(const Sound_Sample* sample);
// True while data is loaded (also while a disposal waits for its channels).
bool ALmixer_IsDataLoaded(const ALmixer_Data* data);

// The monotonic clock in seconds that the mixer's ticks count from; null
// restores the system's monotonic clock. For tests.
typedef double (*ALmixer_Clock)();
void ALmixer_SetClock(ALmixer_Clock clock);
// Where the mix goes, chosen before initialisation: an audio device, or
// OpenAL Soft's loopback device rendering stereo floats only when
// ALmixer_RenderLoopback asks. Loopback renders in real time (the
// bookkeeping thread runs as with a device); Lockstep has no bookkeeping
// thread: each render runs the bookkeeping for what it renders, and the
// mixer's ticks count the frames rendered. rate: the loopback device's rate
// (0: the frequency asked for at initialisation, else 44100).
enum ALmixer_Output { ALmixer_OutputDevice, ALmixer_OutputLoopback, ALmixer_OutputLockstep };
void ALmixer_SetOutput(ALmixer_Output output, uint32_t rate);
ALmixer_Output ALmixer_GetOutput();
// Renders frames stereo frames into out (2 x frames floats); false, out
// untouched, while no loopback device is open. Any thread.
bool ALmixer_RenderLoopback(float* out, uint32_t frames);
// Called on the rendering thread before each part of a render (other users
// of the context service their sources there); null removes it.
typedef void (*ALmixer_RenderHook)(void* user);
void ALmixer_SetRenderHook(ALmixer_RenderHook hook, void* user);

// The mixer's ticks now (ms since initialisation).
uint32_t ALmixer_GetTicks();
// Passes the bookkeeping thread has finished so far. For tests.
uint32_t ALmixer_GetBookkeepingPasses();
