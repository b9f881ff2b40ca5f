#include "Vex_LinuxAudio.h"

#include "Vex_ALmixer.h"
#include "Vex_Console.h"
#include "Vex_PlatformOpenALPlayer.h"

#include <cstdio>
#include <cstdlib>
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

bool LinuxChooseAudioOutput(bool headless, const std::string& audioOut, std::string& configPath, std::string& error)
{
    configPath.clear();
    if (IsSet("ALSOFT_CONF") || IsSet("ALSOFT_DRIVERS")) {
        return true;
    }
    if (!audioOut.empty()) {
        char name[] = "/tmp/playshell-alsoft-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0) {
            error = "cannot write the audio output configuration";
            return false;
        }
        const std::string text = "[general]\ndrivers = wave\nsample-type = int16\nchannels = stereo\ndither = false\n"
                                 "[wave]\nfile = " +
                                 audioOut + "\n";
        const bool written = write(fd, text.data(), text.size()) == (ssize_t)text.size();
        close(fd);
        if (!written) {
            unlink(name);
            error = "cannot write the audio output configuration";
            return false;
        }
        configPath = name;
        setenv("ALSOFT_CONF", name, 1);
        return true;
    }
    if (headless) {
        setenv("ALSOFT_DRIVERS", "null", 1);
    }
    return true;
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
    if (fCategory == AudioSessionCode::kPlayAndRecord || fCategory == AudioSessionCode::kRecord) {
        return;
    }
    if (fManual) {
        Vex_Printf("AudioSession categories are being managed manually, but while trying to record, the audio "
                   "session is set incorrectly.");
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
    player->EndInterruption();
    SetAudioSessionActive(true);
    fInInterruption = false;
}

} // namespace Vex
