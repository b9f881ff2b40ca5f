/*
 * Sends the mixer's sound to a WAV file and keeps an audio session's state in memory. Open writes
 * a provisional header, Start fixes the rate, and from then on RenderTo has one caller at a time:
 * the thread in real time, Advance in lockstep, and Finish once the thread is joined. fWritten
 * counts the rendered frames and ties the file's length to the clock. The session manager holds
 * category and activity in fields and other properties in fValues; interruptions go to the player,
 * and fEndAt carries a delayed end from EndInterruption to Poll.
 */
#include "Vex_LinuxAudio.h"

#include "Vex_ALmixer.h"
#include "Vex_Console.h"
#include "Vex_PlatformOpenALPlayer.h"

#include "Vex_Time.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace Vex {

namespace {

bool IsSet(const char* name)
{
    const char* value = getenv(name);
    return value && *value;
}

const U64 kOneSecond = 1000000000ull;

} // namespace

void LinuxChooseAudioOutput(bool headless, bool fileOut, bool lockstep)
{
    if (lockstep) {
        ALmixer_SetOutput(ALmixer_OutputLockstep, 0);
        return;
    }
    if (fileOut) {
        ALmixer_SetOutput(ALmixer_OutputLoopback, 0);
        return;
    }
    ALmixer_SetOutput(ALmixer_OutputDevice, 0);
    if (headless && !IsSet("ALSOFT_CONF") && !IsSet("ALSOFT_DRIVERS")) {
        // The overwrite flag matters for an ALSOFT_DRIVERS that exists but is empty: IsSet counts
        // it as unset, and without the flag setenv would leave it empty.
        setenv("ALSOFT_DRIVERS", "null", 1);
    }
}

// ---------------------------------------------------------------------------

namespace {

// Low byte first whatever the host's order: 0x1234 in 2 bytes is stored as 34 12. At most 4 bytes,
// the width of v.
void PutLE(unsigned char* p, U32 v, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        p[i] = (unsigned char)(v >> (8 * i));
    }
}

// The largest block, in frames. It sizes the stack buffers of RenderTo and Write, so Write must
// not be given more.
const U32 kRenderFrames = 4096;

} // namespace

LinuxAudioFile::LinuxAudioFile(const std::string& path, bool lockstep)
    : fPath(path), fLockstep(lockstep), fFile(nullptr), fOrigin(0), fRate(0), fWritten(0), fRunning(false)
{
}

LinuxAudioFile::~LinuxAudioFile()
{
    // The exchange lets only one of Finish and the destructor join the thread; a std::thread
    // destroyed while joinable ends the program.
    if (fRunning.exchange(false)) {
        fThread.join();
    }
    if (fFile) {
        WriteHeader();
        fclose(fFile);
    }
}

bool LinuxAudioFile::Open(std::string& error)
{
    if (fPath.empty()) {
        return true;
    }
    fFile = fopen(fPath.c_str(), "wb");
    if (!fFile) {
        error = "cannot write " + fPath + ": " + strerror(errno);
        return false;
    }
    // Leaves the position at byte 44, where the samples begin; sizes and rate are filled in when
    // the header is rewritten.
    WriteHeader();
    return true;
}

void LinuxAudioFile::Start()
{
    if (fRate != 0) {
        return;  // a relaunched game goes on in the same file
    }
    const U32 asked = PlatformOpenALPlayer::GetFrequency();
    fRate = asked ? asked : 44100;
    // Every later mixer renders at the file's rate.
    ALmixer_SetOutput(fLockstep ? ALmixer_OutputLockstep : ALmixer_OutputLoopback, fRate);
    if (!fLockstep) {
        // Set before the thread exists, or its loop could see false and end at once. The thread
        // reads fOrigin without a lock, so SetOrigin belongs before Start.
        fRunning = true;
        fThread = std::thread([this]() {
            pthread_setname_np(pthread_self(), "vex-audio-out");
            while (fRunning.load()) {
                RenderTo(Vex_GetAbsoluteTime());
                usleep(5000);
            }
        });
    }
}

void LinuxAudioFile::Advance(U64 now)
{
    if (fLockstep && fRate != 0) {
        RenderTo(now);
    }
}

void LinuxAudioFile::Finish(U64 now)
{
    // The thread is joined before the last rendering, so fWritten has one user; the time then
    // comes from the clock the thread rendered by.
    if (fRunning.exchange(false)) {
        fThread.join();
        now = Vex_GetAbsoluteTime();
    }
    if (fRate != 0) {
        RenderTo(now);
    }
    if (fFile) {
        WriteHeader();
        fclose(fFile);
        fFile = nullptr;
    }
}

void LinuxAudioFile::RenderTo(U64 now)
{
    if (now <= fOrigin) {
        return;
    }
    // The frames due since the origin: 1.5 s at 44100 Hz is 66150. Counting from the origin each
    // time keeps rounding from adding up, and 128 bits hold a product that would pass 64 bits
    // after about 4.8 days at that rate.
    const U64 target = (U64)((unsigned __int128)(now - fOrigin) * fRate / 1000000000u);
    float buffer[2 * kRenderFrames];
    while (fWritten < target) {
        // 10000 frames due go out as 4096, 4096 and 1808.
        const U32 n = (U32)std::min<U64>(target - fWritten, kRenderFrames);
        if (!ALmixer_RenderLoopback(buffer, n)) {
            // Silence stands in when the mixer renders nothing, so later sound keeps its place in
            // time.
            std::fill(buffer, buffer + 2 * n, 0.0f);
        }
        Write(buffer, n);
        fWritten += n;
    }
}

void LinuxAudioFile::Write(const float* frames, U32 count)
{
    if (!fFile) {
        return;
    }
    unsigned char bytes[4 * kRenderFrames];
    for (U32 i = 0; i < 2 * count; ++i) {
        // Limited before scaling, since a value past 1.0 would wrap in 16 bits; 1.0 becomes 32767
        // and -1.0 becomes -32767.
        const float v = std::max(-1.0f, std::min(1.0f, frames[i]));
        PutLE(bytes + 2 * i, (U32)(U16)(S16)lrintf(v * 32767.0f), 2);
    }
    fwrite(bytes, 4, count, fFile);
}

// The RIFF header for what has been written so far; the file position is kept.
void LinuxAudioFile::WriteHeader()
{
    const U32 rate = fRate ? fRate : 44100;
    // 4 bytes a frame, capped so that 36 + bytes still fits the 32-bit size field.
    const U64 bytes = std::min<U64>(fWritten * 4, 0xffffffffu - 36);
    unsigned char h[44];
    memcpy(h, "RIFF", 4);
    PutLE(h + 4, (U32)(36 + bytes), 4);
    memcpy(h + 8, "WAVEfmt ", 8);
    PutLE(h + 16, 16, 4);
    PutLE(h + 20, 1, 2);  // PCM
    PutLE(h + 22, 2, 2);  // stereo
    PutLE(h + 24, rate, 4);
    PutLE(h + 28, rate * 4, 4);
    PutLE(h + 32, 4, 2);
    PutLE(h + 34, 16, 2);
    memcpy(h + 36, "data", 4);
    PutLE(h + 40, (U32)bytes, 4);
    const long at = ftell(fFile);
    fseek(fFile, 0, SEEK_SET);
    fwrite(h, 1, sizeof(h), fFile);
    // A fresh file is at 0 and must stay just after the header; otherwise the position goes back
    // to the end of the samples.
    if (at > 0) {
        fseek(fFile, at, SEEK_SET);
    }
    fflush(fFile);
}

// ---------------------------------------------------------------------------

namespace {

PlatformAudioSessionManager* CreateManager()
{
    return new LinuxAudioSessionManager();
}

void DestroyManager(PlatformAudioSessionManager* manager)
{
    delete manager;
}

} // namespace

void LinuxAudioSessionManager::Install()
{
    PlatformAudioSessionManager::SetFactory(CreateManager, DestroyManager);
}

LinuxAudioSessionManager* LinuxAudioSessionManager::GetLinuxInstance()
{
    return dynamic_cast<LinuxAudioSessionManager*>(PlatformAudioSessionManager::GetInstance());
}

LinuxAudioSessionManager::LinuxAudioSessionManager()
    : fActive(false),
      fManual(false),
      fCategory(AudioSessionCode::kSoloAmbient),
      fSavedCategory(AudioSessionCode::kSoloAmbient),
      fInInterruption(false),
      fRefuseActivation(false),
      fEndAt(0)
{
}

LinuxAudioSessionManager::~LinuxAudioSessionManager() = default;

bool LinuxAudioSessionManager::SetAudioSessionActive(bool active)
{
    // After a refused activation fActive is already true, so asking again answers true without a
    // new attempt until the session is set inactive.
    if (active == fActive) {
        return true;
    }
    // The flag records the request even when activation fails.
    fActive = active;
    if (active && fRefuseActivation) {
        Vex_Printf("Error setting audio session active to %d! '%s'\n", 1, "!act");
        return false;
    }
    return true;
}

void LinuxAudioSessionManager::SetCategory(U32 category, bool manual)
{
    if (manual) {
        fManual = true;
    } else if (!fManual) {
        fSavedCategory = fCategory;
    }
    fCategory = category;
}

void LinuxAudioSessionManager::SetImplicitRecordingModeIfNecessary()
{
    SetAudioSessionActive(true);
    // A category that can record stays, and so does fSavedCategory: a second call does not save
    // kPlayAndRecord over the category to return to.
    if (fCategory == AudioSessionCode::kPlayAndRecord || fCategory == AudioSessionCode::kRecord) {
        return;
    }
    if (fManual) {
        Vex_Printf("AudioSession categories are being managed manually, but while trying to record, the audio "
                   "session is set incorrectly.");
        // With the flag down, the restore after recording can bring back the manual category saved
        // below.
        fManual = false;
    }
    fSavedCategory = fCategory;
    fCategory = AudioSessionCode::kPlayAndRecord;
}

void LinuxAudioSessionManager::RestoreAudioSessionCategoryIfNecessary()
{
    if (!fManual) {
        fCategory = fSavedCategory;
    }
}

void LinuxAudioSessionManager::PrepareAudioSystemForMoviePlayback()
{
    PlatformOpenALPlayer* player = PlatformOpenALPlayer::GetExistingInstance();
    // An unset kMixWithOthers reads as 0, so by default a movie interrupts the player.
    // fInInterruption does not change here.
    if (GetPropertyUInt32(AudioSessionCode::kMixWithOthers) == 0 && player) {
        player->BeginInterruption();
    }
}

void LinuxAudioSessionManager::RestoreAudioSystemFromMoviePlayback()
{
    PlatformOpenALPlayer* player = PlatformOpenALPlayer::GetExistingInstance();
    if (player && player->IsInInterruption()) {
        player->EndInterruption();
    }
}

bool LinuxAudioSessionManager::AllowsAudioDuringScreenLock() const
{
    return fCategory == AudioSessionCode::kMediaPlayback || fCategory == AudioSessionCode::kRecord ||
           fCategory == AudioSessionCode::kPlayAndRecord;
}

// The letter tells which accessors fit the property: f Float32, d Float64, B Bool, and I UInt32,
// also the answer for a property not listed.
char LinuxAudioSessionManager::GetPropertyType(U32 property) const
{
    using namespace AudioSessionCode;
    if (property == kCurrentBufferDuration || property == kCurrentOutputVolume || property == kCurrentInputLatency ||
        property == kCurrentOutputLatency || property == kPreferredBufferDuration) {
        return 'f';
    }
    if (property == kCurrentSampleRate || property == kPreferredSampleRate) {
        return 'd';
    }
    if (property == kActive) {
        return 'B';
    }
    return 'I';
}

U32 LinuxAudioSessionManager::GetPropertyUInt32(U32 property) const
{
    if (property == AudioSessionCode::kCategory) {
        return fCategory;
    }
    auto it = fValues.find(property);
    return it != fValues.end() ? (U32)it->second : 0;
}

float LinuxAudioSessionManager::GetPropertyFloat32(U32 property) const
{
    if (property == AudioSessionCode::kCurrentOutputVolume) {
        auto it = fValues.find(property);
        return it != fValues.end() ? (float)it->second : 1.0f;
    }
    auto it = fValues.find(property);
    return it != fValues.end() ? (float)it->second : 0.0f;
}

double LinuxAudioSessionManager::GetPropertyFloat64(U32 property) const
{
    if (property == AudioSessionCode::kCurrentSampleRate) {
        // The rate the output runs at once the player opened it.
        return (double)ALmixer_GetFrequency();
    }
    auto it = fValues.find(property);
    return it != fValues.end() ? it->second : 0.0;
}

bool LinuxAudioSessionManager::GetPropertyBool(U32 property) const
{
    if (property == AudioSessionCode::kActive) {
        return fActive;
    }
    auto it = fValues.find(property);
    return it != fValues.end() && it->second != 0.0;
}

void LinuxAudioSessionManager::SetPropertyUInt32(U32 property, U32 value)
{
    if (property == AudioSessionCode::kCategory) {
        SetCategory(value, true);
        return;
    }
    fValues[property] = value;
}

void LinuxAudioSessionManager::SetPropertyFloat32(U32 property, float value)
{
    fValues[property] = value;
}

void LinuxAudioSessionManager::SetPropertyFloat64(U32 property, double value)
{
    fValues[property] = value;
}

void LinuxAudioSessionManager::SetPropertyBool(U32 property, bool value)
{
    if (property == AudioSessionCode::kActive) {
        SetAudioSessionActive(value);
        return;
    }
    fValues[property] = value ? 1.0 : 0.0;
}

void LinuxAudioSessionManager::BeginInterruption()
{
    // Drops an end still waiting for Poll, so that a new interruption is not cut short by the
    // previous one's end.
    fEndAt = 0;
    PlatformOpenALPlayer* player = PlatformOpenALPlayer::GetExistingInstance();
    if (!player) {
        return;
    }
    fInInterruption = true;
    player->BeginInterruption();
}

void LinuxAudioSessionManager::EndInterruption(U64 now)
{
    if (!PlatformOpenALPlayer::GetExistingInstance()) {
        return;
    }
    // An end at 5 s is carried out by the first Poll at 6 s or later. 0 means none pending, so a
    // sum that wraps to 0 becomes 1.
    fEndAt = now + kOneSecond;
    if (fEndAt == 0) {
        fEndAt = 1;
    }
}

void LinuxAudioSessionManager::Poll(U64 now)
{
    if (fEndAt == 0 || now < fEndAt) {
        return;
    }
    fEndAt = 0;
    PlatformOpenALPlayer* player = PlatformOpenALPlayer::GetExistingInstance();
    if (!player) {
        return;
    }
    // fInInterruption falls last, so IsInInterruption still answers true while the player resumes
    // and the session is activated.
    player->EndInterruption();
    SetAudioSessionActive(true);
    fInInterruption = false;
}

} // namespace Vex
