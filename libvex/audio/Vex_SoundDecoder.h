// The sound decoder: turns sound files into raw PCM for the mixer, a chunk at
// a time or all at once, through a table of decoders (one here, over
// libsndfile, reading through the stream object with sf_open_virtual). Free
// functions over one process-wide state; failures are kept per thread and
// read with SoundDecoder_GetError.
#pragma once

#include <cstdint>
#include <cstdio>

// Format words: the low byte is the sample size in bits, 0x8000 signed,
// 0x1000 big-endian.
enum {
    kSoundFormatU8 = 0x0008,
    kSoundFormatS8 = 0x8008,
    kSoundFormatU16LSB = 0x0010,
    kSoundFormatU16MSB = 0x1010,
    kSoundFormatS16LSB = 0x8010,
    kSoundFormatS16MSB = 0x9010,
};

// Sample flags.
enum : uint32_t {
    SOUND_SAMPLEFLAG_NONE = 0,
    SOUND_SAMPLEFLAG_CANSEEK = 1u,
    SOUND_SAMPLEFLAG_EOF = 1u << 29,
    SOUND_SAMPLEFLAG_ERROR = 1u << 30,
    SOUND_SAMPLEFLAG_EAGAIN = 1u << 31,
};

struct SoundDecoder_AudioInfo {
    uint16_t format;
    uint8_t channels;
    uint32_t rate;
};

struct SoundDecoder_DecoderInfo {
    const char** extensions;  // null-terminated
    const char* description;
    const char* author;
    const char* url;
};

struct SoundDecoder_Version {
    int major, minor, patch;
};

// The stream object: a C file behind four functions.
struct SoundDecoder_Stream {
    long (*seek)(SoundDecoder_Stream* stream, long offset, int whence);
    size_t (*read)(SoundDecoder_Stream* stream, void* buffer, size_t size, size_t count);
    size_t (*write)(SoundDecoder_Stream* stream, const void* data, size_t size, size_t count);
    int (*close)(SoundDecoder_Stream* stream);
    bool autoClose;
    FILE* file;
};

struct Sound_Sample {
    void* opaque;  // the private record
    const SoundDecoder_DecoderInfo* decoder;
    SoundDecoder_AudioInfo desired;
    SoundDecoder_AudioInfo actual;
    void* buffer;
    uint32_t buffer_size;
    uint32_t flags;
};

bool SoundDecoder_Init();
void SoundDecoder_Quit();
bool SoundDecoder_IsInitialized();
const char* SoundDecoder_GetError();
void SoundDecoder_SetError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void SoundDecoder_ClearError();
void SoundDecoder_GetLinkedVersion(SoundDecoder_Version* version);
const SoundDecoder_DecoderInfo** SoundDecoder_AvailableDecoders();

Sound_Sample* SoundDecoder_NewSampleFromFile(const char* path, const SoundDecoder_AudioInfo* desired,
                                             uint32_t bufferSize);
// Takes the stream (closed with the sample, or at once on failure).
Sound_Sample* SoundDecoder_NewSample(SoundDecoder_Stream* stream, const char* extension,
                                     const SoundDecoder_AudioInfo* desired, uint32_t bufferSize);
void SoundDecoder_FreeSample(Sound_Sample* sample);
bool SoundDecoder_SetBufferSize(Sound_Sample* sample, uint32_t size);
uint32_t SoundDecoder_Decode(Sound_Sample* sample);
uint32_t SoundDecoder_DecodeAll(Sound_Sample* sample);
bool SoundDecoder_Rewind(Sound_Sample* sample);
bool SoundDecoder_Seek(Sound_Sample* sample, uint32_t ms);
// Milliseconds; 0 for a null sample, -1 when not initialised.
int32_t SoundDecoder_GetDuration(const Sound_Sample* sample);

SoundDecoder_Stream* SoundDecoder_StreamFromFile(const char* path, const char* mode);
SoundDecoder_Stream* SoundDecoder_StreamFromFP(FILE* file, bool autoClose);

// Case-insensitive; a null string is less than any other.
int SoundDecoder_strcasecmp(const char* a, const char* b);
