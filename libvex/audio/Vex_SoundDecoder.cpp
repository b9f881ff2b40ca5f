/*
 * Turns sound files into blocks of PCM samples for the mixer, with libsndfile doing the decoding.
 * A path or FILE becomes a stream object, a new sample takes that stream over, and the decoder
 * table is tried until one entry opens it. Decode calls then go through the sample's function
 * table, and libsndfile reads back through the stream's callbacks into the sample's buffer. Init
 * must come before samples are made; Quit frees those still on the shared list. The end-of-data
 * and error flags on a sample block further decoding until a rewind or seek succeeds.
 */
#include "Vex_SoundDecoder.h"

#include "Vex_MixerSupport.h"

#include <AL/al.h>
#include <sndfile.h>

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

namespace {

// The table a decoder fills in, initialised by position, so the member order must match
// kSndfileDecoder. The address of info is handed out through samples and the available list, so a
// table has to outlive both.
struct DecoderFunctions {
    SoundDecoder_DecoderInfo info;
    bool (*init)();
    void (*quit)();
    bool (*open)(Sound_Sample* sample, const char* extension);
    void (*close)(Sound_Sample* sample);
    uint32_t (*read)(Sound_Sample* sample);
    bool (*rewind)(Sound_Sample* sample);
    bool (*seek)(Sound_Sample* sample, uint32_t ms);
};

// One row of the decoder table. Init sets available from the decoder's own init, and Quit calls
// quit just for rows where it is set.
struct DecoderEntry {
    bool available;
    const DecoderFunctions* functions;
};

// The hidden half of a sample, reached through its opaque pointer. Here buffer and bufferSize
// repeat the sample's public fields, and the decoder writes through these copies, so code that
// replaces one pair must replace the other.
struct SamplePrivate {
    SoundDecoder_Stream* stream;
    const DecoderFunctions* functions;
    void* buffer;
    uint32_t bufferSize;
    void* decoderData;
    int32_t totalTime;
};

// Set last in Init and cleared last in Quit, because Quit frees samples through
// SoundDecoder_FreeSample, which does nothing once this is false.
bool sInitialized = false;
TErrorPool* sErrorPool = nullptr;
const SoundDecoder_DecoderInfo** sAvailable = nullptr;
LinkedList* sSamples = nullptr;
// Samples are made and freed on the main thread and the mixer's.
std::mutex sSamplesMutex;

// ---------------------------------------------------------------------------
// The libsndfile decoder

const char* kSndfileExtensions[] = {"wav", "wave", "aif", "aiff", "aifc", "au", "snd", "caf", "flac", "ogg",
                                    "oga", "opus", "mp3", "mp2", "mp1", "w64", "rf64", "voc", "htk", "sd2",
                                    "paf", "svx", "nist", "sph", "ircam", "sf", "mat", "pvf", "xi", "sds",
                                    "avr", "wve", "mpc", nullptr};

// Made with new and released with delete, not calloc and free, because the vector needs its
// constructor and destructor.
struct SndfileData {
    SNDFILE* file;
    SF_INFO info;
    int outChannels;          // the channel count handed out (downmixed when fewer)
    std::vector<short> scratch;  // one read of the file's own channels
};

// Measures the stream by seeking to its end, then puts the position back so that libsndfile's next
// read continues where it was. A failed seek gives length 0.
sf_count_t VirtualLength(void* user)
{
    SoundDecoder_Stream* s = (SoundDecoder_Stream*)user;
    const long here = s->seek(s, 0, SEEK_CUR);
    const long end = s->seek(s, 0, SEEK_END);
    s->seek(s, here, SEEK_SET);
    return end < 0 ? 0 : end;
}

sf_count_t VirtualSeek(sf_count_t offset, int whence, void* user)
{
    SoundDecoder_Stream* s = (SoundDecoder_Stream*)user;
    return s->seek(s, (long)offset, whence);
}

// With an element size of 1 the stream's element count is also the byte count libsndfile expects.
sf_count_t VirtualRead(void* ptr, sf_count_t count, void* user)
{
    SoundDecoder_Stream* s = (SoundDecoder_Stream*)user;
    return (sf_count_t)s->read(s, ptr, 1, (size_t)count);
}

sf_count_t VirtualWrite(const void* ptr, sf_count_t count, void* user)
{
    SoundDecoder_Stream* s = (SoundDecoder_Stream*)user;
    return (sf_count_t)s->write(s, ptr, 1, (size_t)count);
}

sf_count_t VirtualTell(void* user)
{
    SoundDecoder_Stream* s = (SoundDecoder_Stream*)user;
    return s->seek(s, 0, SEEK_CUR);
}

// Whether OpenAL names a format for this many channels.
bool KnownChannelFormat(int channels, int bits)
{
    const char* name = nullptr;
    switch (channels) {
    case 4:
        name = bits < 16 ? "AL_FORMAT_QUAD8" : "AL_FORMAT_QUAD16";
        break;
    case 6:
        name = bits < 16 ? "AL_FORMAT_51CHN8" : "AL_FORMAT_51CHN16";
        break;
    case 7:
        name = bits < 16 ? "AL_FORMAT_61CHN8" : "AL_FORMAT_61CHN16";
        break;
    case 8:
        name = bits < 16 ? "AL_FORMAT_71CHN8" : "AL_FORMAT_71CHN16";
        break;
    // Counts such as 3 and 5 have no name here, so the loop in SndfileOpen steps past them. It
    // never asks about 1 or 2.
    default:
        return false;
    }
    const ALenum value = alGetEnumValue(name);
    // Both 0 and -1 are taken to mean that the name is unknown.
    return value != 0 && value != -1;
}

// Chooses between the 8-bit and 16-bit OpenAL format names when channel counts are checked.
// Everything but 8-bit PCM counts as 16, including float and compressed files, since SndfileRead
// fetches shorts.
int BitsOfFile(const SF_INFO& info)
{
    switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        return 8;
    default:
        return 16;
    }
}

bool SndfileInit() { return true; }
void SndfileQuit() {}

// Opens the stream through libsndfile and fills in the sample's actual format. Of the desired
// settings just the sample format has an effect: the rate comes from the file, and the channel
// count from the file and the device. On failure it must release its own data, because the caller
// does not call close for a decoder that failed to open.
bool SndfileOpen(Sound_Sample* sample, const char* extension)
{
    SamplePrivate* internal = (SamplePrivate*)sample->opaque;
    // The empty parentheses zero info as well, and libsndfile requires its format field to be 0
    // before a file is opened for reading.
    SndfileData* data = new (std::nothrow) SndfileData();
    if (!data) {
        SoundDecoder_SetError("Out of memory");
        return false;
    }
    SF_VIRTUAL_IO io = {VirtualLength, VirtualSeek, VirtualRead, VirtualWrite, VirtualTell};
    data->file = sf_open_virtual(&io, SFM_READ, &data->info, internal->stream);
    // The rate is a divisor below and the channel count sizes the read buffer, so values under 1
    // are refused even when libsndfile opened the file.
    if (!data->file || data->info.channels < 1 || data->info.samplerate < 1) {
        if (data->file) {
            sf_close(data->file);
        }
        delete data;
        SoundDecoder_SetError("libsndfile: Not valid audio data.");
        return false;
    }
    // Counts the device lacks are downmixed to the next one it knows.
    int channels = data->info.channels;
    const int bits = BitsOfFile(data->info);
    // A 6-channel file on a device without the 5.1 format goes from 6 to 5 to 4 and stays at 4 if
    // the quad format is known; otherwise it goes on to 2, where the loop stops unasked.
    while (channels >= 3 && !KnownChannelFormat(channels, bits)) {
        --channels;
    }
    if (channels > 255) {
        channels = 2;
    }
    data->outChannels = channels;
    internal->decoderData = data;
    // SoundDecoder_Seek refuses samples without this flag.
    if (data->info.seekable) {
        sample->flags |= SOUND_SAMPLEFLAG_CANSEEK;
    }
    sample->actual.rate = (uint32_t)data->info.samplerate;
    sample->actual.channels = (uint8_t)channels;
    sample->actual.format = sample->desired.format ? sample->desired.format : (uint16_t)kSoundFormatS16LSB;
    // For example, 66150 frames at 44100 Hz are 1.5 seconds, which becomes 1500 ms after the half
    // added for rounding. A frame count of 0 or less gives a duration of 0.
    const double seconds = data->info.frames > 0 ? (double)data->info.frames / data->info.samplerate : 0.0;
    // A damaged header may claim more than a duration can hold: unknown then.
    const double ms = seconds * 1000.0 + 0.5;
    internal->totalTime = ms < 2147483647.0 ? (int32_t)ms : -1;
    return true;
}

void SndfileClose(Sound_Sample* sample)
{
    SamplePrivate* internal = (SamplePrivate*)sample->opaque;
    SndfileData* data = (SndfileData*)internal->decoderData;
    if (data) {
        sf_close(data->file);
        delete data;
        internal->decoderData = nullptr;
    }
}

// Writes n frames of 16-bit samples in the output format at out.
void StoreFrames(const Sound_Sample* sample, const SndfileData* data, const short* in, sf_count_t frames,
                 unsigned char* out)
{
    // The format word holds the sample width in its low byte, the signed bit at 0x8000 and the
    // big-endian bit at 0x1000. A width other than 8 is written as two bytes, and SndfileRead
    // sizes its frames by the same test.
    const int inChannels = data->info.channels;
    const int outChannels = data->outChannels;
    const uint16_t format = sample->actual.format;
    const int bits = format & 0xFF;
    const bool isSigned = (format & 0x8000) != 0;
    const bool bigEndian = (format & 0x1000) != 0;
    for (sf_count_t f = 0; f < frames; ++f) {
        const short* frame = in + f * inChannels;
        // Channels past the kept count are spread evenly over the kept ones.
        int extra = 0;
        for (int c = outChannels; c < inChannels; ++c) {
            extra += frame[c];
        }
        for (int c = 0; c < outChannels; ++c) {
            // Going from 6 channels to 4, extras of 5000 and 3000 add 2000 to each kept channel. A
            // kept sample of 32000 would become 34000, so the clamp on the next line brings it to
            // 32767 rather than letting it wrap.
            int v = frame[c] + (inChannels > outChannels ? extra / outChannels : 0);
            v = v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
            if (bits == 8) {
                // Keeps the top eight bits: 32767 becomes 127 and -32768 becomes -128. Unsigned
                // output adds 128, giving 255 and 0.
                const int b = v >> 8;
                *out++ = (unsigned char)(isSigned ? (signed char)b : b + 128);
            } else {
                // Unsigned output moves the range up by 32768, so -32768 becomes 0 and silence
                // becomes 32768.
                const uint16_t u = isSigned ? (uint16_t)(int16_t)v : (uint16_t)(v + 32768);
                if (bigEndian) {
                    *out++ = (unsigned char)(u >> 8);
                    *out++ = (unsigned char)(u & 0xFF);
                } else {
                    *out++ = (unsigned char)(u & 0xFF);
                    *out++ = (unsigned char)(u >> 8);
                }
            }
        }
    }
}

// Fills the buffer with as many whole frames as fit and returns the bytes written. The last block
// can come back together with the end or error flag, so a caller must use the returned bytes
// before acting on the flags.
uint32_t SndfileRead(Sound_Sample* sample)
{
    SamplePrivate* internal = (SamplePrivate*)sample->opaque;
    SndfileData* data = (SndfileData*)internal->decoderData;
    const int bytesPerSample = ((sample->actual.format & 0xFF) == 8) ? 1 : 2;
    const uint32_t frameBytes = (uint32_t)(bytesPerSample * data->outChannels);
    // A 4096-byte buffer with 16-bit stereo output has 4-byte frames and so asks for 1024 of them.
    // Bytes left over from a partial frame stay unused.
    const sf_count_t wanted = internal->bufferSize / frameBytes;
    if (wanted <= 0) {
        return 0;
    }
    // Sized by the file's channels, not the output's, because the downmix happens after the read
    // in StoreFrames.
    data->scratch.resize((size_t)(wanted * data->info.channels));
    sf_count_t got = 0;
    // A short read is not taken as the end; reading goes on behind the frames already held until
    // the block is full, nothing more comes or an error occurs.
    while (got < wanted && !(sample->flags & SOUND_SAMPLEFLAG_EOF)) {
        const sf_count_t n = sf_readf_short(data->file, data->scratch.data() + got * data->info.channels,
                                            wanted - got);
        if (n < 0 || sf_error(data->file) != SF_ERR_NO_ERROR) {
            sample->flags |= SOUND_SAMPLEFLAG_ERROR;
            SoundDecoder_SetError("libsndfile: %s", sf_strerror(data->file));
            break;
        }
        if (n == 0) {
            sample->flags |= SOUND_SAMPLEFLAG_EOF;
            break;
        }
        got += n;
    }
    // Runs after an error too, so frames decoded before it still reach the caller.
    StoreFrames(sample, data, data->scratch.data(), got, (unsigned char*)internal->buffer);
    const uint32_t bytes = (uint32_t)(got * frameBytes);
    if (!(sample->flags & (SOUND_SAMPLEFLAG_EOF | SOUND_SAMPLEFLAG_ERROR)) && bytes < internal->bufferSize &&
        got < wanted) {
        sample->flags |= SOUND_SAMPLEFLAG_EAGAIN;
    }
    return bytes;
}

// Shared by rewind and seek. A target past the end is clamped to the frame count, so the seek
// itself succeeds and the following read finds the end. The caller clears the old end flag, not
// this function.
bool SndfileSeekFrame(Sound_Sample* sample, sf_count_t frame)
{
    SamplePrivate* internal = (SamplePrivate*)sample->opaque;
    SndfileData* data = (SndfileData*)internal->decoderData;
    if (frame > data->info.frames) {
        frame = data->info.frames;
    }
    if (sf_seek(data->file, frame, SEEK_SET) < 0) {
        sample->flags |= SOUND_SAMPLEFLAG_ERROR;
        return false;
    }
    return true;
}

bool SndfileRewind(Sound_Sample* sample)
{
    return SndfileSeekFrame(sample, 0);
}

bool SndfileSeek(Sound_Sample* sample, uint32_t ms)
{
    SamplePrivate* internal = (SamplePrivate*)sample->opaque;
    SndfileData* data = (SndfileData*)internal->decoderData;
    // For example, 1500 ms at 44100 Hz is frame 66150. The arithmetic is in double, so a large
    // time does not overflow before the clamp in SndfileSeekFrame.
    return SndfileSeekFrame(sample, (sf_count_t)((double)ms / 1000.0 * data->info.samplerate));
}

const DecoderFunctions kSndfileDecoder = {
    {kSndfileExtensions, "Decode audio through libsndfile", "the playshell developers", "https://libsndfile.github.io/libsndfile/"},
    SndfileInit,
    SndfileQuit,
    SndfileOpen,
    SndfileClose,
    SndfileRead,
    SndfileRewind,
    SndfileSeek,
};

// Row order is the order in which decoders are tried. Init calculates each available flag, so rows
// start as false.
DecoderEntry sDecoders[] = {
    {false, &kSndfileDecoder},
};
const size_t kDecoderCount = sizeof(sDecoders) / sizeof(sDecoders[0]);

// ---------------------------------------------------------------------------
// The stream object over stdio

long StdioSeek(SoundDecoder_Stream* s, long offset, int whence)
{
    if (fseek(s->file, offset, whence) != 0) {
        return -1;
    }
    return ftell(s->file);
}

size_t StdioRead(SoundDecoder_Stream* s, void* buffer, size_t size, size_t count)
{
    return fread(buffer, size, count, s->file);
}

size_t StdioWrite(SoundDecoder_Stream* s, const void* data, size_t size, size_t count)
{
    return fwrite(data, size, count, s->file);
}

// Frees the stream object whether or not fclose succeeds, so the pointer is dead after this call.
// Without autoClose the FILE stays open and remains the caller's.
int StdioClose(SoundDecoder_Stream* s)
{
    int status = 0;
    if (s->autoClose && fclose(s->file) != 0) {
        status = -1;
    }
    free(s);
    return status;
}

// Ignores case, so "WAV" matches "wav". The list must end in a null pointer, which is what stops
// the loop.
bool ListsExtension(const SoundDecoder_DecoderInfo& info, const char* extension)
{
    for (const char** e = info.extensions; *e; ++e) {
        if (SoundDecoder_strcasecmp(*e, extension) == 0) {
            return true;
        }
    }
    return false;
}

// Gives one decoder a chance at the stream. The flags are reset first so that nothing from an
// earlier attempt carries over, and on failure the stream returns to its starting position so the
// next decoder sees the same bytes.
bool TryDecoder(Sound_Sample* sample, const DecoderFunctions* functions, const char* extension)
{
    SamplePrivate* internal = (SamplePrivate*)sample->opaque;
    SoundDecoder_Stream* stream = internal->stream;
    const long position = stream->seek(stream, 0, SEEK_CUR);
    // Set before open so that the sample already names its decoder during the call; after success,
    // Decode, Rewind, Seek and FreeSample dispatch through internal->functions.
    sample->decoder = &functions->info;
    internal->functions = functions;
    sample->flags = 0;
    if (functions->open(sample, extension)) {
        return true;
    }
    stream->seek(stream, position, SEEK_SET);
    return false;
}

// False with the error when the decoder is not initialised or there is no sample.
bool CanOperate(const Sound_Sample* sample)
{
    if (!sInitialized) {
        SoundDecoder_SetError("SoundDecoder not initialized");
        return false;
    }
    if (!sample) {
        SoundDecoder_SetError("Sound sample is NULL");
        return false;
    }
    return true;
}

} // namespace

// Compares without case and accepts null: two nulls are equal, and a null sorts before a string. A
// prefix sorts first, so "wav" against "wave" ends as 0 minus 'e', a negative result.
int SoundDecoder_strcasecmp(const char* a, const char* b)
{
    if (a == b) {
        return 0;
    }
    if (!a) {
        return -1;
    }
    if (!b) {
        return 1;
    }
    while (*a && *b) {
        // The cast matters because tolower is undefined for negative values other than EOF, which
        // a plain char above 127 may be.
        const int d = tolower((unsigned char)*a) - tolower((unsigned char)*b);
        if (d != 0) {
            return d;
        }
        ++a;
        ++b;
    }
    return tolower((unsigned char)*a) - tolower((unsigned char)*b);
}

// Repeated calls succeed without counting, so a single Quit undoes them all. A decoder whose init
// fails is left out of the list, but Init still returns true.
bool SoundDecoder_Init()
{
    if (sInitialized) {
        return true;
    }
    // Made first so that later failures can be recorded. It is kept when Init fails, which lets
    // the caller read the error and a retry reuse the pool.
    if (!sErrorPool) {
        sErrorPool = TError_CreateErrorPool();
        if (!sErrorPool) {
            return false;
        }
    }
    // The extra zeroed entry ends the list with a null pointer for whoever walks it.
    sAvailable = (const SoundDecoder_DecoderInfo**)calloc(kDecoderCount + 1, sizeof(*sAvailable));
    sSamples = LinkedList_Create();
    if (!sAvailable || !sSamples) {
        free(sAvailable);
        sAvailable = nullptr;
        LinkedList_Free(sSamples);
        sSamples = nullptr;
        SoundDecoder_SetError("Out of memory");
        return false;
    }
    size_t n = 0;
    for (DecoderEntry& entry : sDecoders) {
        entry.available = entry.functions->init();
        if (entry.available) {
            sAvailable[n++] = &entry.functions->info;
        }
    }
    sInitialized = true;
    return true;
}

void SoundDecoder_Quit()
{
    if (!sInitialized) {
        return;
    }
    // Each call takes its sample off the list, which is how the loop ends. This comes before the
    // decoders quit because freeing a sample calls its decoder's close.
    while (LinkedList_Size(sSamples) > 0) {
        SoundDecoder_FreeSample((Sound_Sample*)LinkedList_Front(sSamples));
    }
    LinkedList_Free(sSamples);
    sSamples = nullptr;
    for (DecoderEntry& entry : sDecoders) {
        if (entry.available) {
            entry.functions->quit();
            entry.available = false;
        }
    }
    free(sAvailable);
    sAvailable = nullptr;
    // Released after the samples, since SoundDecoder_FreeSample may still report an error.
    TError_FreeErrorPool(sErrorPool);
    sErrorPool = nullptr;
    sInitialized = false;
}

bool SoundDecoder_IsInitialized()
{
    return sInitialized;
}

// Never returns null: without a pool it gives a fixed message, and with no stored error an empty
// string.
const char* SoundDecoder_GetError()
{
    if (!sErrorPool) {
        return "Error: You should not call SoundDecoder_GetError while Sound is not initialized";
    }
    const char* text = TError_GetLastErrorStr(sErrorPool);
    return text ? text : "";
}

// Takes a printf-style format. Without a pool, before Init or after Quit, there is nowhere to
// store the text, so a fixed notice goes to stderr instead.
void SoundDecoder_SetError(const char* format, ...)
{
    if (!sErrorPool) {
        fprintf(stderr, "Error: You should not call SoundDecoder_SetError while Sound is not initialized\n");
        return;
    }
    va_list args;
    va_start(args, format);
    TError_SetErrorv(sErrorPool, 1, format, args);
    va_end(args);
}

void SoundDecoder_ClearError()
{
    if (sErrorPool) {
        TError_SetErrorNum(sErrorPool, 0);
    }
}

void SoundDecoder_GetLinkedVersion(SoundDecoder_Version* version)
{
    if (version) {
        version->major = 0;
        version->minor = 0;
        version->patch = 1;
    }
}

// Null until Init has succeeded and again after Quit. The array belongs to this module, so callers
// must neither free it nor keep it past Quit.
const SoundDecoder_DecoderInfo** SoundDecoder_AvailableDecoders()
{
    return sAvailable;
}

// On a null return the FILE still belongs to the caller, even with autoClose set. The object comes
// from calloc because StdioClose releases it with free.
SoundDecoder_Stream* SoundDecoder_StreamFromFP(FILE* file, bool autoClose)
{
    if (!file) {
        return nullptr;
    }
    SoundDecoder_Stream* s = (SoundDecoder_Stream*)calloc(1, sizeof(SoundDecoder_Stream));
    if (!s) {
        return nullptr;
    }
    s->seek = StdioSeek;
    s->read = StdioRead;
    s->write = StdioWrite;
    s->close = StdioClose;
    s->autoClose = autoClose;
    s->file = file;
    return s;
}

SoundDecoder_Stream* SoundDecoder_StreamFromFile(const char* path, const char* mode)
{
    if (!path || !*path || !mode || !*mode) {
        return nullptr;
    }
    FILE* f = fopen(path, mode);
    if (!f) {
        return nullptr;
    }
    SoundDecoder_Stream* s = SoundDecoder_StreamFromFP(f, true);
    if (!s) {
        // No stream took the file over, so it has to be closed here.
        fclose(f);
    }
    return s;
}

Sound_Sample* SoundDecoder_NewSampleFromFile(const char* path, const SoundDecoder_AudioInfo* desired,
                                             uint32_t bufferSize)
{
    if (!sInitialized) {
        SoundDecoder_SetError("SoundDecoder not initialized");
        return nullptr;
    }
    if (!path) {
        SoundDecoder_SetError("No file specified");
        return nullptr;
    }
    // "music.ogg" gives "ogg", and a path without a dot gives null. A dot in a folder name, as in
    // "a.b/c", gives "b/c", which matches no decoder's list, so the file is then tried by content
    // alone.
    const char* dot = strrchr(path, '.');
    const char* extension = dot ? dot + 1 : nullptr;
    SoundDecoder_Stream* stream = SoundDecoder_StreamFromFile(path, "rb");
    if (!stream) {
        SoundDecoder_SetError("Couldn't open file: %s", path);
        return nullptr;
    }
    return SoundDecoder_NewSample(stream, extension, desired, bufferSize);
}

// Takes ownership of the stream: each failure path with a stream closes it, so the caller must not
// close or reuse it afterwards. On success SoundDecoder_FreeSample closes it.
Sound_Sample* SoundDecoder_NewSample(SoundDecoder_Stream* stream, const char* extension,
                                     const SoundDecoder_AudioInfo* desired, uint32_t bufferSize)
{
    if (!sInitialized) {
        SoundDecoder_SetError("SoundDecoder not initialized");
        if (stream) {
            stream->close(stream);
        }
        return nullptr;
    }
    if (!stream) {
        SoundDecoder_SetError("No file specified");
        return nullptr;
    }
    Sound_Sample* sample = (Sound_Sample*)calloc(1, sizeof(Sound_Sample));
    SamplePrivate* internal = (SamplePrivate*)calloc(1, sizeof(SamplePrivate));
    // At least one byte is requested, because calloc may return null for size 0 and that would
    // look like running out of memory.
    void* buffer = calloc(1, bufferSize ? bufferSize : 1);
    if (!sample || !internal || !buffer) {
        free(sample);
        free(internal);
        free(buffer);
        stream->close(stream);
        SoundDecoder_SetError("Out of memory");
        return nullptr;
    }
    sample->opaque = internal;
    sample->buffer = buffer;
    sample->buffer_size = bufferSize;
    internal->stream = stream;
    internal->buffer = buffer;
    internal->bufferSize = bufferSize;
    // Copied before a decoder is tried, since SndfileOpen reads desired.format to choose the
    // output format.
    if (desired) {
        sample->desired = *desired;
    }

    bool opened = false;
    // The first pass tries decoders that list the extension. The extension is just a hint: the
    // second pass tries the others, so a WAV file named "song.dat" can still open.
    if (extension) {
        for (DecoderEntry& entry : sDecoders) {
            if (entry.available && ListsExtension(entry.functions->info, extension) &&
                TryDecoder(sample, entry.functions, extension)) {
                opened = true;
                break;
            }
        }
    }
    if (!opened) {
        for (DecoderEntry& entry : sDecoders) {
            // Skips the decoders that already failed in the first pass. With a null extension
            // nothing was tried there, so all available ones are tried here.
            if (entry.available && !(extension && ListsExtension(entry.functions->info, extension)) &&
                TryDecoder(sample, entry.functions, extension)) {
                opened = true;
                break;
            }
        }
    }
    if (!opened) {
        SoundDecoder_SetError("Unsupported codec");
        free(buffer);
        free(internal);
        free(sample);
        stream->close(stream);
        return nullptr;
    }
    // Zero in a desired field means no preference, and it is filled from what the decoder chose.
    if (!sample->desired.format) {
        sample->desired.format = sample->actual.format;
    }
    if (!sample->desired.channels) {
        sample->desired.channels = sample->actual.channels;
    }
    if (!sample->desired.rate) {
        sample->desired.rate = sample->actual.rate;
    }
    {
        std::lock_guard<std::mutex> lock(sSamplesMutex);
        LinkedList_PushBack(sSamples, sample);
    }
    return sample;
}

// The list lookup guards the free: a pointer that is not on the list is reported and left alone.
void SoundDecoder_FreeSample(Sound_Sample* sample)
{
    if (!sInitialized || !sample) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(sSamplesMutex);
        LinkedListNode* node = LinkedList_Find(sSamples, sample, nullptr);
        if (!node) {
            SoundDecoder_SetError("SoundDecoder_FreeSample: Internal Error, sample does not exist in linked list.");
            return;
        }
        LinkedList_Remove(sSamples, node);
    }
    // The sample is off the list now, so the rest runs without the lock. The decoder closes before
    // the stream because it reads through it.
    SamplePrivate* internal = (SamplePrivate*)sample->opaque;
    internal->functions->close(sample);
    internal->stream->close(internal->stream);
    // Both pointers normally name the same block, which must be freed once; the separate free
    // covers a public buffer pointer that was changed.
    if (internal->buffer != sample->buffer) {
        free(internal->buffer);
    }
    free(sample->buffer);
    free(internal);
    free(sample);
}

// Resizes the block used by later Decode calls. When realloc fails the old buffer and sizes stay
// valid, and size 0 still keeps one byte because realloc to 0 may free the block.
bool SoundDecoder_SetBufferSize(Sound_Sample* sample, uint32_t size)
{
    if (!CanOperate(sample)) {
        return false;
    }
    void* grown = realloc(sample->buffer, size ? size : 1);
    if (!grown) {
        SoundDecoder_SetError("Out of memory");
        return false;
    }
    SamplePrivate* internal = (SamplePrivate*)sample->opaque;
    sample->buffer = grown;
    sample->buffer_size = size;
    internal->buffer = grown;
    internal->bufferSize = size;
    return true;
}

// Decodes one block into sample->buffer, overwriting the previous one, and returns its byte count.
// After an error or the end it returns 0 until SoundDecoder_Rewind or SoundDecoder_Seek clears the
// flags.
uint32_t SoundDecoder_Decode(Sound_Sample* sample)
{
    if (!CanOperate(sample)) {
        return 0;
    }
    if (sample->flags & SOUND_SAMPLEFLAG_ERROR) {
        SoundDecoder_SetError("Cannot operate on sample due to previous error");
        return 0;
    }
    if (sample->flags & SOUND_SAMPLEFLAG_EOF) {
        SoundDecoder_SetError("Cannot operate on sample because already at EOF");
        return 0;
    }
    SamplePrivate* internal = (SamplePrivate*)sample->opaque;
    sample->flags &= ~SOUND_SAMPLEFLAG_EAGAIN;
    return internal->functions->read(sample);
}

// Decodes from the current position onwards and replaces the sample's buffer with one block
// holding it all. The flags end the loop, not the byte count. An error midway keeps what was
// decoded so far, so callers need to check the error flag as well as the total.
uint32_t SoundDecoder_DecodeAll(Sound_Sample* sample)
{
    if (!sample) {
        return 0;
    }
    SamplePrivate* internal = (SamplePrivate*)sample->opaque;
    // Nothing is left to decode, so the buffer is dropped and the sample is left with a null
    // buffer of size 0.
    if (sample->flags & (SOUND_SAMPLEFLAG_EOF | SOUND_SAMPLEFLAG_ERROR)) {
        free(sample->buffer);
        sample->buffer = internal->buffer = nullptr;
        sample->buffer_size = internal->bufferSize = 0;
        return 0;
    }
    unsigned char* block = nullptr;
    uint32_t total = 0;
    while (!(sample->flags & (SOUND_SAMPLEFLAG_EOF | SOUND_SAMPLEFLAG_ERROR))) {
        const uint32_t n = SoundDecoder_Decode(sample);
        if (n == 0) {
            continue;
        }
        unsigned char* grown = (unsigned char*)realloc(block, (size_t)total + n);
        if (!grown) {
            sample->flags |= SOUND_SAMPLEFLAG_ERROR;
            SoundDecoder_SetError("Out of memory");
            free(block);
            return n;
        }
        block = grown;
        // Copied out each time because the next Decode call writes over sample->buffer.
        memcpy(block + total, sample->buffer, n);
        total += n;
    }
    free(sample->buffer);
    sample->buffer = internal->buffer = block;
    sample->buffer_size = internal->bufferSize = total;
    return total;
}

bool SoundDecoder_Rewind(Sound_Sample* sample)
{
    if (!CanOperate(sample)) {
        return false;
    }
    SamplePrivate* internal = (SamplePrivate*)sample->opaque;
    if (!internal->functions->rewind(sample)) {
        sample->flags |= SOUND_SAMPLEFLAG_ERROR;
        SoundDecoder_SetError("Rewind failed");
        return false;
    }
    // Cleared only after the decoder has moved, so that SoundDecoder_Decode accepts the sample
    // again, even one that had reached its end.
    sample->flags &= ~(SOUND_SAMPLEFLAG_EOF | SOUND_SAMPLEFLAG_ERROR | SOUND_SAMPLEFLAG_EAGAIN);
    return true;
}

// Moves to a time in milliseconds. A sample that is not seekable is refused without being marked
// as failed, so it can go on decoding; a seek that fails sets the error flag and stops decoding.
bool SoundDecoder_Seek(Sound_Sample* sample, uint32_t ms)
{
    if (!CanOperate(sample)) {
        return false;
    }
    if (!(sample->flags & SOUND_SAMPLEFLAG_CANSEEK)) {
        SoundDecoder_SetError("Sound sample is not seekable");
        return false;
    }
    SamplePrivate* internal = (SamplePrivate*)sample->opaque;
    if (!internal->functions->seek(sample, ms)) {
        sample->flags |= SOUND_SAMPLEFLAG_ERROR;
        SoundDecoder_SetError("Seek failed");
        return false;
    }
    sample->flags &= ~(SOUND_SAMPLEFLAG_EOF | SOUND_SAMPLEFLAG_ERROR | SOUND_SAMPLEFLAG_EAGAIN);
    return true;
}

// The length in milliseconds worked out when the sample was opened. It is -1 when the length is
// unknown or the module is not initialised, and 0 for a null sample.
int32_t SoundDecoder_GetDuration(const Sound_Sample* sample)
{
    if (!sInitialized) {
        return -1;
    }
    if (!sample) {
        return 0;
    }
    return ((const SamplePrivate*)sample->opaque)->totalTime;
}
