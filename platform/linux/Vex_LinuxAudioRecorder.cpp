#include "Vex_LinuxAudioRecorder.h"

#include "Vex_LuaContext.h"
#include "Vex_Runtime.h"
#include "Vex_Scheduler.h"

#include <sndfile.h>

#include <algorithm>

namespace Vex {

// Delivers the permission answer in the next frame, if the recorder still lives.
class LinuxAudioRecorder::AnswerTask : public Task {
public:
    explicit AnswerTask(const std::shared_ptr<std::atomic<LinuxAudioRecorder*>>& link) : fLink(link) {}

    void operator()(Scheduler&) override
    {
        if (LinuxAudioRecorder* recorder = fLink->load()) {
            recorder->Answer();
        }
    }

private:
    std::shared_ptr<std::atomic<LinuxAudioRecorder*>> fLink;
};

LinuxAudioRecorder::LinuxAudioRecorder(const LuaStateHolder& stateHandle, Vex_Allocator* allocator,
                                       const char* path)
    : PlatformAudioRecorder(stateHandle, allocator, path),
      fLink(std::make_shared<std::atomic<LinuxAudioRecorder*>>(this)),
      fAnswerPending(false),
      fStopRequested(false),
      fAudioInitialized(false),
      fDevice(0),
      fFile(nullptr)
{
}

LinuxAudioRecorder::~LinuxAudioRecorder()
{
    fLink->store(nullptr);
    Close();
    if (fAudioInitialized) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void LinuxAudioRecorder::Start()
{
    if (fIsRecording) {
        return;
    }
    fStopRequested = false;
    if (fAnswerPending) {
        return;
    }
    lua_State* L = GetLuaState();
    Runtime* runtime = L ? LuaContext::GetRuntime(L) : nullptr;
    if (runtime) {
        fAnswerPending = true;
        runtime->GetScheduler().Append(new AnswerTask(fLink));
    }
}

void LinuxAudioRecorder::Stop()
{
    if (!fIsRecording) {
        fStopRequested = true;
        return;
    }
    Close();
    PlatformAudioSessionManager::GetInstance()->RestoreAudioSessionCategoryIfNecessary();
    fIsRecording = false;
}

void LinuxAudioRecorder::Close()
{
    // Closing the device waits for a capture callback under way and ends
    // them all: nothing is written to the file after it is closed.
    if (fDevice) {
        SDL_CloseAudioDevice(fDevice);
        fDevice = 0;
    }
    if (fFile) {
        sf_close(fFile);
        fFile = nullptr;
    }
}

void LinuxAudioRecorder::Answer()
{
    fAnswerPending = false;
    if (fIsRecording || fStopRequested) {
        return;
    }
    if (!fAudioInitialized) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            return;  // refused
        }
        fAudioInitialized = true;
    }
    const int rate = (int)std::min<U32>(fSampleRate, 0x7fffffff);
    SDL_AudioSpec want = {};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    // Half a second of 16-bit samples, at most 64 KiB.
    want.samples = (Uint16)std::max(1, std::min(rate / 2, 32768));
    want.callback = &LinuxAudioRecorder::Capture;
    want.userdata = this;
    SDL_AudioSpec got = {};
    fDevice = SDL_OpenAudioDevice(nullptr, 1, &want, &got, 0);
    if (!fDevice) {
        return;  // refused: no capture device
    }
    if (!fFilePath.IsEmpty()) {
        SF_INFO info = {};
        info.samplerate = rate;
        info.channels = 1;
        info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;  // big-endian, as AIFF is
        fFile = sf_open(fFilePath.GetString(), SFM_WRITE, &info);
        if (!fFile) {
            Close();
            return;
        }
    }
    PlatformAudioSessionManager::GetInstance()->SetImplicitRecordingModeIfNecessary();
    fIsRecording = true;
    SDL_PauseAudioDevice(fDevice, 0);
}

void LinuxAudioRecorder::Capture(void* user, Uint8* stream, int length)
{
    LinuxAudioRecorder* recorder = static_cast<LinuxAudioRecorder*>(user);
    if (recorder->fFile && length > 0) {
        sf_write_short(recorder->fFile, reinterpret_cast<const short*>(stream), length / 2);
    }
}

} // namespace Vex
