/*
 * Plays media sounds through OpenAL on the mixer's context, while a service polls its registered
 * clients, either from its own thread or from the mixer's render hook. Scope takes the service's
 * recursive mutex and makes the context current for the calling thread; the clients' AL calls run
 * inside one, their own or the one held around Poll. Long sounds are decoded piece by piece into a
 * queue of buffers that polling refills, while event sounds sit whole in one buffer. A client
 * whose Poll returns true is deleted by the service. Open has to succeed before clients can make
 * sources.
 */
#define AL_ALEXT_PROTOTYPES
#include "Vex_LinuxMediaSounds.h"

#include "Vex_ALmixer.h"
#include "Vex_PlatformOpenALPlayer.h"
#include "Vex_SoundDecoder.h"

#include <AL/alext.h>

#include <algorithm>
#include <chrono>
#include <pthread.h>

namespace Vex {

namespace {

// How often the thread looks at the sounds.
const auto kPollInterval = std::chrono::milliseconds(10);

// Half a second of sound per buffer, within 16 and 64 KiB, in whole frames.
U32 BufferSizeFor(const SoundDecoder_AudioInfo& info)
{
    // The low byte of the format is its bits per sample: 16-bit stereo gives 2 * 2 = 4 bytes. The
    // minimum of 1 keeps the modulo below from dividing by zero.
    const U32 frame = (U32)std::max(1, (int)info.channels * ((info.format & 0xFF) / 8));
    // 44100 Hz in 4-byte frames gives 88200, cut to 65536; 8000 Hz mono gives 8000, raised to
    // 16384.
    U32 size = (U32)(info.rate * 0.5 * frame);
    if (size > 65536 && frame < size) {
        size = 65536;
    } else if (size < 16384) {
        size = 16384;
    }
    // With 12-byte frames 65536 becomes 65532, so no buffer ends inside a frame.
    return size - size % frame;
}

// A sample decoding to 16-bit signed native-order data (channels and rate as
// the file has them), or null.
Sound_Sample* OpenSample(const char* path, U32 bufferSize)
{
    if (!path || !*path) {
        return nullptr;
    }
    if (!SoundDecoder_IsInitialized() && !SoundDecoder_Init()) {
        return nullptr;
    }
    SoundDecoder_AudioInfo desired = {kSoundFormatS16LSB, 0, 0};
    return SoundDecoder_NewSampleFromFile(path, &desired, bufferSize);
}

} // namespace

// ----------------------------------------------------------------------------
// LinuxSoundService

LinuxSoundService::~LinuxSoundService()
{
    // The thread is joined without holding the mutex, since its Poll needs that mutex to finish.
    // Afterwards nothing polls the clients that are deleted below.
    if (fRunning.exchange(false)) {
        if (fThread.joinable()) {
            fThread.join();
        } else {
            // Without a thread the hook was installed, and it must not call a destroyed service.
            ALmixer_SetRenderHook(nullptr, nullptr);
        }
    }
    if (!fOpened) {
        return;
    }
    {
        Scope scope(*this);
        std::vector<LinuxSoundClient*> clients;
        // Each client's destructor calls Remove, which would change the vector during the loop, so
        // the list is moved out first.
        clients.swap(fClients);
        for (LinuxSoundClient* client : clients) {
            delete client;
        }
    }
    // Comes last because the clients' sources and buffers had to be deleted while the context
    // still existed.
    PlatformOpenALPlayer::ReleaseInstance();
}

bool LinuxSoundService::Open()
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    // A set context means that polling has already been arranged; a second call must not start
    // another thread.
    if (fContext) {
        return true;
    }
    // The mixer's device and context: kept open while the service lives.
    if (!fOpened) {
        PlatformOpenALPlayer::SharedInstance();
        // Set even if the output then fails to open, so that the destructor releases the instance
        // and a retry does not ask for it again.
        fOpened = true;
    }
    if (!PlatformOpenALPlayer::GetExistingInstance()->OpenOutput() || !(fContext = alcGetCurrentContext())) {
        return false;
    }
    // Set before the thread starts, or Run could see false and end at once.
    fRunning = true;
    if (ALmixer_GetOutput() == ALmixer_OutputLockstep) {
        ALmixer_SetRenderHook(&LinuxSoundService::PollHook, this);
    } else {
        fThread = std::thread([this] { Run(); });
    }
    return true;
}

void LinuxSoundService::Add(LinuxSoundClient* client)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    fClients.push_back(client);
}

void LinuxSoundService::Remove(LinuxSoundClient* client)
{
    std::lock_guard<std::recursive_mutex> lock(fMutex);
    // Removing a client that is not listed does nothing, so it may be removed first and again by
    // its destructor.
    fClients.erase(std::remove(fClients.begin(), fClients.end(), client), fClients.end());
}

void LinuxSoundService::Run()
{
    pthread_setname_np(pthread_self(), "vex-media");
    while (fRunning.load()) {
        Poll();
        // Sleeps with the mutex released, which lets other threads use the players between polls.
        std::this_thread::sleep_for(kPollInterval);
    }
}

void LinuxSoundService::PollHook(void* service)
{
    static_cast<LinuxSoundService*>(service)->Poll();
}

void LinuxSoundService::Poll()
{
    Scope scope(*this);
    // A client may be removed (destroyed by another) during a poll.
    const std::vector<LinuxSoundClient*> clients = fClients;
    for (LinuxSoundClient* client : clients) {
        // Only the pointer value is compared, so a client destroyed earlier in this pass is
        // skipped without being touched.
        if (std::find(fClients.begin(), fClients.end(), client) == fClients.end()) {
            continue;
        }
        if (client->Poll()) {
            // Poll returned true: the service takes over the client's deletion.
            Remove(client);
            delete client;
        }
    }
}

// Scopes may nest: the mutex is recursive, and each one puts back the context it found.
LinuxSoundService::Scope::Scope(LinuxSoundService& service) : fLock(service.fMutex), fPrevious(alcGetThreadContext())
{
    alcSetThreadContext(service.fContext);
}

LinuxSoundService::Scope::~Scope()
{
    // Runs before the members are destroyed, so the context is restored while the mutex is still
    // held.
    alcSetThreadContext(fPrevious);
}

// ----------------------------------------------------------------------------
// LinuxStreamQueue

bool LinuxStreamQueue::Create()
{
    // Clears an older error, so that the check below concerns only these two calls.
    alGetError();
    alGenSources(1, &fSource);
    alGenBuffers(kNumBuffers, fBuffers);
    if (alGetError() != AL_NO_ERROR) {
        Destroy();
        return false;
    }
    // The position is relative to the listener, so moving the listener does not change the sound.
    alSourcei(fSource, AL_SOURCE_RELATIVE, AL_TRUE);
    return true;
}

void LinuxStreamQueue::Destroy()
{
    if (fSource) {
        alSourceStop(fSource);
        // Detaches the queue first, because OpenAL refuses to delete a buffer that is still
        // attached to a source.
        alSourcei(fSource, AL_BUFFER, 0);
        alDeleteSources(1, &fSource);
        fSource = 0;
    }
    if (fBuffers[0]) {
        alDeleteBuffers(kNumBuffers, fBuffers);
        std::fill(fBuffers, fBuffers + kNumBuffers, 0);
    }
}

void LinuxStreamQueue::Clear()
{
    // Stopping a started source marks its whole queue as processed, which is what allows the loop
    // to take out every buffer.
    alSourceStop(fSource);
    ALint processed = 0;
    alGetSourcei(fSource, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(fSource, 1, &buffer);
    }
}

// Fills the buffers from the reader's current position but does not start the source. A short
// sound may use only some of them.
void LinuxStreamQueue::Restart(const Reader& read)
{
    Clear();
    for (ALuint buffer : fBuffers) {
        if (!read(buffer)) {
            break;
        }
        alSourceQueueBuffers(fSource, 1, &buffer);
    }
}

// Returns true only once the source has stopped with nothing left in its queue, which is the end
// of the sound.
bool LinuxStreamQueue::Refill(const Reader& read)
{
    ALint processed = 0;
    alGetSourcei(fSource, AL_BUFFERS_PROCESSED, &processed);
    for (ALint i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(fSource, 1, &buffer);
        // A buffer that gets no data stays out of the queue. Near the end the queue therefore
        // shrinks until it is empty.
        if (read(buffer)) {
            alSourceQueueBuffers(fSource, 1, &buffer);
        }
    }
    ALint state = AL_PLAYING, queued = 0;
    alGetSourcei(fSource, AL_SOURCE_STATE, &state);
    alGetSourcei(fSource, AL_BUFFERS_QUEUED, &queued);
    // A paused source also returns here and so is not taken for a finished one.
    if (state != AL_STOPPED) {
        return false;
    }
    if (queued > 0) {
        // Ran dry before a refill: go on with what is queued.
        alSourcePlay(fSource);
        return false;
    }
    return true;
}

// ----------------------------------------------------------------------------
// LinuxAudioPlayer

LinuxAudioPlayer::LinuxAudioPlayer(const LuaStateHolder& stateHandle, LinuxSoundService& service)
    : PlatformAudioPlayer(stateHandle), fService(service), fSample(nullptr), fFormat(0), fLoop(false), fPlaying(false), fStoppedOrPaused(false)
{
    fService.Add(this);
}

LinuxAudioPlayer::~LinuxAudioPlayer()
{
    // Taken first, so that a poll in progress finishes before the player leaves the list and its
    // sample is freed.
    LinuxSoundService::Scope scope(fService);
    fService.Remove(this);
    Close();
}

void LinuxAudioPlayer::Close()
{
    fQueue.Destroy();
    if (fSample) {
        SoundDecoder_FreeSample(fSample);
        fSample = nullptr;
    }
    fPlaying = false;
    fStoppedOrPaused = false;
}

bool LinuxAudioPlayer::Load(const char* path)
{
    LinuxSoundService::Scope scope(fService);
    // The previous sound is dropped before the new file is tried, so a failed load leaves the
    // player empty.
    Stop();
    Close();
    Sound_Sample* sample = OpenSample(path, 16384);
    if (!sample) {
        return false;
    }
    // The file had to be opened with a provisional size, because its rate and channels are known
    // only now.
    SoundDecoder_SetBufferSize(sample, BufferSizeFor(sample->desired));
    const ALenum format = ALmixer_GetFormat(sample);
    if (!format || !fQueue.Create()) {
        SoundDecoder_FreeSample(sample);
        return false;
    }
    // Stored only after everything succeeded; until then the failure path frees the local sample.
    fSample = sample;
    fFormat = format;
    alSourcef(fQueue.Source(), AL_GAIN, fVolume);
    return true;
}

bool LinuxAudioPlayer::Fill(ALuint buffer)
{
    U32 bytes = SoundDecoder_Decode(fSample);
    // Only a real end of file loops, not a decoding error, and only one more decode is tried, so a
    // file without data cannot loop forever.
    if (bytes == 0 && fLoop && (fSample->flags & SOUND_SAMPLEFLAG_EOF) && SoundDecoder_Rewind(fSample)) {
        bytes = SoundDecoder_Decode(fSample);
    }
    if (bytes == 0) {
        return false;
    }
    // alBufferData copies the data, so the decoder can reuse its buffer for the next chunk.
    alBufferData(buffer, fFormat, fSample->buffer, (ALsizei)bytes, (ALsizei)fSample->desired.rate);
    return true;
}

void LinuxAudioPlayer::Play()
{
    LinuxSoundService::Scope scope(fService);
    if (!fSample) {
        return;
    }
    fLoop = IsLooping();
    // A paused sound still counts as playing, so Play continues it; only a stopped or finished one
    // is rewound.
    if (!fPlaying) {
        SoundDecoder_Rewind(fSample);
        fPlaying = true;
        fStoppedOrPaused = false;
        fQueue.Restart([this](ALuint buffer) { return Fill(buffer); });
    }
    Resume();
}

void LinuxAudioPlayer::Stop()
{
    LinuxSoundService::Scope scope(fService);
    if (fPlaying) {
        // With this cleared Poll ignores the player, so stopping sends no completion.
        fPlaying = false;
        fStoppedOrPaused = true;
        fQueue.Clear();
    }
}

void LinuxAudioPlayer::Pause()
{
    LinuxSoundService::Scope scope(fService);
    if (fPlaying) {
        alSourcePause(fQueue.Source());
        fStoppedOrPaused = true;
    }
}

void LinuxAudioPlayer::Resume()
{
    LinuxSoundService::Scope scope(fService);
    // After Stop the queue is empty, so there is nothing to resume.
    if (!fPlaying) {
        return;
    }
    PlatformAudioSessionManager::GetInstance()->SetAudioSessionActive(true);
    const ALuint source = fQueue.Source();
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    // alSourcePlay on a source that is already playing would start its queue over.
    if (state != AL_PLAYING) {
        alSourcePlay(source);
    }
    fStoppedOrPaused = false;
    alSourcef(source, AL_GAIN, fVolume);
}

void LinuxAudioPlayer::SetVolume(float volume)
{
    LinuxSoundService::Scope scope(fService);
    // Kept in the field as well, so a volume set before Load is applied to the source made later.
    fVolume = volume;
    if (fQueue.Source()) {
        alSourcef(fQueue.Source(), AL_GAIN, volume);
    }
}

float LinuxAudioPlayer::GetVolume() const
{
    LinuxSoundService::Scope scope(const_cast<LinuxSoundService&>(fService));
    ALfloat gain = fVolume;
    if (fQueue.Source()) {
        alGetSourcef(fQueue.Source(), AL_GAIN, &gain);
    }
    return gain;
}

bool LinuxAudioPlayer::Poll()
{
    if (!fPlaying || fStoppedOrPaused) {
        return false;
    }
    if (fQueue.Refill([this](ALuint buffer) { return Fill(buffer); })) {
        // The end, by itself.
        fPlaying = false;
        // fPlaying is already false here, so a Play made from the callback rewinds and starts
        // afresh.
        NotificationCallback();
    }
    return false;
}

// ----------------------------------------------------------------------------
// LinuxEventSound

LinuxEventSound::LinuxEventSound(const LuaStateHolder& stateHandle, LinuxSoundService& service,
                                 Vex_Allocator* allocator)
    : PlatformEventSound(stateHandle), fService(service), fAllocator(allocator), fSource(0), fBuffer(0),
      fPlaying(false), fPendingEvents(0), fInPoll(false), fGoAfterPoll(false)
{
    fService.Add(this);
}

LinuxEventSound::~LinuxEventSound()
{
    LinuxSoundService::Scope scope(fService);
    fService.Remove(this);
    if (fSource) {
        alSourceStop(fSource);
        alSourcei(fSource, AL_BUFFER, 0);
        alDeleteSources(1, &fSource);
    }
    if (fBuffer) {
        alDeleteBuffers(1, &fBuffer);
    }
}

bool LinuxEventSound::Load(const char* path)
{
    LinuxSoundService::Scope scope(fService);
    Sound_Sample* sample = OpenSample(path, 16384);
    if (!sample) {
        return false;
    }
    // The whole file is decoded at once, so Poll has no buffers to refill and only watches for the
    // end.
    const U32 bytes = SoundDecoder_DecodeAll(sample);
    const ALenum format = ALmixer_GetFormat(sample);
    bool ok = bytes > 0 && format != 0;
    if (ok) {
        alGetError();
        alGenBuffers(1, &fBuffer);
        alBufferData(fBuffer, format, sample->buffer, (ALsizei)bytes, (ALsizei)sample->desired.rate);
        alGenSources(1, &fSource);
        alSourcei(fSource, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcei(fSource, AL_BUFFER, (ALint)fBuffer);
        // After a failure the handles stay set, and the destructor deletes them.
        ok = alGetError() == AL_NO_ERROR;
    }
    SoundDecoder_FreeSample(sample);
    return ok;
}

void LinuxEventSound::Play()
{
    LinuxSoundService::Scope scope(fService);
    if (!fSource) {
        return;
    }
    // Restarts a sound that is still playing. Both calls happen under the lock, so Poll does not
    // see the stop and only one completion follows.
    alSourceStop(fSource);
    alSourcePlay(fSource);
    fPlaying = true;
}

void LinuxEventSound::ReleaseOnComplete()
{
    bool go;
    {
        LinuxSoundService::Scope scope(fService);
        SetReleaseOnComplete(true);
        go = CanGo();
        if (go) {
            // Removed under the same lock as the decision, so the service can no longer poll or
            // delete it before the delete below.
            fService.Remove(this);
        }
    }
    if (go) {
        delete this;
    }
}

void LinuxEventSound::CompletionEventDestroyed()
{
    LinuxSoundService::Scope scope(fService);
    --fPendingEvents;
    if (!CanGo()) {
        return;
    }
    if (fInPoll) {
        // The event could not be queued (no Runtime): Poll's caller destroys it.
        fGoAfterPoll = true;
        return;
    }
    fService.Remove(this);
    // The scope is still open here, but its lock belongs to the service, not to this object.
    delete this;
}

bool LinuxEventSound::Poll()
{
    if (!fPlaying) {
        return false;
    }
    // Starts as playing, so a failed query does not end the sound.
    ALint state = AL_PLAYING;
    alGetSourcei(fSource, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
        return false;
    }
    fPlaying = false;
    if (HasListener() && GetLuaState()) {
        if (MEvent* event = CreateCompletionEvent(fAllocator, this)) {
            // Counted before scheduling, because an event that cannot be queued is destroyed
            // during the call and lowers the count again.
            ++fPendingEvents;
            // Keeps CompletionEventDestroyed from deleting this object while Poll is still using
            // it. Other threads wait for the service's lock and do not see the flag set.
            fInPoll = true;
            ScheduleDispatch(event);
            fInPoll = false;
            return fGoAfterPoll;
        }
    }
    return CanGo();
}

// ----------------------------------------------------------------------------
// LinuxVideoSound

LinuxVideoSound::LinuxVideoSound(LinuxSoundService& service) : fService(service), fPlaying(false), fMuted(false)
{
    fService.Add(this);
}

LinuxVideoSound::~LinuxVideoSound()
{
    LinuxSoundService::Scope scope(fService);
    fService.Remove(this);
    fQueue.Destroy();
    fAudio.Close();
}

bool LinuxVideoSound::Open(const std::string& url, const LinuxVideoDecoder::Options& options)
{
    LinuxSoundService::Scope scope(fService);
    // If the audio cannot be opened, no source is made.
    return fAudio.Open(url, options) && fQueue.Create();
}

bool LinuxVideoSound::Fill(ALuint buffer)
{
    // Half a second a chunk.
    if (fAudio.Read(fChunk, (size_t)fAudio.Rate() / 2) == 0) {
        return false;
    }
    // The chunk's size counts samples: half a second of 48000 Hz stereo is 48000 samples, or 96000
    // bytes. Anything but one channel is passed on as stereo.
    alBufferData(buffer, fAudio.Channels() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, fChunk.data(),
                 (ALsizei)(fChunk.size() * sizeof(int16_t)), (ALsizei)fAudio.Rate());
    return true;
}

void LinuxVideoSound::Play(double seconds)
{
    LinuxSoundService::Scope scope(fService);
    // Seeking comes before Restart, which decodes from the new position at once. If it fails, the
    // sound stays as it was.
    if (!fQueue.Source() || !fAudio.Seek(seconds)) {
        return;
    }
    fQueue.Restart([this](ALuint buffer) { return Fill(buffer); });
    alSourcef(fQueue.Source(), AL_GAIN, fMuted ? 0.0f : 1.0f);
    PlatformAudioSessionManager::GetInstance()->SetAudioSessionActive(true);
    alSourcePlay(fQueue.Source());
    fPlaying = true;
}

void LinuxVideoSound::Pause()
{
    LinuxSoundService::Scope scope(fService);
    if (fPlaying) {
        alSourcePause(fQueue.Source());
        // Unlike in the audio player, a pause ends playing here: the sound continues through Play
        // with a position, which seeks and fills the queue again.
        fPlaying = false;
    }
}

void LinuxVideoSound::SetMuted(bool muted)
{
    LinuxSoundService::Scope scope(fService);
    fMuted = muted;
    if (fQueue.Source()) {
        // Muting changes only the gain, so the stream keeps running and is at the right place when
        // unmuted.
        alSourcef(fQueue.Source(), AL_GAIN, muted ? 0.0f : 1.0f);
    }
}

bool LinuxVideoSound::Poll()
{
    if (fPlaying && fQueue.Refill([this](ALuint buffer) { return Fill(buffer); })) {
        fPlaying = false;
    }
    // Never asks the service to delete it, not even at the end, so Play can start it again.
    return false;
}

} // namespace Vex
