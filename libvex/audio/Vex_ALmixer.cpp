/*
 * Plays sounds on numbered channels, one OpenAL source per channel, from data that is either
 * decoded whole into one buffer or streamed through several. Most public functions refuse work
 * while the mixer is uninitialised or interrupted, then take sMutex and call helpers that expect
 * it held. A thread repeats BookkeepingPass to refill streams, move fades, and end expired or
 * finished channels; with lockstep output ALmixer_RenderLoopback runs the passes instead. Data
 * counts the channels using it, so a disposal can wait for the last one. The context must be open
 * before the tables are built, and shutdown deletes sources before buffers.
 */
#define AL_ALEXT_PROTOTYPES
#include "Vex_ALmixer.h"

#include "Vex_MixerSupport.h"

#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <type_traits>
#include <pthread.h>
#include <unistd.h>

namespace {

// State of one channel beside its OpenAL source. The source stays with the channel across plays,
// while the data, loop, expiry and fade fields describe the current play and are cleared by
// CleanChannel.
struct Channel {
    uint8_t in_use;
    ALuint source;
    ALmixer_Data* data;
    // Repeats still to come after the current run: 0 plays once, 2 plays three times in total, and
    // -1 repeats without end.
    int32_t loops;
    // Time limit in milliseconds counted from start_time, or -1 for none. A pause replaces it with
    // what is left of the limit.
    int32_t expire_ticks;
    uint32_t start_time;
    uint8_t fade_enabled;
    uint32_t fade_duration;
    // Tick at which the fade began. While the channel is paused it holds the elapsed fade time
    // instead; see PauseOne and ResumeOne.
    uint32_t fade_start_time;
    // One divided by the duration, kept so that a pass can get the fade's progress with a
    // multiplication.
    ALfloat fade_inv_duration;
    ALfloat fade_start_volume;
    ALfloat fade_end_volume;
    // The limits survive CleanChannel, which writes them to the source again, so they hold for
    // later plays on the same channel.
    ALfloat max_volume;
    ALfloat min_volume;
};

// Pairs a source with its channel. The array is kept sorted by source, because LookupChannel does
// a binary search in it.
struct SourceMapEntry {
    ALuint source;
    int32_t channel;
};

std::atomic<bool> sInitialized(false);
// Set while the context is detached. Most calls are refused then, and data whose disposal falls
// due is kept until the end.
std::atomic<bool> sInInterruption(false);
// True from StartThread until a stop is asked for. The thread tests it before each pass.
std::atomic<bool> sRunning(false);
std::atomic<uint32_t> sPasses(0);
double sStartTime = 0;
uint32_t sFrequency = 0;
int32_t sChannelCount = 0;
int32_t sReservedCount = 0;
// Number of channels that started successfully and have not ended. At 0 the bookkeeping pass
// returns without looking at the channels.
int32_t sChannelsInUse = 0;
Channel* sChannels = nullptr;
SourceMapEntry* sSourceMap = nullptr;
LinkedList* sDataList = nullptr;
ALmixer_PlaybackFinishedCallback sFinishedCallback = nullptr;
void* sFinishedUser = nullptr;
ALmixer_PlaybackDataCallback sDataCallback = nullptr;
void* sDataUser = nullptr;
// Guards the channel tables, the data list and the callbacks. It is created in InitMixerTables and
// destroyed in ALmixer_Quit, so Lock needs an initialised mixer.
SimpleMutex* sMutex = nullptr;
SimpleThread* sThread = nullptr;
// The context detached by an interruption, held here so that ALmixer_EndInterruption or
// ALmixer_Quit can make it current again.
ALCcontext* sSavedContext = nullptr;
TErrorPool* sErrorPool = nullptr;
// Limits the report of a failed decoder start to the first time; later attempts fail without a
// message.
bool sDecoderFailureReported = false;

double MonotonicSeconds()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

std::atomic<ALmixer_Clock> sClock(&MonotonicSeconds);

// The loopback output: chosen before initialisation; the device is set while
// open (under sRenderMutex, which the renders hold).
std::atomic<ALmixer_Output> sOutput(ALmixer_OutputDevice);
std::atomic<uint32_t> sLoopbackRate(0);
// Keeps the loopback device open during a render and guards the hook. A render takes this mutex
// first and the mixer lock second, so code that holds the mixer lock must not wait for this one.
std::mutex sRenderMutex;
ALCdevice* sLoopbackDevice = nullptr;
// Frames rendered since the loopback device was opened. In lockstep this is the mixer's clock.
std::atomic<uint64_t> sRenderedFrames(0);
ALmixer_RenderHook sRenderHook = nullptr;
void* sRenderHookUser = nullptr;

// Milliseconds since initialisation, the time base of expiries and fades.
uint32_t Ticks()
{
    // At 44100 Hz, 22050 rendered frames give 500 ms. A frequency of 0 yields 0 rather than a
    // division by zero.
    if (sOutput == ALmixer_OutputLockstep) {
        // Time is what has been rendered.
        return sFrequency ? (uint32_t)(sRenderedFrames.load() * 1000 / sFrequency) : 0;
    }
    // With a start at 10.0 s and the clock at 12.5 s this gives 2500. The narrowing to 32 bits
    // wraps after about 49.7 days.
    return (uint32_t)(uint64_t)((sClock.load()() - sStartTime) * 1000.0);
}

const char* ALErrorString(ALenum error)
{
    const char* s = alGetString(error);
    // Callers pass the result to %s, so it must not be null.
    return s ? s : "unknown OpenAL error";
}

// Reads and reports a pending OpenAL error as a diagnostic line; true when there was one.
bool Diagnose(const char* tag)
{
    // Reading the error also clears it, so calling this after an operation keeps its error from
    // being blamed on the next one.
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        fprintf(stderr, "%sTesting error: %s\n", tag, ALErrorString(error));
        return true;
    }
    return false;
}

// True when a public call must not touch the tables or OpenAL: before initialisation, after
// shutdown, or during an interruption.
bool Refused()
{
    return !sInitialized.load() || sInInterruption.load();
}

void Lock()
{
    SimpleMutex_LockMutex(sMutex);
}

void Unlock()
{
    SimpleMutex_UnlockMutex(sMutex);
}

// The calling convention of the public functions: refused (failure value)
// while uninitialised or interrupted, else body() under the global mutex.
template <typename R, typename Body>
R Locked(R refused, Body body)
{
    // Tested before the lock is taken, because the mutex exists only while the mixer is
    // initialised.
    if (Refused()) {
        return refused;
    }
    Lock();
    const R result = body();
    Unlock();
    return result;
}

void SetErrorV(const char* format, va_list args)
{
    // The error pool is made during initialisation and freed by ALmixer_Quit. Outside that span
    // the message has nowhere to go, so a fixed line is printed instead.
    if (!sErrorPool) {
        fprintf(stderr, "Error: You should not call ALmixer_SetError while ALmixer is not initialized\n");
        return;
    }
    TError_SetErrorv(sErrorPool, 1, format, args);
}

// The attribute lets the compiler check the arguments against the format string.
void SetError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SetError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    SetErrorV(format, args);
    va_end(args);
}

// The pending error text as a stable copy (for messages that carry it).
struct ErrorCopy {
    // Used where SetError formats the previous error into a new one. The copy keeps the old text
    // from being read while it is being replaced; text beyond 511 characters is cut.
    char text[512];
    ErrorCopy()
    {
        const char* e = ALmixer_GetError();
        snprintf(text, sizeof(text), "%s", e ? e : "");
    }
};

int BytesPerSample(const Sound_Sample* sample)
{
    // The low byte of the format code gives the bits per sample. 8 means one byte, and anything
    // else is counted as two.
    return ((sample->desired.format & 0xFF) == 8) ? 1 : 2;
}

// Picks the OpenAL format from sample width and channel count. An unsupported count gives 0, and a
// failed name lookup can give 0 or -1, so DoLoad tests for both.
ALenum OpenALFormat(const Sound_Sample* sample)
{
    bool eightBit = false;
    switch (sample->desired.format) {
    case kSoundFormatU8:
    case kSoundFormatS8:
        eightBit = true;
        break;
    case kSoundFormatU16LSB:
    case kSoundFormatU16MSB:
    case kSoundFormatS16LSB:
    case kSoundFormatS16MSB:
        break;
    default:
        fprintf(stderr, "Warning: Unknown bit depth. Setting to 16\n");
        break;
    }
    switch (sample->desired.channels) {
    case 1:
        return eightBit ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    case 2:
        return eightBit ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
    case 4:
        // Formats with more than two channels are extensions. Their values are asked for by name
        // at run time, since the implementation need not offer them.
        return alGetEnumValue(eightBit ? "AL_FORMAT_QUAD8" : "AL_FORMAT_QUAD16");
    case 6:
        return alGetEnumValue(eightBit ? "AL_FORMAT_51CHN8" : "AL_FORMAT_51CHN16");
    case 7:
        return alGetEnumValue(eightBit ? "AL_FORMAT_61CHN8" : "AL_FORMAT_61CHN16");
    case 8:
        return alGetEnumValue(eightBit ? "AL_FORMAT_71CHN8" : "AL_FORMAT_71CHN16");
    default:
        return 0;
    }
}

// Bytes of one sample for all channels together: 16-bit stereo gives 4. Cutting data at other
// multiples would swap channels or split a sample.
uint32_t FrameBytes(const Sound_Sample* sample)
{
    return (uint32_t)(BytesPerSample(sample) * sample->desired.channels);
}

uint32_t MsOfBytes(uint32_t bytes, const Sound_Sample* sample)
{
    // For 16-bit stereo at 44100 Hz this is 176400 bytes per second, so 88200 bytes become 500 ms.
    // The 0.5 below rounds to the nearest millisecond.
    const double denominator = (double)BytesPerSample(sample) * sample->desired.rate * sample->desired.channels;
    // A sample with no rate or no channels gives 0 instead of a division by zero.
    if (bytes == 0 || denominator <= 0) {
        return 0;
    }
    return (uint32_t)((double)bytes / denominator * 1000.0 + 0.5);
}

ALint SourceState(ALuint source)
{
    // If the query fails the variable keeps this value, so the source is treated as stopped.
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}

// Automatic choice starts after the reserved channels: with 2 reserved of 16 it looks at 2 to 15.
// Reserved ones can be played by asking for their number. The result is -1 when nothing is free.
int32_t FirstFreeUnreserved()
{
    for (int32_t i = sReservedCount; i < sChannelCount; ++i) {
        if (i >= 0 && !sChannels[i].in_use) {
            return i;
        }
    }
    return -1;
}

// Must run after the source map changes, or the binary search in LookupChannel misses entries.
void SortSourceMapBySource()
{
    std::sort(sSourceMap, sSourceMap + sChannelCount,
              [](const SourceMapEntry& a, const SourceMapEntry& b) { return a.source < b.source; });
}

// Finds the channel of a source by binary search. Source 0 stands for no particular source and
// gives the first free unreserved channel, or -1 when there is none.
int32_t LookupChannel(ALuint source)
{
    if (source == 0) {
        return FirstFreeUnreserved();
    }
    // Separates an invalid source from one that OpenAL knows but that belongs to none of the
    // mixer's channels, so that the two get different messages.
    if (!alIsSource(source)) {
        SetError("Internal_GetChannel: Is not a source");
        return -1;
    }
    int32_t lo = 0;
    int32_t hi = sChannelCount - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (sSourceMap[mid].source == source) {
            return sSourceMap[mid].channel;
        }
        if (sSourceMap[mid].source < source) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    SetError("Source is valid but not registered with ALmixer (to a channel)");
    return -1;
}

// Initial state of a new table entry, including the full volume range from 0 to 1. The source
// field is left alone; the callers fill it in.
void ResetChannel(Channel& c)
{
    c.in_use = 0;
    c.data = nullptr;
    c.loops = 0;
    c.expire_ticks = 0;
    c.start_time = 0;
    c.fade_enabled = 0;
    c.fade_duration = 0;
    c.fade_start_time = 0;
    c.fade_inv_duration = 0;
    c.fade_start_volume = 0;
    c.fade_end_volume = 0;
    c.max_volume = 1.0f;
    c.min_volume = 0.0f;
}

void InternalFreeData(ALmixer_Data* data);

// Idle again: the data loses one user (and is freed when a disposal waited for it).
void CleanChannel(int32_t i)
{
    // The source must already be stopped or ended. The count sChannelsInUse is left to the
    // callers, because a play that fails also comes here before it was counted.
    Channel& c = sChannels[i];
    c.in_use = 0;
    c.loops = 0;
    c.expire_ticks = 0;
    c.start_time = 0;
    c.fade_enabled = 0;
    c.fade_duration = 0;
    c.fade_start_time = 0;
    c.fade_inv_duration = 0;
    c.fade_start_volume = 0;
    c.fade_end_volume = 0;
    // Writes the limits back to the source. For a new channel this also carries the defaults from
    // ResetChannel over to OpenAL.
    alSourcef(c.source, AL_MAX_GAIN, c.max_volume);
    alSourcef(c.source, AL_MIN_GAIN, c.min_volume);
    ALmixer_Data* data = c.data;
    // Cleared before the data may be freed below, so the channel keeps no pointer to freed memory.
    c.data = nullptr;
    if (data) {
        if (data->in_use > 0) {
            --data->in_use;
        }
        // Freeing deletes OpenAL buffers, which needs a current context. During an interruption
        // there is none, so ALmixer_EndInterruption frees such data later.
        if (data->in_use == 0 && data->free_pending && !sInInterruption.load()) {
            InternalFreeData(data);
        }
    }
}

// Removes every buffer from a (stopped) source; 1 on success.
int DetachBuffers(ALuint source)
{
    // Drops an older error, so that the check below concerns the detaching itself.
    alGetError();
    // Buffer 0 empties the whole queue at once. OpenAL refuses this on a playing or paused source,
    // so callers stop the source first.
    alSourcei(source, AL_BUFFER, 0);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        fprintf(stderr, "17dTesting Error with clearing buffer from source: %s\n", ALErrorString(error));
        SetError("Failed to clear buffer from source: %s", ALErrorString(error));
        return 0;
    }
    return 1;
}

// Runs the user's callback with the mixer lock held, on whichever thread ended the channel, often
// the bookkeeping thread. It must come before CleanChannel, which clears the data pointer passed
// here.
void CallFinished(int32_t i, bool finished)
{
    if (sFinishedCallback) {
        sFinishedCallback(i, sChannels[i].source, sChannels[i].data, finished, sFinishedUser);
    }
}

// One channel in use: stop, detach, report (finished false), clean. 1, or -1 when detaching failed.
int32_t HaltOne(int32_t i)
{
    Channel& c = sChannels[i];
    alSourceStop(c.source);
    Diagnose("14");
    // A failure is remembered for the return value, but the channel is still reported and cleaned,
    // so it does not stay in use.
    const int detached = DetachBuffers(c.source);
    if (c.data) {
        c.data->num_buffers_in_use = 0;
    }
    CallFinished(i, false);
    CleanChannel(i);
    --sChannelsInUse;
    return detached ? 1 : -1;
}

// Halts one channel, or for a negative number those in use. Returns how many were halted, 0 for an
// idle channel, and -1 on an error.
int32_t InternalHaltChannel(int32_t channel)
{
    if (channel >= sChannelCount) {
        SetError("Cannot halt channel %d because it exceeds maximum number of channels (%d)\n", channel,
                 sChannelCount);
        return -1;
    }
    if (channel >= 0) {
        if (!sChannels[channel].in_use) {
            return 0;
        }
        return HaltOne(channel);
    }
    int32_t count = 0;
    bool failed = false;
    for (int32_t i = 0; i < sChannelCount; ++i) {
        if (sChannels[i].in_use) {
            // A failure on one channel does not stop the loop; the rest are halted too and -1 is
            // returned at the end.
            if (HaltOne(i) < 0) {
                failed = true;
            }
            ++count;
        }
    }
    sChannelsInUse = 0;
    return failed ? -1 : count;
}

// ---------------------------------------------------------------------------
// Stream refill

uint32_t GetMoreData(ALmixer_Data* data, ALuint buffer)
{
    // Decodes the next piece of a stream and uploads it into the given buffer. Returns the byte
    // count, or 0 both at the end of the sound and on an error; the end also sets data->eof, which
    // is how ProcessStream learns that the stream should drain.
    if (!data || !data->sample) {
        SetError("Cannot GetMoreData() because ALmixer_Data or Sound_Sample are NULL");
        return 0;
    }
    const uint32_t bytes = SoundDecoder_Decode(data->sample);
    // The error flag is tested before the byte count, so a piece that was decoded with an error is
    // not uploaded.
    if (data->sample->flags & SOUND_SAMPLEFLAG_ERROR) {
        SetError("GetMoreData: Sound_Decode: %s", SoundDecoder_GetError());
        return 0;
    }
    if (bytes == 0) {
        data->eof = 1;
        return 0;
    }
    alGetError();
    // OpenAL copies the bytes, so the decoder may reuse its buffer for the next piece.
    alBufferData(buffer, OpenALFormat(data->sample), data->sample->buffer, (ALsizei)bytes,
                 (ALsizei)data->sample->desired.rate);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        SetError("GetMoreData: alBufferData failed: %s", ALErrorString(error));
        return 0;
    }
    // Present when the data was loaded with access to its samples. The copy is needed because the
    // decoder's buffer is overwritten long before this piece is heard and reported.
    if (data->buffer_map) {
        ALmixer_BufferMapEntry* entry = nullptr;
        for (uint32_t i = 0; i < data->max_queue_buffers; ++i) {
            if (data->buffer_map[i].bufferID == buffer) {
                entry = &data->buffer_map[i];
                break;
            }
        }
        if (!entry) {
            SetError("Can't find buffer");
        } else {
            memcpy(entry->data, data->sample->buffer, bytes);
            entry->numBytes = bytes;
        }
    }
    return bytes;
}

// Takes count processed buffers off the source one at a time. Errors are counted downwards, so
// callers test for a value below zero.
void UnqueueProcessed(ALuint source, ALint count, int& errors)
{
    for (ALint k = 0; k < count; ++k) {
        ALuint id = 0;
        alGetError();
        alSourceUnqueueBuffers(source, 1, &id);
        if (alGetError() != AL_NO_ERROR) {
            --errors;
        }
    }
}

// Notes a buffer in the id queue that ProcessStream uses to tell which one is being heard. Data
// loaded without sample access has no such queue and skips this.
void PushQueued(ALmixer_Data* data, ALuint id, const char* tag)
{
    if (data->circular_buffer_queue && !CircularQueueUnsignedInt_PushBack(data->circular_buffer_queue, id)) {
        fprintf(stderr, "%sSerious internal error: CircularQueue could not push into queue.\n", tag);
        SetError("Serious internal error: CircularQueue failed to push into queue");
    }
}

uint32_t BitsOf(uint16_t format)
{
    switch (format) {
    case kSoundFormatU8:
    case kSoundFormatS8:
        return 8;
    case kSoundFormatU16LSB:
    case kSoundFormatU16MSB:
    case kSoundFormatS16LSB:
    case kSoundFormatS16MSB:
        return 16;
    default:
        return 0;
    }
}

// 8-bit signed and the signed 16-bit formats give false. The data callback needs this to interpret
// the raw bytes.
bool IsUnsignedFormat(uint16_t format)
{
    return format == kSoundFormatU8 || format == kSoundFormatU16LSB || format == kSoundFormatU16MSB;
}

// Hands decoded samples to the data callback with their format, rate and length in milliseconds.
// It runs under the mixer lock and needs the channel's data and its sample to be present.
void ReportData(int32_t i, const void* bytes, uint32_t count, bool decodedAll)
{
    if (!sDataCallback) {
        return;
    }
    const Sound_Sample* s = sChannels[i].data->sample;
    sDataCallback(i, sChannels[i].source, bytes, count, s->desired.rate, s->desired.channels,
                  BitsOf(s->desired.format), IsUnsignedFormat(s->desired.format), decodedAll, MsOfBytes(count, s),
                  sDataUser);
}

// Finishes a channel that played to its end.
void FinishChannel(int32_t i)
{
    // Same order as in HaltOne: report while the data pointer still stands, then clean, then lower
    // the count.
    CallFinished(i, true);
    CleanChannel(i);
    --sChannelsInUse;
}

// Work done for one streamed channel in a pass: buffers queued (work) and errors (negative).
void ProcessStream(int32_t i, int& work, int& errors)
{
    // First reports the piece now being heard, if samples are accessible, then makes up to n
    // rounds. A round fills an unused buffer, refills a played one, or at the end of the sound
    // drains the queue and finishes the channel.
    Channel& c = sChannels[i];
    ALmixer_Data* data = c.data;
    const ALuint source = c.source;
    uint32_t n = data->num_target_buffers_per_pass;
    ALint state = AL_STOPPED, queued = 0, processed = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    Diagnose("50");
    alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
    Diagnose("51");
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    Diagnose("52");

    // A current_buffer of 0 marks a stream that has just started or was requeued, so its first
    // piece is reported although nothing has been processed yet.
    if (data->circular_buffer_queue && (processed > 0 || data->current_buffer == 0)) {
        // Drops one id for each processed buffer; the id then at the front is taken as the buffer
        // now playing.
        for (ALint k = 0; k < processed; ++k) {
            if (!CircularQueueUnsignedInt_PopFront(data->circular_buffer_queue)) {
                fprintf(stderr, "53 Error popping queue\n");
            }
        }
        if (CircularQueueUnsignedInt_Size(data->circular_buffer_queue) > 0) {
            const ALuint front = CircularQueueUnsignedInt_Front(data->circular_buffer_queue);
            if (front == 0) {
                fprintf(stderr, "53a Internal Error, current_buffer_id=0 when it shouldn't be 0\n");
            }
            // Reports a piece once, when it comes to the front, and not again in passes during
            // which it keeps playing.
            if (front != data->current_buffer) {
                data->current_buffer = front;
                const ALmixer_BufferMapEntry* entry = nullptr;
                for (uint32_t k = 0; k < data->max_queue_buffers; ++k) {
                    if (data->buffer_map[k].bufferID == front) {
                        entry = &data->buffer_map[k];
                    }
                }
                if (!entry) {
                    SetError("Can't find buffer");
                } else {
                    ReportData(i, entry->data, entry->numBytes, false);
                }
            }
        } else {
            data->current_buffer = 0;
        }
    }

    // A stopped source has run dry, so it gets the larger startup count (4 unless set otherwise)
    // instead of the usual refill count (2 unless set otherwise).
    if (state == AL_STOPPED) {
        n = data->num_startup_buffers;
    }
    // At least one round must run, since the end of a stream is also detected in the loop.
    if (n == 0) {
        n = 1;
    }
    for (uint32_t round = 0; round < n; ++round) {
        ALint p = 0;
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &p);
        // The decoder has no more data. What is queued plays on, and the rounds just take away
        // finished buffers until the source is empty.
        if (data->eof) {
            UnqueueProcessed(source, p, errors);
            alGetSourcei(source, AL_BUFFERS_QUEUED, &queued);
            alGetSourcei(source, AL_BUFFERS_PROCESSED, &p);
            state = SourceState(source);
            if (queued > 0) {
                // A stopped source with buffers left is emptied here; a later round or pass then
                // sees an empty queue and finishes the channel.
                if (state == AL_STOPPED && !DetachBuffers(source)) {
                    --errors;
                }
                continue;
            }
            // Finished only when the queue is empty and the source has stopped, so the last piece
            // is heard to its end.
            if (state == AL_STOPPED) {
                data->num_buffers_in_use = 0;
                FinishChannel(i);
                // The channel's data pointer is gone after FinishChannel, and the data itself may
                // have been freed, so the loop must not go on.
                return;
            }
            continue;
        }

        ALuint buffer = 0;
        // Buffers are first taken in array order. With 4 of 12 in use the next is buffers[4]; once
        // the 12 are in circulation a processed one must be recycled.
        bool fresh = data->num_buffers_in_use < data->max_queue_buffers;
        if (fresh) {
            buffer = data->buffers[data->num_buffers_in_use];
        } else if (p < 1) {
            state = SourceState(source);
            alGetSourcei(source, AL_BUFFERS_PROCESSED, &p);
            // A source that is still playing needs nothing in this round, because none of its
            // buffers is free yet.
            if (state == AL_STOPPED) {
                // Starved with nothing processed: start over from buffer 0.
                UnqueueProcessed(source, p, errors);
                data->num_buffers_in_use = 0;
                if (GetMoreData(data, data->buffers[0]) > 0) {
                    alSourceQueueBuffers(source, 1, &data->buffers[0]);
                    data->num_buffers_in_use = 1;
                    if (data->circular_buffer_queue) {
                        CircularQueueUnsignedInt_Clear(data->circular_buffer_queue);
                        PushQueued(data, data->buffers[0], "56f");
                    }
                    alSourcePlay(source);
                    ++work;
                }
            }
            continue;
        } else {
            // Takes the oldest processed buffer off the queue. A buffer that is still queued
            // cannot be filled again.
            alGetError();
            alSourceUnqueueBuffers(source, 1, &buffer);
            const ALenum error = alGetError();
            if (error != AL_NO_ERROR) {
                fprintf(stderr, "Error with unqueue: %s, buffer id is %d", ALErrorString(error), (int)buffer);
                SetError("Unqueue buffer failed: %s", ALErrorString(error));
                --errors;
                continue;
            }
        }

        uint32_t bytes = GetMoreData(data, buffer);
        if (bytes == 0) {
            // The last run has reached its end. When the end set data->eof, the next round goes to
            // the draining branch above.
            if (c.loops == 0) {
                if (!fresh) {
                    // The recycled buffer holds played data: keep it out of the queue.
                }
                continue;
            }
            // The stream loops by rewinding the decoder and putting the beginning right behind the
            // end in the queue, so no gap arises between two runs.
            if (!SoundDecoder_Rewind(data->sample)) {
                fprintf(stderr, "Rewinding failed\n");
                SetError("%s", SoundDecoder_GetError());
                // Without a rewind no further run is possible, so the loops are given up and the
                // channel can end.
                c.loops = 0;
                --errors;
                continue;
            }
            data->eof = 0;
            // The count goes down when the decoder wraps, which is before the new run is heard. An
            // endless loop stays at -1.
            if (c.loops > 0) {
                --c.loops;
            }
            bytes = GetMoreData(data, buffer);
            if (bytes == 0) {
                fprintf(stderr, "??????????ERROR\n");
                SetError("Could not loop because after rewind, no data could be retrieved");
                // A sound that is empty right after a rewind would otherwise be rewound again in
                // each round; marking the end lets the channel drain.
                data->eof = 1;
                --errors;
                continue;
            }
        }

        ++work;
        alGetError();
        alSourceQueueBuffers(source, 1, &buffer);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            if (fresh) {
                fprintf(stderr, "56Testing error: %s\n", ALErrorString(error));
            } else {
                SetError("Could not QueueBuffer: %s", ALErrorString(error));
                --errors;
                continue;
            }
        }
        PushQueued(data, buffer, fresh ? "56a" : "56b");
        // The count grows until every buffer has been used once. After that refills recycle
        // buffers and it stays at the maximum.
        if (data->num_buffers_in_use < data->max_queue_buffers) {
            ++data->num_buffers_in_use;
        }
        state = SourceState(source);
        alGetSourcei(source, AL_BUFFERS_PROCESSED, &p);
        // A streaming source that runs out of buffers stops by itself, and it takes another play
        // call to start it.
        if (state == AL_STOPPED) {
            UnqueueProcessed(source, p, errors);
            alSourcePlay(source);
        }
    }
}

// Order matters here: the expiry comes first because it may end the channel, then the fade, then
// looping or refilling.
void ProcessChannel(int32_t i, int& work, int& errors)
{
    Channel& c = sChannels[i];
    const uint32_t now = Ticks();
    if (c.expire_ticks != -1) {
        const ALint state = SourceState(c.source);
        // Started at 1000 with a limit of 500, the channel is halted in the first pass at 1500 or
        // later. A paused channel does not expire. The sum is made in 64 bits so it cannot
        // overflow.
        if ((int64_t)now >= (int64_t)c.start_time + c.expire_ticks && state != AL_PAUSED) {
            HaltOne(i);
            // HaltOne has cleared the data pointer that is used further down.
            return;
        }
    }
    if (c.fade_enabled) {
        const ALint state = SourceState(c.source);
        if (state != AL_PAUSED) {
            uint32_t t = now;
            const uint32_t end = c.fade_start_time + c.fade_duration;
            // The last step is computed at exactly the end time, so a late pass lands on the end
            // volume and does not overshoot.
            if (t >= end) {
                c.fade_enabled = 0;
                t = end;
            }
            const ALfloat g = c.fade_inv_duration * (ALfloat)(t - c.fade_start_time);
            // A fade from 1.0 to 0.0 over 1000 ms has g = 0.25 after 250 ms and sets a gain of
            // 0.75.
            alSourcef(c.source, AL_GAIN, (1.0f - g) * c.fade_start_volume + g * c.fade_end_volume);
        }
    }
    // A predecoded sound needs attention only after its source has stopped: it is finished or
    // started again. Endless ones use OpenAL's own looping and do not stop at their end.
    if (c.data->decoded_all) {
        if (SourceState(c.source) != AL_STOPPED) {
            return;
        }
        if (c.loops == 0) {
            ALint queued = 0;
            alGetError();
            alGetSourcei(c.source, AL_BUFFERS_QUEUED, &queued);
            const ALenum error = alGetError();
            if (error != AL_NO_ERROR) {
                fprintf(stderr, "Error with unqueue, for OS X this is expected: %s\n", ALErrorString(error));
                SetError("Failed detecting unqueued predecoded buffer (expected with OS X): %s",
                         ALErrorString(error));
                --errors;
            } else if (queued > 0 && !DetachBuffers(c.source)) {
                // The source still holds the shared buffer after it stopped, and OpenAL refuses to
                // delete a buffer that is attached to a source.
                --errors;
            }
            FinishChannel(i);
        } else {
            if (c.loops > 0) {
                --c.loops;
            }
            alSourcePlay(c.source);
        }
        return;
    }
    ProcessStream(i, work, errors);
}

// One pass over the channels in use (lock held): true when it ran.
bool BookkeepingPass(int& work, int& errors)
{
    // Nothing can be done without a current context or a channel in use. The false result makes
    // the thread sleep and ends the lockstep repetition.
    if (!sInitialized.load() || sInInterruption.load() || !alcGetCurrentContext() || sChannelsInUse <= 0 ||
        sChannelCount < 1) {
        return false;
    }
    // Clears an error left by other code, so that the first channel's checks are not misled by it.
    const ALenum pending = alGetError();
    if (pending != AL_NO_ERROR) {
        fprintf(stderr, "08Testing errpr before unqueue because getting stuff, for OS X this is expected: %s\n",
                ALErrorString(pending));
    }
    // Idle channels are skipped. A channel may end within ProcessChannel, but the table itself
    // keeps its size because the lock is held.
    for (int32_t i = 0; i < sChannelCount; ++i) {
        if (sChannels[i].in_use) {
            ProcessChannel(i, work, errors);
        }
    }
    return true;
}

int BookkeepingThread(void*)
{
    pthread_setname_np(pthread_self(), "vex-mixer");
    while (sRunning.load()) {
        // The lock is held for one pass and released before the sleep, so public calls get their
        // turn.
        Lock();
        int work = 0;
        int errors = 0;
        const bool processed = BookkeepingPass(work, errors);
        Unlock();
        sPasses.fetch_add(1);
        // After a pass that queued something or met errors the next one follows without a pause;
        // otherwise the thread waits 10 ms, which limits how finely fades and expiries are timed.
        usleep((processed && (work > 0 || errors < 0)) ? 0 : 10000);
    }
    return 0;
}

bool StartThread()
{
    // In lockstep sRunning stays false, so ALmixer_IsBookkeepingThreadStopped answers true in that
    // mode.
    if (sOutput == ALmixer_OutputLockstep) {
        return true;  // the renders run the passes
    }
    // Set before the thread is created, because the new thread ends at once if it finds the flag
    // false.
    sRunning.store(true);
    sThread = SimpleThread_CreateThread(BookkeepingThread, nullptr);
    if (!sThread) {
        sRunning.store(false);
        return false;
    }
    SimpleThread_SetThreadPriority(sThread, 0);
    return true;
}

// Waits for the thread to end. The caller must not hold the mixer lock: the thread may be waiting
// for it to begin a pass, and the two would block each other.
void StopThread()
{
    if (sThread) {
        sRunning.store(false);
        SimpleThread_WaitThread(sThread, nullptr);
        sThread = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Start of playback

int32_t InternalPlayChannel(int32_t channel, ALmixer_Data* data, int32_t loops, int32_t ticks,
                            ALmixer_ChannelStartCallback willStart, void* user)
{
    // Starts data on a channel: choose the channel, bind or queue the buffers, notify, play.
    // Returns the channel number or -1. Failures after the channel was claimed go through
    // CleanChannel, which also takes back the user count of the data.
    if (!data) {
        SetError("Can't play because data is NULL\n");
        return -1;
    }
    // Predecoded data can play on several channels at once, since they share one finished buffer.
    // A stream has one decoder position and one set of buffers, so it can serve one channel at a
    // time.
    if (!data->decoded_all) {
        if (data->in_use > 0) {
            SetError("Can't play shared streamed sample because it is already in use");
            return -1;
        }
        // The previous play ran to the end, so the decoder must go back to the start. A stream
        // that was halted midway is not rewound and goes on from the decoder's position.
        if (data->eof) {
            data->eof = 0;
            if (!SoundDecoder_Rewind(data->sample)) {
                SetError("%s", SoundDecoder_GetError());
            }
        }
    }
    // A negative number asks for the first free channel outside the reserved ones.
    if (channel < 0) {
        channel = FirstFreeUnreserved();
        if (channel < 0) {
            SetError("No channels available for playing");
            return -1;
        }
    } else if (channel >= sChannelCount) {
        SetError("Requested channel (%d) exceeds maximum channel (%d) because only %d channels are allocated",
                 channel, sChannelCount - 1, sChannelCount);
        return -1;
    } else if (sChannels[channel].in_use) {
        SetError("Requested channel (%d) is in use", channel);
        return -1;
    }

    Channel& c = sChannels[channel];
    c.in_use = 1;
    ++data->in_use;
    c.data = data;
    c.start_time = Ticks();
    // Any negative loop count is stored as -1 for endless, and any negative limit as -1 for none,
    // so other code need only compare with -1.
    c.loops = std::max(loops, -1);
    c.expire_ticks = std::max(ticks, -1);
    alGetError();
    // OpenAL loops just endless predecoded sounds. A finite count is kept by the bookkeeping, and
    // a stream must not use the flag, because OpenAL would repeat the queued buffers.
    alSourcei(c.source, AL_LOOPING, (c.loops < 0 && data->decoded_all) ? AL_TRUE : AL_FALSE);
    Diagnose("13");

    bool flagged = false;
    if (data->decoded_all) {
        alGetError();
        alSourcei(c.source, AL_BUFFER, (ALint)data->buffers[0]);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            SetError("Could not bind data to source: %s", ALErrorString(error));
            CleanChannel(channel);
            return -1;
        }
        // The whole sound is reported at once, since it sits in a single buffer. This needs the
        // decoded sample, which is kept when access was asked for or the sound fitted in one
        // piece.
        if (data->sample && sDataCallback) {
            ReportData(channel, data->sample->buffer, data->loaded_bytes, true);
        }
    } else {
        data->num_buffers_in_use = 0;
        // The first buffer must hold data, or there is nothing to play and the start fails.
        if (GetMoreData(data, data->buffers[0]) == 0) {
            ErrorCopy e;
            SetError("Could not get data for streamed PlayChannel: %s", e.text);
            CleanChannel(channel);
            return -1;
        }
        uint32_t filled = 1;
        // Fills further buffers before the start, so playback has a reserve until the first
        // bookkeeping pass.
        for (uint32_t k = 1; k < data->num_startup_buffers; ++k) {
            if (GetMoreData(data, data->buffers[k]) > 0) {
                ++filled;
                continue;
            }
            // A sound shorter than the startup buffers: with data for three buffers and no loops,
            // 3 of 4 are queued and the play goes ahead.
            if (c.loops == 0) {
                break;
            }
            if (!SoundDecoder_Rewind(data->sample)) {
                fprintf(stderr, "error in rewind\n");
                SetError("%s", SoundDecoder_GetError());
                c.loops = 0;
                flagged = true;
                break;
            }
            // A looping sound that is shorter than the reserve wraps already here, and each wrap
            // uses up one of the requested repeats.
            data->eof = 0;
            if (c.loops > 0) {
                --c.loops;
            }
            if (GetMoreData(data, data->buffers[k]) == 0) {
                ErrorCopy e;
                SetError("Could not get data: %s", e.text);
                flagged = true;
                break;
            }
            ++filled;
        }
        // Must equal the number of buffers queued, because ProcessStream takes the next unused one
        // from buffers[num_buffers_in_use].
        data->num_buffers_in_use = filled;
        alGetError();
        alSourceQueueBuffers(c.source, (ALsizei)filled, data->buffers);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            SetError("Could not bind data to source: %s", ALErrorString(error));
            CleanChannel(channel);
            return -1;
        }
        if (data->circular_buffer_queue) {
            CircularQueueUnsignedInt_Clear(data->circular_buffer_queue);
            // 0 makes the first bookkeeping pass report the first piece to the data callback.
            data->current_buffer = 0;
            for (uint32_t k = 0; k < filled; ++k) {
                PushQueued(data, data->buffers[k], "");
            }
        }
    }

    // Called when everything is bound but nothing is heard yet, with the mixer lock held. The play
    // below can still fail after it.
    if (willStart) {
        willStart(channel, user);
    }
    alGetError();
    alSourcePlay(c.source);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        SetError("Play failed: %s", ALErrorString(error));
        DetachBuffers(c.source);
        CleanChannel(channel);
        return -1;
    }
    // Counted only after a successful start; the failure paths above clean the channel without
    // touching this number.
    ++sChannelsInUse;
    if (flagged) {
        // The channel plays what was queued and finishes normally: report it.
        fprintf(stderr, "BACKDOOR ERROR >>>>>>>>>>>>>>>>>>\n");
    }
    return channel;
}

// Starts a channel at its minimum gain and lets the bookkeeping raise it to the gain the source
// had before, so the channel's volume setting is the target of the fade.
int32_t InternalFadeIn(int32_t channel, ALmixer_Data* data, int32_t loops, uint32_t fadeTicks, int32_t expireTicks,
                       ALmixer_ChannelStartCallback willStart, void* user)
{
    if (channel < 0) {
        // The channel is chosen here and not left to InternalPlayChannel, because its gain has to
        // be lowered before it starts.
        channel = FirstFreeUnreserved();
        if (channel < 0) {
            return -1;
        }
    } else if (channel >= sChannelCount) {
        SetError("Requested channel (%d) exceeds maximum channel (%d) because only %d channels are allocated",
                 channel, sChannelCount - 1, sChannelCount);
        return -1;
    } else if (sChannels[channel].in_use) {
        SetError("Channel %d is already in use", channel);
        return -1;
    }
    Channel& c = sChannels[channel];
    ALfloat gain = 1.0f, minGain = 0.0f;
    alGetSourcef(c.source, AL_GAIN, &gain);
    alGetSourcef(c.source, AL_MIN_GAIN, &minGain);
    // Set before the play call, or the first moments would be heard at full volume.
    alSourcef(c.source, AL_GAIN, minGain);
    const int32_t result = InternalPlayChannel(channel, data, loops, expireTicks, willStart, user);
    if (result < 0) {
        // A failed start must leave the channel's volume as it was.
        alSourcef(c.source, AL_GAIN, gain);
        return -1;
    }
    c.fade_end_volume = gain;
    c.fade_start_volume = minGain;
    // A duration of 0 goes straight to the target and avoids the division below.
    if (fadeTicks == 0) {
        alSourcef(c.source, AL_GAIN, gain);
    } else {
        c.fade_enabled = 1;
        c.fade_duration = fadeTicks;
        // Uses the start time recorded by the play, so fade and expiry count from the same moment.
        c.fade_start_time = c.start_time;
        c.fade_inv_duration = 1.0f / (ALfloat)fadeTicks;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Loading and freeing

void InternalFreeData(ALmixer_Data* data)
{
    // Releases the data with everything it owns. It needs the lock, a current context and no
    // channel using the data, because OpenAL does not delete a buffer that a source still holds.
    if (data->decoded_all) {
        // The sample is missing when predecoded data was loaded without access to its samples.
        if (data->sample) {
            SoundDecoder_FreeSample(data->sample);
        }
        alDeleteBuffers(1, data->buffers);
    } else {
        if (data->buffer_map) {
            for (uint32_t i = 0; i < data->max_queue_buffers; ++i) {
                free(data->buffer_map[i].data);
            }
            free(data->buffer_map);
        }
        CircularQueueUnsignedInt_FreeQueue(data->circular_buffer_queue);
        SoundDecoder_FreeSample(data->sample);
        alDeleteBuffers((ALsizei)data->max_queue_buffers, data->buffers);
    }
    Diagnose("19");
    free(data->buffers);
    // Takes the data off the list. Code that walks the list must therefore read the next node
    // before it calls this.
    if (LinkedListNode* node = LinkedList_Find(sDataList, data, nullptr)) {
        LinkedList_Remove(sDataList, node);
    }
    free(data);
}

// Creates count OpenAL buffers. After a failure data->buffers is null, which tells the cleanup in
// DoLoad that there are no buffers to delete.
bool GenerateBuffers(ALmixer_Data* data, uint32_t count, const char* message)
{
    data->buffers = (ALuint*)calloc(count, sizeof(ALuint));
    if (!data->buffers) {
        SetError(count == 1 ? "DoLoad: Out of Memory" : "Out of Memory");
        return false;
    }
    alGetError();
    alGenBuffers((ALsizei)count, data->buffers);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        SetError(message, ALErrorString(error));
        free(data->buffers);
        data->buffers = nullptr;
        return false;
    }
    return true;
}

// Uploads the entire decoded sound into the single buffer. On failure it deletes the buffer itself
// and clears the pointer, so the caller does not delete it twice.
bool UploadWhole(ALmixer_Data* data, uint32_t bytes)
{
    alGetError();
    alBufferData(data->buffers[0], OpenALFormat(data->sample), data->sample->buffer, (ALsizei)bytes,
                 (ALsizei)data->sample->desired.rate);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        SetError("alBufferData failed: %s\n", ALErrorString(error));
        alDeleteBuffers(1, data->buffers);
        free(data->buffers);
        data->buffers = nullptr;
        return false;
    }
    return true;
}

void AppendData(ALmixer_Data* data)
{
    // The lock covers just the list. Decoding and uploading happen before it is taken, so a long
    // load does not hold up the bookkeeping.
    Lock();
    LinkedList_PushBack(sDataList, data);
    Unlock();
}

// Builds the data from an opened sample, either whole or as a stream. It takes over the sample: on
// each failure path the sample is freed and null is returned.
ALmixer_Data* DoLoad(Sound_Sample* sample, uint32_t bufferSize, bool decodeAll, uint32_t maxQueueBuffers,
                     uint32_t startupBuffers, uint32_t buffersPerPass, bool accessData)
{
    const ALenum format = OpenALFormat(sample);
    if (format == 0 || format == -1) {
        SetError("DoLoad: Cannot play given audio format (channels=%d, bitrate=%d) on this platform",
                 (int)sample->desired.channels, (int)sample->desired.rate);
        SoundDecoder_FreeSample(sample);
        return nullptr;
    }
    ALmixer_Data* data = (ALmixer_Data*)calloc(1, sizeof(ALmixer_Data));
    if (!data) {
        SetError("DoLoad: Out of memory");
        SoundDecoder_FreeSample(sample);
        return nullptr;
    }
    // The total time counts as unknown until a duration has been computed.
    data->total_time = -1;
    data->sample = sample;
    // Fewer than 2 buffers cannot stream without gaps, so 12 are used then. The two counts below
    // default to 4 and 2 and are held to this maximum: with 3 buffers, the default startup count
    // becomes 3.
    data->max_queue_buffers = maxQueueBuffers >= 2 ? maxQueueBuffers : 12;
    data->num_startup_buffers = std::min(startupBuffers ? startupBuffers : 4u, data->max_queue_buffers);
    data->num_target_buffers_per_pass = std::min(buffersPerPass ? buffersPerPass : 2u, data->max_queue_buffers);

    auto fail = [&]() -> ALmixer_Data* {
        SoundDecoder_FreeSample(sample);
        if (data->buffers) {
            // decoded_all tells how many buffers were generated, so it must be set before a
            // failure can lead here; makePredecoded runs ahead of GenerateBuffers for that reason.
            alDeleteBuffers(data->decoded_all ? 1 : (ALsizei)data->max_queue_buffers, data->buffers);
            free(data->buffers);
        }
        if (data->buffer_map) {
            for (uint32_t i = 0; i < data->max_queue_buffers; ++i) {
                free(data->buffer_map[i].data);
            }
            free(data->buffer_map);
        }
        CircularQueueUnsignedInt_FreeQueue(data->circular_buffer_queue);
        free(data);
        return nullptr;
    };
    auto makePredecoded = [&](uint32_t bytes) {
        data->decoded_all = 1;
        data->total_bytes = data->loaded_bytes = bytes;
        data->total_time = (int32_t)MsOfBytes(bytes, sample);
    };

    if (decodeAll) {
        const int32_t duration = SoundDecoder_GetDuration(sample);
        // With a known duration the decoder gets a buffer for the whole sound in advance. With an
        // unknown one its buffer is left as it is.
        if (duration >= 1) {
            // 500 ms of 16-bit stereo at 44100 Hz: 44100 * 2 * 2 * 500 / 1000 = 88200 bytes.
            const double exact = (double)sample->desired.rate * BytesPerSample(sample) * sample->desired.channels *
                                 duration / 1000.0;
            const uint32_t bytes = (uint32_t)(exact + 0.5);
            const uint32_t frame = FrameBytes(sample);
            // Brings the size up to a whole number of frames. With 10 bytes and a frame of 4 the
            // remainder is 2, so 2 * 3 is added and the size is 16; a size that is already whole
            // stays unchanged.
            const uint32_t size = bytes + (bytes % frame) * (frame - 1);
            if (!SoundDecoder_SetBufferSize(sample, size)) {
                SetError("DoLoad: Sound_SetBufferSize: %s", SoundDecoder_GetError());
                return fail();
            }
        }
        const uint32_t bytes = SoundDecoder_DecodeAll(sample);
        if (sample->flags & SOUND_SAMPLEFLAG_ERROR) {
            SetError("DoLoadL Sound_DecodeAll: %s", SoundDecoder_GetError());
            return fail();
        }
        if (bytes == 0) {
            SetError("File has no data");
            return fail();
        }
        makePredecoded(bytes);
        if (!GenerateBuffers(data, 1, "alGenBuffers failed: %s\n") || !UploadWhole(data, bytes)) {
            return fail();
        }
        // OpenAL has its own copy, so the decoded samples can go. Seeking in the data and
        // reporting its samples are then no longer possible.
        if (!accessData) {
            SoundDecoder_FreeSample(sample);
            data->sample = nullptr;
        }
        AppendData(data);
        return data;
    }

    // A trial decode shows whether the sound fits into one buffer; if it does, it is treated as
    // predecoded even though a stream was asked for.
    uint32_t bytes = SoundDecoder_Decode(sample);
    if (sample->flags & SOUND_SAMPLEFLAG_ERROR) {
        SetError("DoLoad: Sound_Decode: %s", SoundDecoder_GetError());
        return fail();
    }
    if (bytes == 0) {
        SetError("File has no data");
        return fail();
    }
    if (sample->flags & SOUND_SAMPLEFLAG_EAGAIN) {
        bytes = SoundDecoder_Decode(sample);
        if (sample->flags & SOUND_SAMPLEFLAG_ERROR) {
            SetError("DoLoad: Sound_Decode: %s", SoundDecoder_GetError());
            return fail();
        }
    }
    if (sample->flags & SOUND_SAMPLEFLAG_EOF) {
        // The whole sound fitted in one buffer: predecoded, sample kept.
        makePredecoded(bytes);
        if (!GenerateBuffers(data, 1, "_alGenBuffers failed: %s") || !UploadWhole(data, bytes)) {
            return fail();
        }
        AppendData(data);
        return data;
    }
    data->total_time = SoundDecoder_GetDuration(sample);
    if (!GenerateBuffers(data, data->max_queue_buffers, "alGenBuffers failed: %s\n")) {
        return fail();
    }
    // The trial decode used up the beginning, so the stream must return to it before the first
    // play. A source that cannot rewind cannot be streamed.
    if (!SoundDecoder_Rewind(sample)) {
        SetError("Cannot use sample for streamed data because it must be rewindable: %s", SoundDecoder_GetError());
        return fail();
    }
    // For the data callback: the map keeps a copy of what each buffer holds, and the queue
    // remembers the order in which the buffers were queued.
    if (accessData) {
        data->buffer_map = (ALmixer_BufferMapEntry*)calloc(data->max_queue_buffers, sizeof(ALmixer_BufferMapEntry));
        data->circular_buffer_queue = CircularQueueUnsignedInt_CreateQueue(data->max_queue_buffers);
        if (!data->buffer_map || !data->circular_buffer_queue) {
            SetError("Out of Memory");
            return fail();
        }
        for (uint32_t i = 0; i < data->max_queue_buffers; ++i) {
            data->buffer_map[i].bufferID = data->buffers[i];
            data->buffer_map[i].index = i;
            // One copy holds as much as the decoder's buffer, since GetMoreData writes a decoded
            // piece into it.
            data->buffer_map[i].data = (unsigned char*)malloc(bufferSize);
            if (!data->buffer_map[i].data) {
                SetError("################## Buffer allocation failed");
                fprintf(stderr, "################## Buffer allocation failed\n");
                return fail();
            }
        }
        std::sort(data->buffer_map, data->buffer_map + data->max_queue_buffers,
                  [](const ALmixer_BufferMapEntry& a, const ALmixer_BufferMapEntry& b) {
                      return a.bufferID < b.bufferID;
                  });
    }
    AppendData(data);
    return data;
}

ALmixer_Data* LoadFromSample(Sound_Sample* sample, const char* message, uint32_t bufferSize, bool decodeAll,
                             uint32_t maxQueueBuffers, uint32_t startupBuffers, uint32_t buffersPerPass,
                             bool accessData)
{
    // The message must contain one %s for the decoder's error.
    if (!sample) {
        SetError(message, SoundDecoder_GetError());
        return nullptr;
    }
    return DoLoad(sample, bufferSize, decodeAll, maxQueueBuffers, startupBuffers, buffersPerPass, accessData);
}

// Re-uploads predecoded data from byte position p, in whole frames.
bool Reupload(ALmixer_Data* data, double position)
{
    // OpenAL gets a shorter sound that begins at the wanted position, so a later play starts
    // there. The full sample stays in memory, and another call can go back to an earlier place.
    const Sound_Sample* s = data->sample;
    const uint32_t frame = FrameBytes(s);
    uint64_t p = (uint64_t)position;
    // With frames of 4 bytes, position 10 becomes 8.
    p -= p % frame;
    alGetError();
    if (p >= data->total_bytes) {
        // Past the end a short tail of about 8 bytes is uploaded, so the buffer is not empty and a
        // play ends almost at once. Frames of 4 bytes give 8, frames of 6 give 6, and frames of 12
        // give 0, which is replaced by one frame.
        uint32_t n = 8 - 8 % frame;
        if (n == 0) {
            n = frame;
        }
        n = std::min(n, data->total_bytes);
        alBufferData(data->buffers[0], OpenALFormat(s), (const unsigned char*)s->buffer + data->total_bytes - n,
                     (ALsizei)n, (ALsizei)s->desired.rate);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            SetError("Can't seek past end and alBufferData failed: %s\n", ALErrorString(error));
            return false;
        }
        data->loaded_bytes = n;
        return true;
    }
    alBufferData(data->buffers[0], OpenALFormat(s), (const unsigned char*)s->buffer + p,
                 (ALsizei)(data->total_bytes - p), (ALsizei)s->desired.rate);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        SetError("alBufferData failed: %s", ALErrorString(error));
        return false;
    }
    // What the buffer now holds, which is less than total_bytes after a seek.
    data->loaded_bytes = data->total_bytes - (uint32_t)p;
    return true;
}

// Moves the position at which data will play next. For a stream this affects just the decoder;
// buffers already queued are replaced by RequeueStream in the callers that need it.
bool InternalSeekData(ALmixer_Data* data, uint32_t ms)
{
    if (!data) {
        SetError("Cannot Seek because data is NULL");
        return false;
    }
    if (data->decoded_all) {
        // OpenAL does not let a buffer be refilled while a source uses it.
        if (data->in_use > 0) {
            SetError("Cannot seek on predecoded data while instances are playing");
            return false;
        }
        if (!data->sample) {
            SetError("Cannot seek because access_data flag was set false when data was initialized");
            return false;
        }
        const Sound_Sample* s = data->sample;
        // At 44100 Hz in 16-bit stereo, 500 ms is byte 88200. Reupload cuts the value to a whole
        // frame.
        const double position = (double)s->desired.rate / 1000.0 * FrameBytes(s) * ms + 0.5;
        return Reupload(data, position);
    }
    data->eof = 0;
    if (!SoundDecoder_Seek(data->sample, ms)) {
        const char* e = SoundDecoder_GetError();
        SetError("%s", e);
        fprintf(stderr, "Sound seek error: %s\n", e);
        return false;
    }
    return true;
}

bool InternalRewindData(ALmixer_Data* data)
{
    if (!data) {
        SetError("Cannot rewind because data is NULL\n");
        return false;
    }
    data->eof = 0;
    if (data->decoded_all) {
        // Predecoded data that is playing, or that has no samples kept, is left unchanged and the
        // call still succeeds.
        if (data->sample && data->in_use == 0) {
            return Reupload(data, 0);
        }
        return true;
    }
    if (!SoundDecoder_Rewind(data->sample)) {
        SetError("%s", SoundDecoder_GetError());
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Controls on one channel (lock held, channel in range)

int32_t PauseOne(int32_t i, bool all)
{
    // Returns 1 when the channel was paused, 0 when there was nothing to pause, and -1 on an
    // error.
    Channel& c = sChannels[i];
    if (!c.in_use) {
        return 0;
    }
    alGetError();
    const ALint state = SourceState(c.source);
    const ALenum readError = alGetError();
    if (readError != AL_NO_ERROR) {
        fprintf(stderr, all ? "Internal_PauseChannel all channels error: %s\n"
                            : "Internal_PauseChannel specific channel error: %s\n",
                ALErrorString(readError));
    }
    // A channel that is already paused must not pass this point, or its remaining fade and expiry
    // times would be converted twice.
    if (state != AL_PLAYING) {
        return 0;
    }
    int32_t result = 1;
    alSourcePause(c.source);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        if (all) {
            SetError("Internal_PauseChannel: alSourcePause(all): %s", ALErrorString(error));
        } else {
            SetError("Internal_PauseChannel: alSourcePause(%d): %s", i, ALErrorString(error));
        }
        result = -1;
    }
    const uint32_t now = Ticks();
    if (c.expire_ticks != -1) {
        // Stores what is left of the limit. Started at 1000 with 500 ms and paused at 1200, 300
        // remain; a limit already passed becomes 0.
        const int64_t left = (int64_t)c.start_time + c.expire_ticks - now;
        c.expire_ticks = left < 1 ? 0 : (int32_t)left;
    }
    if (c.fade_enabled) {
        // Keeps the elapsed fade time during the pause. A fade begun at 1000 and paused at 1200
        // holds 200.
        c.fade_start_time = now - c.fade_start_time;
    }
    return result;
}

// Undoes PauseOne: it turns the stored durations back into moments on the clock and plays the
// source again. Channels that are not paused give 0.
int32_t ResumeOne(int32_t i, bool all)
{
    Channel& c = sChannels[i];
    if (!c.in_use || SourceState(c.source) != AL_PAUSED) {
        return 0;
    }
    const uint32_t now = Ticks();
    if (c.expire_ticks != -1) {
        // The remaining time counts from now. With 300 ms left and a resume at 5000 the channel
        // expires at 5300.
        c.start_time = now;
    }
    if (c.fade_enabled) {
        // The same subtraction gives a start moment again: 5000 - 200 = 4800, so the fade goes on
        // where it stopped.
        c.fade_start_time = now - c.fade_start_time;
    }
    alGetError();
    alSourcePlay(c.source);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        if (all) {
            SetError("Internal_ResumeChannel: alSourcePlay(all): %s", ALErrorString(error));
        } else {
            SetError("Internal_ResumeChannel: alSourcePlay(%d): %s", i, ALErrorString(error));
        }
        return -1;
    }
    return 1;
}

// Plays then pauses a paused source, plays a playing one again.
bool RestoreState(ALuint source, ALint state, int32_t i, bool all, const char* name)
{
    // Called after a rewind, requeue or seek, with the state read beforehand. Any other state than
    // playing or paused leaves the source alone.
    alGetError();
    if (state == AL_PAUSED) {
        // A source that was rewound or stopped cannot be paused directly; it has to be playing
        // first.
        alSourcePlay(source);
        alSourcePause(source);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            if (all) {
                SetError("%s: alSourcePause(all): %s", name, ALErrorString(error));
            } else {
                SetError("%s: alSourcePause(%d): %s", name, i, ALErrorString(error));
            }
            return false;
        }
    } else if (state == AL_PLAYING) {
        alSourcePlay(source);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            if (all) {
                SetError("%s: alSourcePlay(all): %s", name, ALErrorString(error));
            } else {
                SetError("%s: alSourcePlay(%d): %s", name, i, ALErrorString(error));
            }
            return false;
        }
    }
    return true;
}

// Returns a channel to the beginning without changing whether it plays or is paused. An idle
// channel gives 0.
int32_t RewindOne(int32_t i, bool all)
{
    Channel& c = sChannels[i];
    if (!c.in_use) {
        return 0;
    }
    if (c.data->decoded_all) {
        // Read before the rewind, which puts the source into its initial state.
        const ALint state = SourceState(c.source);
        alGetError();
        alSourceRewind(c.source);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            if (all) {
                SetError("Internal_RewindChannel: alSourceRewind(all): %s", ALErrorString(error));
            } else {
                SetError("Internal_RewindChannel: alSourceRewind(%d): %s", i, ALErrorString(error));
            }
            return -1;
        }
        return RestoreState(c.source, state, i, all, "Internal_RewindChannel") ? 1 : -1;
    }
    // A stream just has its decoder moved: what is already queued is heard first, then the
    // beginning.
    c.data->eof = 0;
    if (!SoundDecoder_Rewind(c.data->sample)) {
        SetError("%s", SoundDecoder_GetError());
        return -1;
    }
    return 1;
}

// Drops what a streamed channel has queued and queues its data again from the
// decoder's position, so a seek is heard at once; a playing or paused channel
// stays so. 1, or -1 on error.
int32_t RequeueStream(int32_t i, bool all)
{
    Channel& c = sChannels[i];
    ALmixer_Data* data = c.data;
    // Remembered before the stop, so that RestoreState can put the channel back as it was.
    const ALint state = SourceState(c.source);
    alSourceStop(c.source);
    Diagnose("57");
    // Buffers still attached to the source cannot be filled again, so the refill depends on this.
    if (!DetachBuffers(c.source)) {
        return -1;
    }
    // The refill starts from the first buffer again, so the counters and the id queue are reset
    // with it. A current_buffer of 0 also makes the new piece be reported.
    data->num_buffers_in_use = 0;
    data->current_buffer = 0;
    if (data->circular_buffer_queue) {
        CircularQueueUnsignedInt_Clear(data->circular_buffer_queue);
    }
    const uint32_t count = std::max(1u, std::min(data->num_startup_buffers, data->max_queue_buffers));
    for (uint32_t k = 0; k < count; ++k) {
        ALuint buffer = data->buffers[k];
        uint32_t bytes = GetMoreData(data, buffer);
        // A seek close to the end may find no more data. A looping channel then goes on from the
        // beginning and uses one of its repeats.
        if (bytes == 0 && c.loops != 0 && SoundDecoder_Rewind(data->sample)) {
            data->eof = 0;
            if (c.loops > 0) {
                --c.loops;
            }
            bytes = GetMoreData(data, buffer);
        }
        if (bytes == 0) {
            break;
        }
        alSourceQueueBuffers(c.source, 1, &buffer);
        if (Diagnose("57a")) {
            break;
        }
        PushQueued(data, buffer, "57b");
        // Kept in step with each queued buffer, so the count is right even if the loop breaks off
        // early.
        data->num_buffers_in_use = k + 1;
    }
    return RestoreState(c.source, state, i, all, "Internal_SeekChannel") ? 1 : -1;
}

// A stream moves its decoder and queues anew; predecoded sound moves the play position of its
// source. Returns 1, 0 for an idle channel, or -1.
int32_t SeekOne(int32_t i, uint32_t ms, bool all)
{
    Channel& c = sChannels[i];
    if (!c.in_use) {
        return 0;
    }
    if (!c.data->decoded_all) {
        return InternalSeekData(c.data, ms) ? RequeueStream(i, all) : -1;
    }
    // Position 0 is a plain rewind, which also restores a playing or paused state.
    if (ms == 0) {
        return RewindOne(i, all);
    }
    const ALint state = SourceState(c.source);
    alGetError();
    // OpenAL wants seconds: 1500 ms becomes 1.5. An offset beyond the sound is refused with an
    // error.
    alSourcef(c.source, AL_SEC_OFFSET, (ALfloat)ms / 1000.0f);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        if (all) {
            SetError("Internal_SeekChannel: alSourcef(all): %s", ALErrorString(error));
        } else {
            SetError("Internal_SeekChannel: alSourcef(%d): %s", i, ALErrorString(error));
        }
        return -1;
    }
    if (state == AL_PAUSED) {
        return RestoreState(c.source, state, i, all, "Internal_SeekChannel") ? 1 : -1;
    }
    return 1;
}

// Fades to the source's minimum gain and ends the channel with it. ticks must not be 0 because of
// the division below; FadeOutSelected turns that case into a halt.
int32_t FadeOutOne(int32_t i, uint32_t ticks)
{
    Channel& c = sChannels[i];
    if (!c.in_use) {
        return 0;
    }
    ALfloat gain = 1.0f, minGain = 0.0f;
    alGetSourcef(c.source, AL_GAIN, &gain);
    alGetSourcef(c.source, AL_MIN_GAIN, &minGain);
    const uint32_t now = Ticks();
    c.fade_start_volume = gain;
    c.fade_end_volume = minGain;
    // The expiry equals the fade time, so the pass that finds the fade over halts the channel. It
    // replaces an earlier limit.
    c.expire_ticks = (int32_t)ticks;
    c.start_time = now;
    c.fade_duration = ticks;
    c.fade_start_time = now;
    c.fade_enabled = 1;
    c.fade_inv_duration = 1.0f / (ALfloat)ticks;
    return 1;
}

// Fades from the present gain to a target and leaves the channel playing afterwards. A fade
// already under way is replaced and goes on from the gain it had reached.
int32_t FadeOne(int32_t i, uint32_t ticks, ALfloat volume)
{
    Channel& c = sChannels[i];
    if (!c.in_use) {
        return 0;
    }
    ALfloat target = volume;
    // The target is held within the channel's limits: with a maximum of 0.6, a request for 0.9
    // fades to 0.6.
    if (target < c.min_volume) {
        target = c.min_volume;
    } else if (target > c.max_volume) {
        target = c.max_volume;
    }
    // An immediate change, which also avoids dividing by 0.
    if (ticks == 0) {
        alSourcef(c.source, AL_GAIN, target);
        return 1;
    }
    ALfloat gain = 1.0f;
    alGetSourcef(c.source, AL_GAIN, &gain);
    c.fade_start_volume = gain;
    c.fade_end_volume = target;
    c.fade_duration = ticks;
    c.fade_start_time = Ticks();
    c.fade_enabled = 1;
    c.fade_inv_duration = 1.0f / (ALfloat)ticks;
    return 1;
}

// The limit counts from this call and not from the start of the sound. With -1 the channel has no
// limit any more.
int32_t ExpireOne(int32_t i, int32_t ticks)
{
    Channel& c = sChannels[i];
    if (!c.in_use) {
        return 0;
    }
    c.expire_ticks = ticks;
    c.start_time = Ticks();
    return 1;
}

// Gains are held to the range 0 to 1.
ALfloat Clamp01(ALfloat v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// The two limits must not cross. With a minimum of 0.5, a new maximum of 0.3 pulls the minimum
// down to 0.3 too.
bool SetMaxOne(int32_t i, ALfloat volume, bool all)
{
    Channel& c = sChannels[i];
    c.max_volume = Clamp01(volume);
    alGetError();
    alSourcef(c.source, AL_MAX_GAIN, c.max_volume);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        if (all) {
            SetError("Internal_SetMaxVolumeChannel: alSourcef(all, max): %s", ALErrorString(error));
        } else {
            SetError("Internal_SetMaxVolumeChannel: alSourcef(%d, max): %s", i, ALErrorString(error));
        }
        return false;
    }
    if (c.min_volume > c.max_volume) {
        c.min_volume = c.max_volume;
        alSourcef(c.source, AL_MIN_GAIN, c.min_volume);
        error = alGetError();
        if (error != AL_NO_ERROR) {
            if (all) {
                SetError("Internal_SetMaxVolumeChannel: alSourcef(all, min): %s", ALErrorString(error));
            } else {
                SetError("Internal_SetMaxVolumeChannel: alSourcef(%d, min): %s", i, ALErrorString(error));
            }
            return false;
        }
    }
    return true;
}

// Mirror of SetMaxOne: with a maximum of 0.3, a new minimum of 0.5 raises the maximum to 0.5.
bool SetMinOne(int32_t i, ALfloat volume, bool all)
{
    Channel& c = sChannels[i];
    c.min_volume = Clamp01(volume);
    alGetError();
    alSourcef(c.source, AL_MIN_GAIN, c.min_volume);
    ALenum error = alGetError();
    if (error == AL_NO_ERROR && c.max_volume < c.min_volume) {
        c.max_volume = c.min_volume;
        alSourcef(c.source, AL_MAX_GAIN, c.max_volume);
        error = alGetError();
    }
    if (error != AL_NO_ERROR) {
        if (all) {
            SetError("Internal_SetMinVolumeChannel: alSourcef(all): %s", ALErrorString(error));
        } else {
            SetError("Internal_SetMinVolumeChannel: alSourcef(%d): %s", i, ALErrorString(error));
        }
        return false;
    }
    return true;
}

// Runs op on one channel or (for -1) on every channel, counting; -1 when any failed.
template <typename Op>
int32_t ForChannels(int32_t channel, Op op)
{
    // The second argument tells op whether it runs for one channel or for all, which selects the
    // wording of its error message.
    if (channel >= 0) {
        return op(channel, false);
    }
    int32_t count = 0;
    bool failed = false;
    for (int32_t i = 0; i < sChannelCount; ++i) {
        const int32_t r = op(i, true);
        // An error does not stop the loop, so the remaining channels are still handled. Idle ones
        // return 0 and do not add to the count.
        if (r < 0) {
            failed = true;
        } else {
            count += r;
        }
    }
    return failed ? -1 : count;
}

// Checks the upper bound and sets the error. Negative numbers pass, since they mean all channels
// or any free one.
bool ChannelTooLarge(int32_t channel)
{
    if (channel >= sChannelCount) {
        SetError("Requested channel (%d) exceeds maximum channel (%d) because only %d channels are allocated",
                 channel, sChannelCount - 1, sChannelCount);
        return true;
    }
    return false;
}

// Maps a source to its channel for the source forms; false with the operation's message.
bool SourceToChannel(ALuint source, const char* message, int32_t& channel)
{
    // Source 0 becomes channel -1, which the controls take as all channels and the play functions
    // as any free one.
    if (source == 0) {
        channel = -1;
        return true;
    }
    channel = LookupChannel(source);
    if (channel < 0) {
        // The lookup error is copied first, because SetError replaces the text that is being
        // formatted into the new message.
        ErrorCopy e;
        SetError(message, e.text);
        return false;
    }
    return true;
}

} // namespace

ALenum ALmixer_GetFormat(const Sound_Sample* sample)
{
    return OpenALFormat(sample);
}

// ---------------------------------------------------------------------------
// Public interface

void ALmixer_SetClock(ALmixer_Clock clock)
{
    // Null brings back the monotonic clock. Set the clock before initialisation: ticks are the
    // difference to a start time read from the clock in force then.
    sClock.store(clock ? clock : &MonotonicSeconds);
}

// Choose the output before initialisation, because the device is opened according to it. The rate
// matters for loopback only; 0 leaves the choice to OpenContext.
void ALmixer_SetOutput(ALmixer_Output output, uint32_t rate)
{
    sOutput.store(output);
    sLoopbackRate.store(rate);
}

ALmixer_Output ALmixer_GetOutput()
{
    return sOutput.load();
}

void ALmixer_SetRenderHook(ALmixer_RenderHook hook, void* user)
{
    // Waits for a render in progress, so once this returns the old hook is no longer called.
    std::lock_guard<std::mutex> guard(sRenderMutex);
    sRenderHook = hook;
    sRenderHookUser = user;
}

bool ALmixer_RenderLoopback(float* out, uint32_t frames)
{
    // Holds the render mutex throughout, which keeps CloseContext from closing the device in the
    // middle of a render. out must have room for two floats per frame.
    std::lock_guard<std::mutex> guard(sRenderMutex);
    if (!sLoopbackDevice) {
        return false;
    }
    const bool lockstep = sOutput == ALmixer_OutputLockstep;
    // In lockstep the bookkeeping runs every 10 ms of what is rendered, as
    // its thread would in real time.
    const uint32_t chunk = lockstep ? std::max(1u, sFrequency / 100) : frames;
    while (frames > 0) {
        const uint32_t n = std::min(frames, chunk);
        if (lockstep && sMutex) {
            Lock();
            // Repeats while passes queue buffers or meet errors, as the thread does by not
            // sleeping, but at most 16 times so that a lasting error cannot hold up the render.
            for (int pass = 0; pass < 16; ++pass) {
                int work = 0;
                int errors = 0;
                if (!BookkeepingPass(work, errors) || (work == 0 && errors == 0)) {
                    break;
                }
            }
            Unlock();
            sPasses.fetch_add(1);
        }
        // Runs before each step, outside the mixer lock but with the render mutex held, so the
        // hook must not call ALmixer_SetRenderHook.
        if (sRenderHook) {
            sRenderHook(sRenderHookUser);
        }
        alcRenderSamplesSOFT(sLoopbackDevice, out, (ALCsizei)n);
        // Advances the lockstep clock, so the passes of the next step see the time of the audio
        // rendered so far.
        sRenderedFrames.fetch_add(n);
        // Two floats per frame, because the loopback device is opened for stereo.
        out += 2 * n;
        frames -= n;
    }
    return true;
}

uint32_t ALmixer_GetTicks()
{
    return Ticks();
}

uint32_t ALmixer_GetBookkeepingPasses()
{
    return sPasses.load();
}

// Does not take the mixer lock, so helpers that already hold it can call this. The result is a
// string in every case, possibly empty.
const char* ALmixer_GetError()
{
    if (!sErrorPool) {
        return "Error: You should not call ALmixer_GetError while ALmixer is not initialized";
    }
    const char* text = TError_GetLastErrorStr(sErrorPool);
    return text ? text : "";
}

void ALmixer_SetError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    SetErrorV(format, args);
    va_end(args);
}

void ALmixer_GetLinkedVersion(ALmixer_Version* version)
{
    if (version) {
        version->major = 0;
        version->minor = 2;
        version->patch = 0;
    }
}

bool ALmixer_IsInitialized()
{
    return sInitialized.load();
}

uint32_t ALmixer_GetFrequency()
{
    return sFrequency;
}

namespace {

// Kept for CloseContext, which can otherwise reach the device only through a current context.
ALCdevice* sOpenedDevice = nullptr;

// Starts the decoders, opens the device and makes a new context current. On failure it undoes what
// it opened in OpenAL and returns false with the error set.
bool OpenContext(uint32_t frequency, int32_t refresh, const char* decoderMessage)
{
    // Pairs of name and value, closed by a 0. Eight entries hold the two optional pairs as well as
    // the seven entries of the loopback list.
    ALCint attributes[8];
    int n = 0;
    if (frequency != 0) {
        attributes[n++] = ALC_FREQUENCY;
        attributes[n++] = (ALCint)frequency;
    }
    if (refresh != 0) {
        attributes[n++] = ALC_REFRESH;
        attributes[n++] = refresh;
    }
    attributes[n] = 0;

    if (!SoundDecoder_Init()) {
        // decoderMessage must contain one %s. It differs between callers so that the message names
        // the function that was called.
        if (!sDecoderFailureReported) {
            sDecoderFailureReported = true;
            SetError(decoderMessage, SoundDecoder_GetError());
            SoundDecoder_Version v;
            SoundDecoder_GetLinkedVersion(&v);
            fprintf(stderr, "ALmixer_Init: built with SDL_sound: %d.%d.%d\n", 0, 0, 1);
            fprintf(stderr, "ALmixer_Init:   linked DLL version: %d.%d.%d\n", v.major, v.minor, v.patch);
        }
        return false;
    }
    const bool loopback = sOutput.load() != ALmixer_OutputDevice;
    if (loopback) {
        // The loopback device renders stereo floats at a rate it must be told.
        const uint32_t forced = sLoopbackRate.load();
        // The order of choice is the rate given to ALmixer_SetOutput, then the rate asked for at
        // initialisation, then 44100.
        const ALCint rate = (ALCint)(forced ? forced : frequency ? frequency : 44100);
        const ALCint loopbackAttributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                             ALC_FLOAT_SOFT, ALC_FREQUENCY, rate, 0};
        // Replaces the list built above, because a loopback context must be told its channel
        // layout, sample type and rate.
        std::copy(loopbackAttributes, loopbackAttributes + 7, attributes);
    }
    ALCdevice* device = loopback ? alcLoopbackOpenDeviceSOFT(nullptr) : alcOpenDevice(nullptr);
    if (!device) {
        SetError("Cannot open sound device for OpenAL");
        return false;
    }
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context) {
        SetError("Cannot create a context OpenAL");
        alcCloseDevice(device);
        return false;
    }
    // Clears the device's error, so that the test below concerns making the context current.
    alcGetError(device);
    alcMakeContextCurrent(context);
    if (alcGetError(device) != ALC_NO_ERROR) {
        SetError("Could not MakeContextCurrent");
        alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    // The output rate the device runs at (the rate asked for goes in ALC_FREQUENCY).
    ALCint rate = 0;
    alcGetIntegerv(device, ALC_FREQUENCY, 1, &rate);
    // The rate the device reports, which may differ from the one asked for. Lockstep time is
    // computed with it.
    sFrequency = rate > 0 ? (uint32_t)rate : 0;
    sOpenedDevice = device;
    if (loopback) {
        // From here on ALmixer_RenderLoopback accepts calls. The frame count is reset first, so
        // the lockstep clock starts at 0.
        std::lock_guard<std::mutex> guard(sRenderMutex);
        sRenderedFrames.store(0);
        sLoopbackDevice = device;
    }
    return true;
}

void CloseContext()
{
    ALCcontext* context = alcGetCurrentContext();
    ALCdevice* device = context ? alcGetContextsDevice(context) : sOpenedDevice;
    // Waits for a render in progress and then clears the loopback pointer, so later renders return
    // false and do not use a closed device.
    std::lock_guard<std::mutex> guard(sRenderMutex);
    sLoopbackDevice = nullptr;
    // A context should not be current when it is destroyed, and its device can be closed only
    // after the context is gone.
    alcMakeContextCurrent(nullptr);
    if (context) {
        alcDestroyContext(context);
    }
    if (device) {
        alcCloseDevice(device);
    }
    sOpenedDevice = nullptr;
}

// Frees the memory of the tables and the list. OpenAL sources and sound data are not deleted here.
void ReleaseTables()
{
    free(sChannels);
    sChannels = nullptr;
    free(sSourceMap);
    sSourceMap = nullptr;
    LinkedList_Free(sDataList);
    sDataList = nullptr;
}

// Steps 9 to 14 of initialisation on the current context.
bool InitMixerTables(int32_t channels)
{
    // Builds the channels, the source map and the data list, then starts the bookkeeping. A count
    // of 0 means 16. On failure the tables are released and the caller resets the flags and the
    // context.
    sChannelCount = channels ? channels : 16;
    sReservedCount = 0;
    sChannelsInUse = 0;
    // The callbacks are cleared here, so they have to be set after initialisation.
    sFinishedCallback = nullptr;
    sFinishedUser = nullptr;
    sDataCallback = nullptr;
    sDataUser = nullptr;

    sDataList = LinkedList_Create();
    if (!sDataList) {
        SetError("Couldn't create linked list");
        return false;
    }
    sChannels = (Channel*)calloc((size_t)sChannelCount, sizeof(Channel));
    if (!sChannels) {
        SetError("Out of Memory for Channel List");
        ReleaseTables();
        return false;
    }
    sSourceMap = (SourceMapEntry*)calloc((size_t)sChannelCount, sizeof(SourceMapEntry));
    if (!sSourceMap) {
        SetError("Out of Memory for Source Map List");
        ReleaseTables();
        return false;
    }
    ALuint* sources = (ALuint*)calloc((size_t)sChannelCount, sizeof(ALuint));
    if (!sources) {
        SetError("Out of Memory for sources");
        ReleaseTables();
        return false;
    }
    alGetError();
    // The sources are generated in one call, so a device that cannot supply the full number makes
    // the initialisation fail and not end up with fewer channels.
    alGenSources(sChannelCount, sources);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        SetError("Couldn't generate sources: %s\n", ALErrorString(error));
        free(sources);
        ReleaseTables();
        return false;
    }
    for (int32_t i = 0; i < sChannelCount; ++i) {
        // Source 0 has a meaning of its own in this interface: all channels, or any free one.
        if (sources[i] == 0) {
            fprintf(stderr, "SDL_ALmixer serious problem. This OpenAL implementation allowed 0 to be a valid source "
                            "id which is in conflict with assumptions made in this library.\n");
        }
        ResetChannel(sChannels[i]);
        sChannels[i].source = sources[i];
        sSourceMap[i].source = sources[i];
        sSourceMap[i].channel = i;
        // Here it serves to send the default volume limits to the new source; there is no data to
        // release yet.
        CleanChannel(i);
    }
    SortSourceMapBySource();
    // The mutex must exist before the thread starts, since the thread locks it first thing.
    sMutex = SimpleMutex_CreateMutex();
    if (!sMutex || !StartThread()) {
        alDeleteSources(sChannelCount, sources);
        free(sources);
        SimpleMutex_DestroyMutex(sMutex);
        sMutex = nullptr;
        sRunning.store(false);
        ReleaseTables();
        return false;
    }
    free(sources);
    return true;
}

} // namespace

bool ALmixer_Init(uint32_t frequency, int32_t channels, int32_t refresh)
{
    if (sInitialized.load()) {
        return false;
    }
    // Read before the tables are built and the thread starts, because ticks are counted from it.
    sStartTime = sClock.load()();
    // The pool comes first so that the steps below can report errors. It is kept when they fail,
    // so the caller can read the reason.
    if (!sErrorPool) {
        sErrorPool = TError_CreateErrorPool();
        if (!sErrorPool) {
            return false;
        }
    }
    if (!OpenContext(frequency, refresh, "ALmixer_Init: %s")) {
        return false;
    }
    // Set ahead of the tables, and taken back below if they cannot be built.
    sInitialized.store(true);
    if (!InitMixerTables(channels)) {
        CloseContext();
        sInitialized.store(false);
        sChannelCount = 0;
        return false;
    }
    return true;
}

// First half of ALmixer_Init, for callers that open the context separately. sInitialized stays
// false, so playing is refused until ALmixer_InitMixer has run.
bool ALmixer_InitContext(uint32_t frequency, int32_t refresh)
{
    if (sInitialized.load()) {
        return false;
    }
    if (!sErrorPool) {
        sErrorPool = TError_CreateErrorPool();
    }
    return OpenContext(frequency, refresh, "ALmixer_InitContext: %s");
}

// Second half of ALmixer_Init. It needs the current context that ALmixer_InitContext leaves
// behind, and it does not close that context when it fails.
bool ALmixer_InitMixer(int32_t channels)
{
    sInitialized.store(true);
    sStartTime = sClock.load()();
    if (!sErrorPool) {
        sErrorPool = TError_CreateErrorPool();
    }
    if (!InitMixerTables(channels)) {
        sInitialized.store(false);
        sChannelCount = 0;
        return false;
    }
    return true;
}

void ALmixer_Quit()
{
    if (!sInitialized.load()) {
        return;
    }
    Lock();
    // An interruption may have detached the context. Halting channels and deleting sources and
    // buffers need it, so it is made current again first.
    if (!alcGetCurrentContext()) {
        if (sSavedContext) {
            alcMakeContextCurrent(sSavedContext);
            alcProcessContext(sSavedContext);
            sSavedContext = nullptr;
        } else {
            fprintf(stderr, "ALmixer_Quit: Assertion Error. Expecting to find an OpenAL context, but could not "
                            "find one.\n");
            Unlock();
            return;
        }
    }
    // Each channel still in use is reported to the finished callback with finished set to false.
    InternalHaltChannel(-1);
    // Cleared while the lock is held, so later calls are refused and a pass that was waiting for
    // the lock returns at once.
    sInitialized.store(false);
    sRunning.store(false);
    Unlock();
    // Has to come after the unlock, because the thread may need the lock once more before it sees
    // the flag, and before the mutex is destroyed.
    StopThread();
    SimpleMutex_DestroyMutex(sMutex);
    sMutex = nullptr;
    sInInterruption.store(false);

    // Sources go before the data, since OpenAL refuses to delete a buffer that is attached to a
    // source.
    for (int32_t i = 0; i < sChannelCount; ++i) {
        if (alIsSource(sChannels[i].source)) {
            alDeleteSources(1, &sChannels[i].source);
        }
    }
    free(sChannels);
    sChannels = nullptr;
    free(sSourceMap);
    sSourceMap = nullptr;
    sChannelCount = 0;
    // InternalFreeData takes the data off the list, so the front moves on until the list is empty.
    // Pointers to data that the caller still holds are invalid after this.
    while (LinkedList_Size(sDataList) > 0) {
        InternalFreeData((ALmixer_Data*)LinkedList_Front(sDataList));
    }
    LinkedList_Free(sDataList);
    sDataList = nullptr;
    CloseContext();
    SoundDecoder_Quit();
    // Last, because the steps before may still record an error.
    TError_FreeErrorPool(sErrorPool);
    sErrorPool = nullptr;
}

// Changes the number of channels and returns the new one. A negative count just asks for the
// present number, and 0 means 16.
int32_t ALmixer_AllocateChannels(int32_t count)
{
    if (Refused()) {
        return -1;
    }
    Lock();
    if (count < 0) {
        const int32_t n = sChannelCount;
        Unlock();
        return n;
    }
    const int32_t target = count ? count : 16;
    if (target > sChannelCount) {
        Channel* channels = (Channel*)realloc(sChannels, sizeof(Channel) * (size_t)target);
        SourceMapEntry* map = (SourceMapEntry*)realloc(sSourceMap, sizeof(SourceMapEntry) * (size_t)target);
        // Each result is stored on its own: if one realloc succeeds and the other fails, the old
        // block of the first is already gone.
        if (channels) {
            sChannels = channels;
        }
        if (map) {
            sSourceMap = map;
        }
        if (!channels || !map) {
            SetError("Out of Memory for Channel List");
            Unlock();
            return -1;
        }
        for (int32_t i = sChannelCount; i < target; ++i) {
            ResetChannel(sChannels[i]);
            alGetError();
            alGenSources(1, &sChannels[i].source);
            Diagnose("12");
            sSourceMap[i].source = sChannels[i].source;
            sSourceMap[i].channel = i;
            // Sends the default volume limits to the new source, as at initialisation.
            CleanChannel(i);
        }
        // Raised after the new entries are complete, because searches and loops go up to this
        // count.
        sChannelCount = target;
        SortSourceMapBySource();
    } else if (target < sChannelCount) {
        for (int32_t i = target; i < sChannelCount; ++i) {
            // A channel that is cut off is halted first, so that its data loses its user and the
            // callback hears of it.
            if (sChannels[i].in_use) {
                HaltOne(i);
            }
            alDeleteSources(1, &sChannels[i].source);
        }
        // Sorted by channel, the entries to be dropped stand at the end: going from 16 to 8,
        // channels 8 to 15 are cut off by the smaller count. The rest is then sorted by source for
        // the lookup.
        std::sort(sSourceMap, sSourceMap + sChannelCount,
                  [](const SourceMapEntry& a, const SourceMapEntry& b) { return a.channel < b.channel; });
        sChannelCount = target;
        SortSourceMapBySource();
    }
    Unlock();
    return target;
}

// Keeps channels 0 to count - 1 out of the automatic choice. A negative count changes nothing and
// returns the present value.
int32_t ALmixer_ReserveChannels(int32_t count)
{
    if (Refused()) {
        return -1;
    }
    Lock();
    if (count >= 0) {
        sReservedCount = count;
    }
    const int32_t n = sReservedCount;
    Unlock();
    return n;
}

// For a negative channel it returns the source of the first free one without claiming it, so
// another play may take that channel. The result is 0 when there is none.
ALuint ALmixer_GetSource(int32_t channel)
{
    if (Refused()) {
        return 0;
    }
    Lock();
    ALuint source = 0;
    if (channel >= sChannelCount) {
        SetError("Requested channel (%d) exceeds maximum channel (%d) because only %d channels are allocated",
                 channel, sChannelCount - 1, sChannelCount);
    } else if (channel >= 0) {
        source = sChannels[channel].source;
    } else {
        const int32_t free = FirstFreeUnreserved();
        source = free >= 0 ? sChannels[free].source : 0;
    }
    Unlock();
    return source;
}

// For source 0 the answer is a free unreserved channel, or -1.
int32_t ALmixer_GetChannel(ALuint source)
{
    return Locked<int32_t>(-1, [&] { return LookupChannel(source); });
}

int32_t ALmixer_FindFreeChannel(int32_t start)
{
    if (Refused()) {
        return -1;
    }
    Lock();
    int32_t found = -1;
    if (start < sChannelCount) {
        // Starts at the larger of start and the reserved count: with 4 reserved, a search from 0
        // begins at channel 4.
        for (int32_t i = std::max(start, sReservedCount); i < sChannelCount; ++i) {
            if (i >= 0 && !sChannels[i].in_use) {
                found = i;
                break;
            }
        }
    }
    Unlock();
    return found;
}

// Callback and user pointer change together under the lock, so a pass does not see a new one
// paired with an old one. The mixer has to be initialised, as the mutex does not exist before.
void ALmixer_SetPlaybackFinishedCallback(ALmixer_PlaybackFinishedCallback callback, void* user)
{
    Lock();
    sFinishedCallback = callback;
    sFinishedUser = user;
    Unlock();
}

void ALmixer_SetPlaybackDataCallback(ALmixer_PlaybackDataCallback callback, void* user)
{
    Lock();
    sDataCallback = callback;
    sDataUser = user;
    Unlock();
}

// The general form of the play functions; the shorter ones below pass no start callback and no
// time limit (-1).
int32_t ALmixer_PlayChannelTimedNotify(int32_t channel, ALmixer_Data* data, int32_t loops, int32_t ticks,
                                       ALmixer_ChannelStartCallback willStart, void* user)
{
    return Locked<int32_t>(-1,
                           [&] { return InternalPlayChannel(channel, data, loops, ticks, willStart, user); });
}

int32_t ALmixer_PlayChannelTimed(int32_t channel, ALmixer_Data* data, int32_t loops, int32_t ticks)
{
    return ALmixer_PlayChannelTimedNotify(channel, data, loops, ticks, nullptr, nullptr);
}

int32_t ALmixer_PlayChannel(int32_t channel, ALmixer_Data* data, int32_t loops)
{
    return ALmixer_PlayChannelTimed(channel, data, loops, -1);
}

// Plays on the channel of a source, or on any free one for source 0, and returns the source that
// is used, or 0 on failure.
ALuint ALmixer_PlaySourceTimed(ALuint source, ALmixer_Data* data, int32_t loops, int32_t ticks)
{
    if (Refused()) {
        return 0;
    }
    Lock();
    ALuint result = 0;
    int32_t channel = -1;
    if (SourceToChannel(source, "Cannot Play source: %s", channel)) {
        const int32_t played = InternalPlayChannel(channel, data, loops, ticks, nullptr, nullptr);
        result = played >= 0 ? sChannels[played].source : 0;
    }
    Unlock();
    return result;
}

int32_t ALmixer_HaltChannel(int32_t channel)
{
    return Locked<int32_t>(-1, [&] { return InternalHaltChannel(channel); });
}

// Source 0 halts the channels in use. A source that belongs to no channel gives -1.
int32_t ALmixer_HaltSource(ALuint source)
{
    if (Refused()) {
        return -1;
    }
    Lock();
    int32_t channel = -1;
    const int32_t result = SourceToChannel(source, "Cannot halt source: %s", channel) ? InternalHaltChannel(channel)
                                                                                      : -1;
    Unlock();
    return result;
}

void ALmixer_OutputDecoders()
{
    SoundDecoder_Version v;
    SoundDecoder_GetLinkedVersion(&v);
    printf("SDL_sound Information:\n");
    printf("\tCompiled with SDL_sound version: %d.%d.%d\n", 0, 0, 1);
    printf("\tRunning (linked) with SDL_sound version: %d.%d.%d\n", v.major, v.minor, v.patch);
    printf("Supported sound formats:\n");
    const SoundDecoder_DecoderInfo** list = SoundDecoder_AvailableDecoders();
    if (!list) {
        printf(" * Apparently, NONE!\n");
    } else {
        // Both the decoder list and each list of extensions end with a null pointer.
        for (; *list; ++list) {
            printf(" * %s\n", (*list)->description);
            for (const char** e = (*list)->extensions; *e; ++e) {
                printf("   File extension \"%s\"\n", *e);
            }
            printf("   Written by %s.\n   %s\n\n", (*list)->author, (*list)->url);
        }
    }
    printf("\n");
}

// The strings come from the current context, so the mixer has to be open for them to say anything.
void ALmixer_OutputOpenALInfo()
{
    ALmixer_Version v;
    ALmixer_GetLinkedVersion(&v);
    printf("OpenAL Information:\n");
    printf("\tAL_VENDOR: %s\n", alGetString(AL_VENDOR));
    printf("\tAL_VERSION: %s\n", alGetString(AL_VERSION));
    printf("\tAL_RENDERER: %s\n", alGetString(AL_RENDERER));
    printf("\tAL_EXTENSIONS: %s\n", alGetString(AL_EXTENSIONS));
    printf("\nSDL_ALmixer Information:\n");
    printf("\tCompiled with SDL_ALmixer version: %d.%d.%d\n", 0, 2, 0);
    printf("\tRunning (linked) with SDL_ALmixer version: %d.%d.%d\n", v.major, v.minor, v.patch);
    printf("\tCompile flags: ");
    printf("ENABLE_ALMIXER_THREADS ");
    printf("\n");
}

// ---------------------------------------------------------------------------
// Interruptions

void ALmixer_BeginInterruption()
{
    if (sInInterruption.load() || !sInitialized.load()) {
        return;
    }
    // The thread ends before the context is detached, so no pass is in the middle of OpenAL calls
    // at that moment.
    StopThread();
    sSavedContext = alcGetCurrentContext();
    if (sSavedContext) {
        alcSuspendContext(sSavedContext);
        alcMakeContextCurrent(nullptr);
    }
    // Set last. From here on most calls are refused and disposals are noted instead of carried
    // out.
    sInInterruption.store(true);
}

void ALmixer_EndInterruption()
{
    if (!sInInterruption.load() || !sInitialized.load()) {
        return;
    }
    // The context has to be current again before the loop below deletes buffers.
    if (sSavedContext) {
        alcMakeContextCurrent(sSavedContext);
        alcProcessContext(sSavedContext);
        sSavedContext = nullptr;
    }
    // Data disposed of during the interruption whose channels are idle goes now.
    Lock();
    for (LinkedListNode* node = sDataList ? sDataList->headPtr : nullptr; node;) {
        // Read before InternalFreeData, which removes the node from the list.
        LinkedListNode* next = node->nextNode;
        ALmixer_Data* data = (ALmixer_Data*)node->dataPtr;
        if (data->free_pending && data->in_use == 0) {
            InternalFreeData(data);
        }
        node = next;
    }
    Unlock();
    // A pass that starts before the flag is cleared below returns at once, so the thread does no
    // work too early. In lockstep StartThread succeeds without a thread.
    if (!sRunning.load() && !StartThread()) {
        fprintf(stderr, "Critical Error: Could not create bookkeeping thread in EndInterruption\n");
    }
    sInInterruption.store(false);
}

bool ALmixer_IsInInterruption()
{
    return sInitialized.load() && sInInterruption.load();
}

void ALmixer_StopBookkeepingThread()
{
    if (sRunning.load()) {
        StopThread();
    }
}

void ALmixer_StartBookkeepingThread()
{
    if (!sRunning.load() && !StartThread()) {
        fprintf(stderr, "Critical Error: Could not create bookkeeping thread in EndInterruption\n");
    }
}

// Also true in lockstep mode, where no thread is started.
bool ALmixer_IsBookkeepingThreadStopped()
{
    return !sRunning.load();
}

// ---------------------------------------------------------------------------
// Channel controls

namespace {

// The common frame of a control: refusal, lock, range check of the channel.
template <typename R, typename Body>
R Control(int32_t channel, R refused, const char* tooLarge, Body body)
{
    // Negative channels pass the range check and reach body, which applies them to all channels.
    // body runs with the lock held.
    if (Refused()) {
        return refused;
    }
    Lock();
    R result;
    if (channel >= sChannelCount) {
        if (tooLarge) {
            // The message takes the channel and the channel count, in this order. Null selects the
            // common message of ChannelTooLarge.
            SetError(tooLarge, channel, sChannelCount);
        } else {
            ChannelTooLarge(channel);
        }
        // Out of range gives false for bool results and -1 for numbers, whatever the value for a
        // refused call is.
        result = std::is_same<R, bool>::value ? R(0) : R(-1);
    } else {
        result = body();
    }
    Unlock();
    return result;
}

template <typename R, typename Body>
R SourceControl(ALuint source, R refused, R unknown, const char* message, Body body)
{
    // Like Control, but it finds the channel from the source. A refused call and an unknown source
    // can give different values, because the public functions do not agree on them.
    if (Refused()) {
        return refused;
    }
    Lock();
    int32_t channel = -1;
    const R result = SourceToChannel(source, message, channel) ? body(channel) : unknown;
    Unlock();
    return result;
}

} // namespace

// Returns how many channels were paused, so 0 means that none was playing. A negative channel
// stands for all.
int32_t ALmixer_PauseChannel(int32_t channel)
{
    return Control<int32_t>(channel, -1, "Cannot pause channel %d because it exceeds maximum number of channels (%d)\n",
                            [&] { return ForChannels(channel, PauseOne); });
}

int32_t ALmixer_PauseSource(ALuint source)
{
    return SourceControl<int32_t>(source, -1, -1, "Cannot pause source: %s",
                                  [](int32_t c) { return ForChannels(c, PauseOne); });
}

int32_t ALmixer_ResumeChannel(int32_t channel)
{
    return Control<int32_t>(channel, -1,
                            "Cannot resume channel %d because it exceeds maximum number of channels (%d)\n",
                            [&] { return ForChannels(channel, ResumeOne); });
}

int32_t ALmixer_ResumeSource(ALuint source)
{
    return SourceControl<int32_t>(source, -1, -1, "Cannot resume source: %s",
                                  [](int32_t c) { return ForChannels(c, ResumeOne); });
}

namespace {

// For a negative channel the count covers the channels in use, including those whose rewind
// failed; in that case the result is -1.
int32_t RewindSelected(int32_t channel)
{
    if (channel >= 0) {
        return RewindOne(channel, false);
    }
    int32_t count = 0;
    bool failed = false;
    for (int32_t i = 0; i < sChannelCount; ++i) {
        if (sChannels[i].in_use) {
            if (RewindOne(i, true) < 0) {
                failed = true;
            }
            ++count;
        }
    }
    return failed ? -1 : count;
}

// Works as RewindSelected does, with a position in milliseconds that is applied to each channel in
// use.
int32_t SeekSelected(int32_t channel, uint32_t ms)
{
    if (channel >= 0) {
        return SeekOne(channel, ms, false);
    }
    int32_t count = 0;
    bool failed = false;
    for (int32_t i = 0; i < sChannelCount; ++i) {
        if (sChannels[i].in_use) {
            if (SeekOne(i, ms, true) < 0) {
                failed = true;
            }
            ++count;
        }
    }
    return failed ? -1 : count;
}

} // namespace

int32_t ALmixer_RewindChannel(int32_t channel)
{
    return Control<int32_t>(channel, -1,
                            "Cannot rewind channel %d because it exceeds maximum number of channels (%d)\n",
                            [&] { return RewindSelected(channel); });
}

// An unknown source gives 0 here, and a mixer that is not ready gives -1.
int32_t ALmixer_RewindSource(ALuint source)
{
    return SourceControl<int32_t>(source, -1, 0, "Cannot rewind source: %s",
                                  [](int32_t c) { return RewindSelected(c); });
}

int32_t ALmixer_SeekChannel(int32_t channel, uint32_t ms)
{
    return Control<int32_t>(channel, -1, "Cannot seek channel %d because it exceeds maximum number of channels (%d)\n",
                            [&] { return SeekSelected(channel, ms); });
}

int32_t ALmixer_SeekSource(ALuint source, uint32_t ms)
{
    return SourceControl<int32_t>(source, -1, 0, "Cannot seek source: %s",
                                  [&](int32_t c) { return SeekSelected(c, ms); });
}

int32_t ALmixer_FadeInChannelTimedNotify(int32_t channel, ALmixer_Data* data, int32_t loops, uint32_t fadeTicks,
                                         int32_t expireTicks, ALmixer_ChannelStartCallback willStart, void* user)
{
    return Locked<int32_t>(
        -1, [&] { return InternalFadeIn(channel, data, loops, fadeTicks, expireTicks, willStart, user); });
}

int32_t ALmixer_FadeInChannelTimed(int32_t channel, ALmixer_Data* data, int32_t loops, uint32_t fadeTicks,
                                   int32_t expireTicks)
{
    return ALmixer_FadeInChannelTimedNotify(channel, data, loops, fadeTicks, expireTicks, nullptr, nullptr);
}

// Returns the source that fades in, or 0 on failure. Source 0 picks a free channel.
ALuint ALmixer_FadeInSourceTimed(ALuint source, ALmixer_Data* data, int32_t loops, uint32_t fadeTicks,
                                 int32_t expireTicks)
{
    return SourceControl<ALuint>(source, 0, 0, "Cannot FadeIn source: %s", [&](int32_t c) -> ALuint {
        const int32_t played = InternalFadeIn(c, data, loops, fadeTicks, expireTicks, nullptr, nullptr);
        return played >= 0 ? sChannels[played].source : 0;
    });
}

namespace {

int32_t FadeOutSelected(int32_t channel, uint32_t ticks)
{
    // No fading time means an immediate halt. It also keeps 0 away from the division in
    // FadeOutOne.
    if (ticks == 0) {
        return InternalHaltChannel(channel);
    }
    return ForChannels(channel, [&](int32_t i, bool) { return FadeOutOne(i, ticks); });
}

int32_t ExpireSelected(int32_t channel, int32_t ticks)
{
    // A limit of 0 ends the channel now and does not wait for the next bookkeeping pass.
    if (ticks == 0) {
        return InternalHaltChannel(channel);
    }
    // Any negative time removes the limit; -1 is the stored form for none.
    const int32_t limit = ticks < 0 ? -1 : ticks;
    return ForChannels(channel, [&](int32_t i, bool) { return ExpireOne(i, limit); });
}

} // namespace

int32_t ALmixer_FadeOutChannel(int32_t channel, uint32_t ticks)
{
    return Control<int32_t>(channel, -1, nullptr, [&] { return FadeOutSelected(channel, ticks); });
}

int32_t ALmixer_FadeOutSource(ALuint source, uint32_t ticks)
{
    return SourceControl<int32_t>(source, 0, -1, "Cannot FadeOut source: %s",
                                  [&](int32_t c) { return FadeOutSelected(c, ticks); });
}

int32_t ALmixer_FadeChannel(int32_t channel, uint32_t ticks, ALfloat volume)
{
    // Returns 0 when the mixer is not ready but -1 for a channel out of range.
    return Control<int32_t>(channel, 0, nullptr, [&] {
        return ForChannels(channel, [&](int32_t i, bool) { return FadeOne(i, ticks, volume); });
    });
}

int32_t ALmixer_FadeSource(ALuint source, uint32_t ticks, ALfloat volume)
{
    return SourceControl<int32_t>(source, -1, -1, "Cannot Fade source: %s", [&](int32_t c) {
        return ForChannels(c, [&](int32_t i, bool) { return FadeOne(i, ticks, volume); });
    });
}

int32_t ALmixer_ExpireChannel(int32_t channel, int32_t ticks)
{
    return Control<int32_t>(channel, -1, nullptr, [&] { return ExpireSelected(channel, ticks); });
}

int32_t ALmixer_ExpireSource(ALuint source, int32_t ticks)
{
    return SourceControl<int32_t>(source, -1, -1, "Cannot Expire source: %s",
                                  [&](int32_t c) { return ExpireSelected(c, ticks); });
}

namespace {

// The gain belongs to the source, so idle channels are set too and keep it for their next sound,
// where a fade-in takes it as its target. While a fade runs, the next pass overwrites the value.
bool SetVolumeSelected(int32_t channel, ALfloat volume)
{
    const ALfloat gain = Clamp01(volume);
    bool ok = true;
    const int32_t first = channel >= 0 ? channel : 0;
    const int32_t last = channel >= 0 ? channel : sChannelCount - 1;
    for (int32_t i = first; i <= last; ++i) {
        alGetError();
        alSourcef(sChannels[i].source, AL_GAIN, gain);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            if (channel < 0) {
                SetError("Internal_SetVolumeChannel: alSourcef(all): %s", ALErrorString(error));
            } else {
                SetError("Internal_SetVolumeChannel: alSourcef(%d): %s", i, ALErrorString(error));
            }
            ok = false;
        }
    }
    return ok;
}

// For a negative channel this is the mean over the channels, idle ones included: gains of 1.0 and
// 0.5 on two channels give 0.75.
ALfloat GetVolumeSelected(int32_t channel)
{
    if (channel >= 0) {
        ALfloat gain = -1.0f;
        alGetError();
        alGetSourcef(sChannels[channel].source, AL_GAIN, &gain);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            SetError("Internal_GetVolumeChannel: alGetSourcef(%d): %s", channel, ALErrorString(error));
            return -1.0f;
        }
        return gain;
    }
    if (sChannelCount == 0) {
        SetError("Internal_GetVolumeChannel: No channels are allocated");
        return -1.0f;
    }
    ALfloat sum = 0.0f;
    for (int32_t i = 0; i < sChannelCount; ++i) {
        ALfloat gain = 0.0f;
        alGetError();
        alGetSourcef(sChannels[i].source, AL_GAIN, &gain);
        const ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            // A channel that cannot be read adds 0 to the sum but still counts in the divisor.
            SetError("Internal_GetVolumeChannel: alGetSourcef(all): %s", ALErrorString(error));
        } else {
            sum += gain;
        }
    }
    return sum / (ALfloat)sChannelCount;
}

template <typename Setter>
bool SetLimitSelected(int32_t channel, Setter one)
{
    // Applies SetMaxOne or SetMinOne to one channel or to all. It goes on after a failure and
    // returns false at the end.
    if (channel >= 0) {
        return one(channel, false);
    }
    bool ok = true;
    for (int32_t i = 0; i < sChannelCount; ++i) {
        if (!one(i, true)) {
            ok = false;
        }
    }
    return ok;
}

// Reads the stored limits and not the sources, so unlike the volume it needs no OpenAL call. For a
// negative channel it is the mean.
ALfloat LimitMean(int32_t channel, bool max)
{
    if (channel >= 0) {
        return max ? sChannels[channel].max_volume : sChannels[channel].min_volume;
    }
    if (sChannelCount == 0) {
        SetError("No channels are allocated");
        return -1.0f;
    }
    ALfloat sum = 0.0f;
    for (int32_t i = 0; i < sChannelCount; ++i) {
        sum += max ? sChannels[i].max_volume : sChannels[i].min_volume;
    }
    return sum / (ALfloat)sChannelCount;
}

} // namespace

bool ALmixer_SetVolumeChannel(int32_t channel, ALfloat volume)
{
    return Control<bool>(channel, false, nullptr, [&] { return SetVolumeSelected(channel, volume); });
}

bool ALmixer_SetVolumeSource(ALuint source, ALfloat volume)
{
    return SourceControl<bool>(source, false, false, "Cannot SetVolume: %s",
                               [&](int32_t c) { return SetVolumeSelected(c, volume); });
}

ALfloat ALmixer_GetVolumeChannel(int32_t channel)
{
    return Control<ALfloat>(channel, -1.0f, nullptr, [&] { return GetVolumeSelected(channel); });
}

ALfloat ALmixer_GetVolumeSource(ALuint source)
{
    return SourceControl<ALfloat>(source, -1.0f, -1.0f, "Cannot GetVolume: %s",
                                  [](int32_t c) { return GetVolumeSelected(c); });
}

// Also lowers the minimum when that lies above the new maximum. The limit stays with the channel
// for later sounds.
bool ALmixer_SetMaxVolumeChannel(int32_t channel, ALfloat volume)
{
    return Control<bool>(channel, false, nullptr, [&] {
        return SetLimitSelected(channel, [&](int32_t i, bool all) { return SetMaxOne(i, volume, all); });
    });
}

bool ALmixer_SetMaxVolumeSource(ALuint source, ALfloat volume)
{
    return SourceControl<bool>(source, false, false, "Cannot SetMaxVolume: %s", [&](int32_t c) {
        return SetLimitSelected(c, [&](int32_t i, bool all) { return SetMaxOne(i, volume, all); });
    });
}

ALfloat ALmixer_GetMaxVolumeChannel(int32_t channel)
{
    return Control<ALfloat>(channel, -1.0f, nullptr, [&] { return LimitMean(channel, true); });
}

ALfloat ALmixer_GetMaxVolumeSource(ALuint source)
{
    return SourceControl<ALfloat>(source, -1.0f, -1.0f, "Cannot GetMaxVolume: %s",
                                  [](int32_t c) { return LimitMean(c, true); });
}

// Also raises the maximum when that lies below the new minimum.
bool ALmixer_SetMinVolumeChannel(int32_t channel, ALfloat volume)
{
    return Control<bool>(channel, false, nullptr, [&] {
        return SetLimitSelected(channel, [&](int32_t i, bool all) { return SetMinOne(i, volume, all); });
    });
}

bool ALmixer_SetMinVolumeSource(ALuint source, ALfloat volume)
{
    return SourceControl<bool>(source, false, false, "Cannot SetMinVolume: %s", [&](int32_t c) {
        return SetLimitSelected(c, [&](int32_t i, bool all) { return SetMinOne(i, volume, all); });
    });
}

ALfloat ALmixer_GetMinVolumeChannel(int32_t channel)
{
    return Control<ALfloat>(channel, -1.0f, nullptr, [&] { return LimitMean(channel, false); });
}

ALfloat ALmixer_GetMinVolumeSource(ALuint source)
{
    return SourceControl<ALfloat>(source, -1.0f, -1.0f, "Cannot GetMinVolume: %s",
                                  [](int32_t c) { return LimitMean(c, false); });
}

bool ALmixer_SetMasterVolume(ALfloat volume)
{
    if (Refused()) {
        return false;
    }
    Lock();
    alGetError();
    // The master volume is the gain of the listener and so applies on top of each channel's own
    // gain. It is not clamped here; OpenAL refuses a negative value.
    alListenerf(AL_GAIN, volume);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        SetError("Internal_SetMasterVolume: alListenerf: %s", ALErrorString(error));
    }
    Unlock();
    return error == AL_NO_ERROR;
}

ALfloat ALmixer_GetMasterVolume()
{
    if (Refused()) {
        return -1.0f;
    }
    Lock();
    ALfloat gain = -1.0f;
    alGetError();
    alGetListenerf(AL_GAIN, &gain);
    const ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        SetError("Internal_GetMasterVolume: alGetListenerf: %s", ALErrorString(error));
        gain = -1.0f;
    }
    Unlock();
    return gain;
}

namespace {

// 1 when the channel matches: in use and (for a state) in that state.
int32_t QuerySelected(int32_t channel, ALint state)
{
    // State 0 asks only whether the channel is in use; a paused channel counts as active then. A
    // negative channel gives the number of matches.
    auto matches = [&](int32_t i) -> int32_t {
        if (!sChannels[i].in_use) {
            return 0;
        }
        return (state == 0 || SourceState(sChannels[i].source) == state) ? 1 : 0;
    };
    if (channel >= 0) {
        return matches(channel);
    }
    int32_t count = 0;
    for (int32_t i = 0; i < sChannelCount; ++i) {
        count += matches(i);
    }
    return count;
}

// Returns 1 or 0 for one channel, a count for a negative one, and -1 when the number is too large
// or the mixer is not ready.
int32_t QueryChannel(int32_t channel, ALint state)
{
    if (Refused()) {
        return -1;
    }
    Lock();
    int32_t result;
    if (channel >= sChannelCount) {
        SetError("Invalid channel: %d", channel);
        result = -1;
    } else {
        result = QuerySelected(channel, state);
    }
    Unlock();
    return result;
}

int32_t QuerySource(ALuint source, ALint state)
{
    return SourceControl<int32_t>(source, -1, -1, "Cannot query source: %s",
                                  [&](int32_t c) { return QuerySelected(c, state); });
}

int32_t CountChannels(bool used, bool unreserved)
{
    if (Refused()) {
        return 0;
    }
    Lock();
    int32_t count = 0;
    // Leaves out the reserved channels when asked to: with 4 reserved of 16 it counts in 4 to 15.
    for (int32_t i = unreserved ? std::max(sReservedCount, 0) : 0; i < sChannelCount; ++i) {
        if ((sChannels[i].in_use != 0) == used) {
            ++count;
        }
    }
    Unlock();
    return count;
}

} // namespace

int32_t ALmixer_IsActiveChannel(int32_t channel) { return QueryChannel(channel, 0); }
int32_t ALmixer_IsActiveSource(ALuint source) { return QuerySource(source, 0); }
int32_t ALmixer_IsPlayingChannel(int32_t channel) { return QueryChannel(channel, AL_PLAYING); }
int32_t ALmixer_IsPlayingSource(ALuint source) { return QuerySource(source, AL_PLAYING); }
int32_t ALmixer_IsPausedChannel(int32_t channel) { return QueryChannel(channel, AL_PAUSED); }
int32_t ALmixer_IsPausedSource(ALuint source) { return QuerySource(source, AL_PAUSED); }
int32_t ALmixer_CountAllFreeChannels() { return CountChannels(false, false); }
int32_t ALmixer_CountUnreservedFreeChannels() { return CountChannels(false, true); }
int32_t ALmixer_CountAllUsedChannels() { return CountChannels(true, false); }
int32_t ALmixer_CountUnreservedUsedChannels() { return CountChannels(true, true); }

// For a stream this moves just the decoder; pieces already queued are heard before the beginning.
bool ALmixer_RewindData(ALmixer_Data* data)
{
    return Locked<bool>(false, [&] { return InternalRewindData(data); });
}

// Returns 1 on success, 0 on failure and -1 when the mixer is not ready.
int32_t ALmixer_SeekData(ALmixer_Data* data, uint32_t ms)
{
    if (Refused()) {
        return -1;
    }
    Lock();
    bool ok = InternalSeekData(data, ms);
    // Predecoded data does not get here while it plays, because InternalSeekData refuses it. A
    // stream has at most one channel, so the loop finds one match.
    if (ok && data && !data->decoded_all && data->in_use > 0) {
        // A playing stream is heard from the new position at once.
        for (int32_t i = 0; i < sChannelCount; ++i) {
            if (sChannels[i].in_use && sChannels[i].data == data) {
                ok = RequeueStream(i, false) > 0;
            }
        }
    }
    Unlock();
    return ok ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Loading

ALmixer_Data* ALmixer_LoadSample(const char* path, uint32_t bufferSize, bool decodeAll, uint32_t maxQueueBuffers,
                                 uint32_t startupBuffers, uint32_t buffersPerPass, bool accessData)
{
    // Opening and decoding run without the mixer lock; it is taken at the end to add the result to
    // the list.
    if (Refused()) {
        return nullptr;
    }
    // The buffer size is the amount decoded for one stream buffer: 8192 bytes of 16-bit stereo at
    // 44100 Hz last about 46 ms.
    if (bufferSize == 0) {
        bufferSize = 8192;
    }
    // Asks the decoder for signed 16-bit samples; the RAW forms below leave the format to the
    // caller.
    SoundDecoder_AudioInfo desired = {kSoundFormatS16LSB, 0, 0};
    Sound_Sample* sample = SoundDecoder_NewSampleFromFile(path, &desired, bufferSize);
    return LoadFromSample(sample, "ALmixer_LoadSample: Sound_NewSampleFromFile: %s", bufferSize, decodeAll,
                          maxQueueBuffers, startupBuffers, buffersPerPass, accessData);
}

ALmixer_Data* ALmixer_LoadSample_RW(SoundDecoder_Stream* stream, const char* extension, uint32_t bufferSize,
                                    bool decodeAll, uint32_t maxQueueBuffers, uint32_t startupBuffers,
                                    uint32_t buffersPerPass, bool accessData)
{
    if (Refused()) {
        return nullptr;
    }
    if (bufferSize == 0) {
        bufferSize = 8192;
    }
    SoundDecoder_AudioInfo desired = {kSoundFormatS16LSB, 0, 0};
    Sound_Sample* sample = SoundDecoder_NewSample(stream, extension, &desired, bufferSize);
    return LoadFromSample(sample, "ALmixer_LoadSample_RW: Sound_NewSample: %s", bufferSize, decodeAll,
                          maxQueueBuffers, startupBuffers, buffersPerPass, accessData);
}

ALmixer_Data* ALmixer_LoadSample_RAW(const char* path, const SoundDecoder_AudioInfo* desired, uint32_t bufferSize,
                                     bool decodeAll, uint32_t maxQueueBuffers, uint32_t startupBuffers,
                                     uint32_t buffersPerPass, bool accessData)
{
    if (Refused()) {
        return nullptr;
    }
    // The caller's format and buffer size go to the decoder unchanged, without the default size of
    // ALmixer_LoadSample.
    Sound_Sample* sample = SoundDecoder_NewSampleFromFile(path, desired, bufferSize);
    return LoadFromSample(sample, "ALmixer_LoadSample_RAW: Sound_NewSampleFromFile: %s", bufferSize, decodeAll,
                          maxQueueBuffers, startupBuffers, buffersPerPass, accessData);
}

ALmixer_Data* ALmixer_LoadSample_RAW_RW(SoundDecoder_Stream* stream, const char* extension,
                                        const SoundDecoder_AudioInfo* desired, uint32_t bufferSize, bool decodeAll,
                                        uint32_t maxQueueBuffers, uint32_t startupBuffers, uint32_t buffersPerPass,
                                        bool accessData)
{
    if (Refused()) {
        return nullptr;
    }
    Sound_Sample* sample = SoundDecoder_NewSample(stream, extension, desired, bufferSize);
    return LoadFromSample(sample, "ALmixer_LoadSample_RAW_RW: Sound_NewSample: %s", bufferSize, decodeAll,
                          maxQueueBuffers, startupBuffers, buffersPerPass, accessData);
}

void ALmixer_FreeData(ALmixer_Data* data)
{
    // Tests sInitialized and not Refused, because a disposal during an interruption must be noted,
    // not refused.
    if (!sInitialized.load() || !data) {
        return;
    }
    Lock();
    // Data that is not in the list, such as data already freed, is ignored, so a second disposal
    // does no harm.
    if (!LinkedList_Find(sDataList, data, nullptr)) {
        Unlock();
        return;
    }
    if (sInInterruption.load()) {
        // Freed when the interruption ends (or its last channel stops).
        data->free_pending = 1;
        Unlock();
        return;
    }
    if (!alcGetCurrentContext()) {
        fprintf(stderr, "ALmixer_FreeData: Programmer Error. You cannot delete data when the OpenAL content is "
                        "currently NULL. You may have already called ALmixer_Quit() or are in an interruption "
                        "event\n");
        Unlock();
        return;
    }
    if (data->in_use > 0) {
        fprintf(stderr, "audio.dispose: Can't dispose of audio data because it is in use\n");
        // The data stays until its last channel ends; CleanChannel then finds this mark and frees
        // it.
        data->free_pending = 1;
        Unlock();
        return;
    }
    InternalFreeData(data);
    Unlock();
}

// In milliseconds, -1 for null. Predecoded data is measured by its decoded bytes, a stream by what
// the decoder reports.
int32_t ALmixer_GetTotalTime(const ALmixer_Data* data)
{
    return data ? data->total_time : -1;
}

// Also true for a sound that was loaded as a stream but fitted into one buffer.
bool ALmixer_IsPredecoded(const ALmixer_Data* data)
{
    return data ? data->decoded_all != 0 : false;
}

// Looks for the pointer in the list of loaded data, so a caller can ask whether data it still
// refers to has been freed.
bool ALmixer_IsDataLoaded(const ALmixer_Data* data)
{
    if (!sInitialized.load() || !data || !sMutex) {
        return false;
    }
    Lock();
    const bool found = LinkedList_Find(sDataList, data, nullptr) != nullptr;
    Unlock();
    return found;
}
