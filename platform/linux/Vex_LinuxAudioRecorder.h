// The recorder on Linux (media.newRecording): SDL2's audio capture in signed
// 16-bit mono at the recorder's rate, in half-second buffers, written with
// libsndfile to an AIFF file of 16-bit big-endian PCM (an existing file is
// replaced). The permission answer comes in the frame after Start: granted
// when a capture device opens, else refused (the recorder stays idle and no
// file is made).
#pragma once

#include "Vex_PlatformAudio.h"

#include <SDL.h>

#include <atomic>
#include <memory>

typedef struct sf_private_tag SNDFILE;

namespace Vex {

class LinuxAudioRecorder : public PlatformAudioRecorder {
public:
    LinuxAudioRecorder(const LuaStateHolder& stateHandle, Vex_Allocator* allocator, const char* path);
    ~LinuxAudioRecorder() override;

    void Start() override;
    void Stop() override;

private:
    class AnswerTask;

    // The permission answer: opens the capture device and the file, and
    // starts recording, unless a Stop came first.
    void Answer();
    void Close();
    static void Capture(void* user, Uint8* stream, int length);

    // Pending answers reach the recorder through this cell; cleared when it dies.
    std::shared_ptr<std::atomic<LinuxAudioRecorder*>> fLink;
    bool fAnswerPending;
    bool fStopRequested;
    bool fAudioInitialized;
    SDL_AudioDeviceID fDevice;
    SNDFILE* fFile;
};

} // namespace Vex
