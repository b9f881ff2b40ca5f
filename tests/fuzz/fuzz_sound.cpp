// Sound decoding: any bytes as a WAV, AIFF, FLAC, Ogg or MP3 file (the first
// byte picks the extension), converted to 16-bit stereo, decoded in pieces,
// sought and rewound.
#include "fuzz_support.h"

#include "Vex_SoundDecoder.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    static const bool initialized = SoundDecoder_Init();
    if (!initialized) return 0;
    static const char* const kExtensions[] = {"wav", "aiff", "flac", "ogg", "mp3"};
    const std::string name = std::string("input.") + kExtensions[data[0] % 5];
    const std::string path = FuzzSupport::WriteInput(data + 1, size - 1, name.c_str());

    SoundDecoder_AudioInfo desired = {kSoundFormatS16LSB, 2, 44100};
    Sound_Sample* sample = SoundDecoder_NewSampleFromFile(path.c_str(), &desired, 4096);
    if (!sample) return 0;
    SoundDecoder_GetDuration(sample);
    // A hostile header may claim hours of sound: decode a bounded amount.
    for (int i = 0; i < 64; ++i) {
        if (SoundDecoder_Decode(sample) == 0) break;
    }
    SoundDecoder_Seek(sample, 10);
    SoundDecoder_Decode(sample);
    SoundDecoder_Rewind(sample);
    SoundDecoder_Decode(sample);
    SoundDecoder_FreeSample(sample);
    return 0;
}
