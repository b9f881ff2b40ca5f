// Audio on Linux: the choice of OpenAL Soft's output (made before the first
// OpenAL call) and the audio session stand-in. Nothing on Linux interrupts
// audio; the events file's "audioInterruption" and "audioSession" lines drive
// the session's interruption listener and whether activation succeeds.
#pragma once

#include "Vex_AudioSessionProperties.h"
#include "Vex_PlatformAudio.h"

#include <atomic>
#include <cstdio>
#include <map>
#include <string>
#include <thread>

namespace Vex {

// Chooses the mixer's output before its first use: with a file (fileOut)
// or in lockstep with game time, OpenAL Soft's loopback device (no audio
// hardware); else, unless ALSOFT_CONF or ALSOFT_DRIVERS is set already
// (they always win), the null output when headless, or the default device.
void LinuxChooseAudioOutput(bool headless, bool fileOut, bool lockstep);

// The mix written to a 16-bit stereo WAV file from the game's start, silent
// until the mixer opens. In real time a thread renders as time passes; in
// lockstep Advance renders up to the game time it is given (without a path
// the mix is rendered and dropped, so the mixer still keeps game time).
class LinuxAudioFile {
public:
    LinuxAudioFile(const std::string& path, bool lockstep);
    ~LinuxAudioFile();
    LinuxAudioFile(const LinuxAudioFile&) = delete;
    LinuxAudioFile& operator=(const LinuxAudioFile&) = delete;

    // Creates the file; false with the reason.
    bool Open(std::string& error);
    // The file's time 0, in ns of the game's clock.
    void SetOrigin(U64 origin) { fOrigin = origin; }
    // Once the game's configuration is read: the rate is the mixer's, and in
    // real time the rendering starts.
    void Start();
    // Lockstep: renders up to game time now (ns).
    void Advance(U64 now);
    // Renders up to now (lockstep) or stops the rendering, then completes
    // the file.
    void Finish(U64 now);

private:
    void RenderTo(U64 now);
    void Write(const float* frames, U32 count);
    void WriteHeader();

    std::string fPath;
    bool fLockstep;
    FILE* fFile;
    U64 fOrigin;
    U32 fRate;
    U64 fWritten;  // frames
    std::thread fThread;
    std::atomic<bool> fRunning;
};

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
