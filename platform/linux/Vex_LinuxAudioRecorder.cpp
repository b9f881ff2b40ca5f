/*
 * Records mono 16-bit sound to an AIFF file, either from SDL's capture device or from a sound file
 * read beforehand. Start only notes the time and queues AnswerTask; Answer then opens source and
 * file, and Capture or InputTask writes until Stop closes them. Tasks may outlive the recorder, so
 * they hold a shared link that the destructor sets to null. Capture runs on SDL's thread, so fFile
 * is opened before the device is unpaused and closed after the device.
 */
#include "Vex_LinuxAudioRecorder.h"

#include "Vex_LuaContext.h"
#include "Vex_Runtime.h"
#include "Vex_Scheduler.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vex {

namespace {

// The input file (--audio-in), mixed to mono, and the game time it starts at.
struct Input {
    std::vector<float> samples;
    U32 rate = 0;
    U64 origin = 0;
};
// While this is null, recordings use the capture device.
Input* sInput = nullptr;

} // namespace

bool LinuxAudioRecorder::SetInputFile(const std::string& path, std::string& error)
{
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file) {
        // With no handle to ask, a null argument gives the error of the failed open.
        error = "cannot read " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    std::vector<float> frames((size_t)info.frames * (size_t)info.channels);
    const sf_count_t read = sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    if (info.samplerate <= 0 || info.channels <= 0 || read < 0) {
        error = "cannot read " + path + ": no sound in it";
        return false;
    }
    // Reached only when the read worked, so a failed call leaves the earlier input in place.
    static Input input;
    input.rate = (U32)info.samplerate;
    input.samples.assign((size_t)read, 0.0f);
    for (size_t i = 0; i < (size_t)read; ++i) {
        float sum = 0.0f;
        for (int c = 0; c < info.channels; ++c) {
            sum += frames[i * (size_t)info.channels + (size_t)c];
        }
        // The mean of the channels: 0.5 and -0.1 give 0.2.
        input.samples[i] = sum / (float)info.channels;
    }
    sInput = &input;
    return true;
}

void LinuxAudioRecorder::SetInputOrigin(U64 origin)
{
    // Without an input the origin is dropped, so SetInputFile has to come first.
    if (sInput) {
        sInput->origin = origin;
    }
}

// While a recording hears the input file, writes what it heard each frame.
class LinuxAudioRecorder::InputTask : public Task {
public:
    explicit InputTask(const std::shared_ptr<std::atomic<LinuxAudioRecorder*>>& link) : Task(true), fLink(link) {}

    void operator()(Scheduler&) override
    {
        LinuxAudioRecorder* recorder = fLink->load();
        // Close clears fFromInput, so a stopped recording ends its task on the next run.
        if (!recorder || !recorder->fFromInput || !recorder->fIsRecording) {
            SetKeep(false);
            return;
        }
        recorder->WriteInputUntil(recorder->Now());
    }

private:
    std::shared_ptr<std::atomic<LinuxAudioRecorder*>> fLink;
};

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
      fFile(nullptr),
      fFromInput(false),
      fRequestedAt(0),
      fFramesWritten(0)
{
}

LinuxAudioRecorder::~LinuxAudioRecorder()
{
    // Cleared first, so that a queued task finds no recorder. The device has to be closed before
    // SDL's audio is shut down.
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
    // Start, Stop, Start before the answer leaves fStopRequested false and one answer pending,
    // which serves the last Start.
    if (fAnswerPending) {
        return;
    }
    lua_State* L = GetLuaState();
    Runtime* runtime = L ? LuaContext::GetRuntime(L) : nullptr;
    if (runtime) {
        // The moment of the call, not of the answer: a recording from the input file also covers
        // the time between.
        fRequestedAt = runtime->GetAbsoluteTime();
        fAnswerPending = true;
        runtime->GetScheduler().Append(new AnswerTask(fLink));
    }
}

void LinuxAudioRecorder::Stop()
{
    if (!fIsRecording) {
        // Nothing to close yet; a pending Answer sees the flag and does not begin.
        fStopRequested = true;
        return;
    }
    if (fFromInput) {
        // Writes the stretch since the last InputTask run, while the file is still open.
        WriteInputUntil(Now());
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
    fFromInput = false;
}

U64 LinuxAudioRecorder::Now() const
{
    lua_State* L = GetLuaState();
    Runtime* runtime = L ? LuaContext::GetRuntime(L) : nullptr;
    // Without a runtime, fRequestedAt makes WriteInputUntil find no new frames.
    return runtime ? runtime->GetAbsoluteTime() : fRequestedAt;
}

void LinuxAudioRecorder::WriteInputUntil(U64 now)
{
    if (!sInput || !fFile || now < fRequestedAt) {
        return;
    }
    // Frame k of the recording is the input at game time fRequestedAt + k / rate.
    const U64 rate = std::max<U32>(1, std::min<U32>(fSampleRate, 0x7fffffff));
    // With the origin at 2 s, a request at 5 s and a rate of 8000, first is 24000. A request
    // before the origin starts at the input's beginning.
    const U64 first = fRequestedAt > sInput->origin
                          ? (U64)((unsigned __int128)(fRequestedAt - sInput->origin) * rate / 1000000000u)
                          : 0;
    const U64 frames = (U64)((unsigned __int128)(now - fRequestedAt) * rate / 1000000000u);
    std::vector<short> out;
    // The inner min keeps the unsigned difference from wrapping; 1 << 20 limits only the
    // reservation, not the output.
    out.reserve((size_t)std::min<U64>(frames - std::min(frames, fFramesWritten), 1u << 20));
    const std::vector<float>& in = sInput->samples;
    for (U64 k = fFramesWritten; k < frames; ++k) {
        // Linear interpolation at the input's rate.
        const double at = (double)(first + k) * sInput->rate / (double)rate;
        // An 11025 Hz input recorded at 44100 Hz puts frame 5 at 1.25: sample 1 plus a quarter of
        // the step to sample 2. Samples past the end read as silence.
        const size_t i = (size_t)at;
        const double frac = at - (double)i;
        const double a = i < in.size() ? in[i] : 0.0;
        const double b = i + 1 < in.size() ? in[i + 1] : 0.0;
        // libsndfile reads 16-bit samples as s / 32768.
        const double v = std::max(-32768.0, std::min(32767.0, (a + (b - a) * frac) * 32768.0));
        // 1.0 scales to 32768 and is held at 32767, so the cast cannot wrap.
        out.push_back((short)std::lrint(v));
    }
    if (!out.empty()) {
        sf_write_short(fFile, out.data(), (sf_count_t)out.size());
    }
    // The count never goes back, so no frame is written twice.
    fFramesWritten = std::max(fFramesWritten, frames);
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
    if (sInput) {
        if (!OpenFile(rate)) {
            return;
        }
        fFromInput = true;
        fFramesWritten = 0;
        PlatformAudioSessionManager::GetInstance()->SetImplicitRecordingModeIfNecessary();
        fIsRecording = true;
        if (Runtime* runtime = LuaContext::GetRuntime(GetLuaState())) {
            runtime->GetScheduler().Append(new InputTask(fLink));
        }
        return;
    }
    SDL_AudioSpec want = {};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    // About 20 ms a buffer (a power of two): a stop loses at most that much.
    Uint16 samples = 64;
    // 8000 Hz gives 256 samples (32 ms), 44100 Hz gives 1024 (23 ms).
    while (samples < 4096 && samples * 50 < rate) {
        samples *= 2;
    }
    want.samples = samples;
    want.callback = &LinuxAudioRecorder::Capture;
    want.userdata = this;
    SDL_AudioSpec got = {};
    // No changes are allowed, so SDL converts to the wanted rate and format, on which the file's
    // header relies. The device starts paused.
    fDevice = SDL_OpenAudioDevice(nullptr, 1, &want, &got, 0);
    if (!fDevice) {
        return;  // refused: no capture device
    }
    if (!OpenFile(rate)) {
        Close();
        return;
    }
    PlatformAudioSessionManager::GetInstance()->SetImplicitRecordingModeIfNecessary();
    fIsRecording = true;
    SDL_PauseAudioDevice(fDevice, 0);
}

bool LinuxAudioRecorder::OpenFile(int rate)
{
    // An empty path records without a file; both writers skip a null fFile.
    if (fFilePath.IsEmpty()) {
        return true;
    }
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;  // big-endian, as AIFF is
    fFile = sf_open(fFilePath.GetString(), SFM_WRITE, &info);
    return fFile != nullptr;
}

void LinuxAudioRecorder::Capture(void* user, Uint8* stream, int length)
{
    LinuxAudioRecorder* recorder = static_cast<LinuxAudioRecorder*>(user);
    if (recorder->fFile && length > 0) {
        // length is in bytes, two a sample: 2048 bytes are 1024 samples.
        sf_write_short(recorder->fFile, reinterpret_cast<const short*>(stream), length / 2);
    }
}

} // namespace Vex
