// Audio on Linux: the choice of OpenAL Soft's output (made before the first
// OpenAL call) and the audio session stand-in. Nothing on Linux interrupts
// audio; the events file's "audioInterruption" and "audioSession" lines drive
// the session's interruption listener and whether activation succeeds.
#pragma once

#include "Vex_AudioSessionProperties.h"
#include "Vex_PlatformAudio.h"

#include <map>
#include <string>

namespace Vex {

// Chooses the output through OpenAL Soft's environment, unless ALSOFT_CONF or
// ALSOFT_DRIVERS is set already (they always win): with audioOut, the file
// back end writing a 16-bit WAV file there in real time (its configuration
// goes into a temporary file, named in configPath, that the caller removes
// after shut-down); else, headless, the null output; else the default device.
// False with the reason when the configuration cannot be written.
bool LinuxChooseAudioOutput(bool headless, const std::string& audioOut, std::string& configPath,
                            std::string& error);

class LinuxAudioSessionManager : public PlatformAudioSessionManager, public MAudioSessionProperties {
public:
    LinuxAudioSessionManager();
    ~LinuxAudioSessionManager() override;

    // Installs the factory of the process's session manager.
    static void Install();
    // The process's manager when it is a Linux one.
    static LinuxAudioSessionManager* GetLinuxInstance();

    bool SetAudioSessionActive(bool active) override;
    bool GetAudioSessionActive() const override { return fActive; }
    void SetImplicitRecordingModeIfNecessary() override;
    void RestoreAudioSessionCategoryIfNecessary() override;
    void PrepareAudioSystemForMoviePlayback() override;
    void RestoreAudioSystemFromMoviePlayback() override;
    bool SupportsBackgroundAudio() const override { return false; }
    bool AllowsAudioDuringScreenLock() const override;
    bool IsInInterruption() const override { return fInInterruption; }

    char GetPropertyType(U32 property) const override;
    U32 GetPropertyUInt32(U32 property) const override;
    float GetPropertyFloat32(U32 property) const override;
    double GetPropertyFloat64(U32 property) const override;
    bool GetPropertyBool(U32 property) const override;
    void SetPropertyUInt32(U32 property, U32 value) override;
    void SetPropertyFloat32(U32 property, float value) override;
    void SetPropertyFloat64(U32 property, double value) override;
    void SetPropertyBool(U32 property, bool value) override;

    // The interruption listener: a begin pauses the player at once; an end
    // resumes it one second later (by Poll), without holding up frames.
    void BeginInterruption();
    void EndInterruption(U64 now);
    // Runs a pending end of interruption whose time has come (now in ns).
    void Poll(U64 now);
    // Makes later activations fail (refuse) or succeed.
    void SetRefuseActivation(bool refuse) { fRefuseActivation = refuse; }

    U32 GetCategory() const { return fCategory; }

private:
    void SetCategory(U32 category, bool manual);

    bool fActive;
    bool fManual;
    U32 fCategory;
    U32 fSavedCategory;
    bool fInInterruption;
    bool fRefuseActivation;
    U64 fEndAt;  // ns; 0 when no end of interruption is pending
    std::map<U32, double> fValues;
};

} // namespace Vex
