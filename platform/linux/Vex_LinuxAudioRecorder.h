// The recorder on Linux (media.newRecording): SDL2's audio capture in signed
// 16-bit mono at the recorder's rate, in buffers of about 20 ms, written with
// libsndfile to an AIFF file of 16-bit big-endian PCM (an existing file is
// replaced). The permission answer comes in the frame after Start: granted
// when a capture device opens, else refused (the recorder stays idle and no
// file is made). With an input file (--audio-in) there is no capture device:
// the microphone hears that file from time 0 of the game's clock, and a
// recording holds exactly the game time from Start to Stop.
#pragma once

#include "Vex_PlatformAudio.h"

#include <SDL.h>

#include <atomic>
#include <memory>
#include <string>

typedef struct sf_private_tag SNDFILE;

namespace Vex {

class LinuxAudioRecorder : public PlatformAudioRecorder {
public:
    LinuxAudioRecorder(const LuaStateHolder& stateHandle, Vex_Allocator* allocator, const char* path);
    ~LinuxAudioRecorder() override;

    void Start() override;
    void Stop() override;

    // The input file every recorder hears instead of a capture device (any
    // format libsndfile reads, mixed to mono); false with the reason.
    static bool SetInputFile(const std::string& path, std::string& error);
    // The game-clock time (ns) at which the input file starts.
    static void SetInputOrigin(U64 origin);

private:
    class AnswerTask;
    class InputTask;

    // The permission answer: opens the capture device and the file, and
    // starts recording, unless a Stop came first.
    void Answer();
    void Close();
    // Creates the recording's file (none without a path); false on failure.
    bool OpenFile(int rate);
    // The game clock now (ns).
    U64 Now() const;
    // Writes the input file's signal from the start of the recording up to now.
    void WriteInputUntil(U64 now);
    static void Capture(void* user, Uint8* stream, int length);

    // Pending answers reach the recorder through this cell; cleared when it dies.
    std::shared_ptr<std::atomic<LinuxAudioRecorder*>> fLink;
    bool fAnswerPending;
    bool fStopRequested;
    bool fAudioInitialized;
    SDL_AudioDeviceID fDevice;
    SNDFILE* fFile;
    bool fFromInput;
    U64 fRequestedAt;  // game time of the Start that began the recording
    U64 fFramesWritten;
};

} // namespace Vex
