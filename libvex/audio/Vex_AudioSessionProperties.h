// The typed property accessors of an audio session, beside the platform-
// neutral session manager: a platform's manager implements both, and the
// player and the audio library reach the properties through this interface.
#pragma once

#include "Vex_Allocator.h"

namespace Vex {

class PlatformAudioSessionManager;

class MAudioSessionProperties {
public:
    virtual ~MAudioSessionProperties() = default;

    // 'f' 32-bit float, 'd' 64-bit float, 'B' boolean, 'I' unsigned 32-bit.
    virtual char GetPropertyType(U32 property) const = 0;
    virtual U32 GetPropertyUInt32(U32 property) const = 0;
    virtual float GetPropertyFloat32(U32 property) const = 0;
    virtual double GetPropertyFloat64(U32 property) const = 0;
    virtual bool GetPropertyBool(U32 property) const = 0;
    virtual void SetPropertyUInt32(U32 property, U32 value) = 0;
    virtual void SetPropertyFloat32(U32 property, float value) = 0;
    virtual void SetPropertyFloat64(U32 property, double value) = 0;
    virtual void SetPropertyBool(U32 property, bool value) = 0;

    // The properties of the process's session manager; null when it has none.
    static MAudioSessionProperties* Of(PlatformAudioSessionManager* manager);
};

// Four-character codes of the session's properties and categories.
namespace AudioSessionCode {
constexpr U32 Make(const char (&c)[5])
{
    return ((U32)(unsigned char)c[0] << 24) | ((U32)(unsigned char)c[1] << 16) | ((U32)(unsigned char)c[2] << 8) |
           (U32)(unsigned char)c[3];
}
constexpr U32 kActive = Make("wxyz");
constexpr U32 kCategory = Make("acat");
constexpr U32 kMixWithOthers = Make("cmix");
constexpr U32 kOtherAudioIsPlaying = Make("othr");
constexpr U32 kDuck = Make("duck");
constexpr U32 kPreferredSampleRate = Make("hwsr");
constexpr U32 kCurrentSampleRate = Make("chsr");
constexpr U32 kCurrentBufferDuration = Make("chbd");
constexpr U32 kCurrentOutputVolume = Make("chov");
constexpr U32 kCurrentInputLatency = Make("cilt");
constexpr U32 kCurrentOutputLatency = Make("colt");
constexpr U32 kPreferredBufferDuration = Make("iobd");
constexpr U32 kAmbient = Make("ambi");
constexpr U32 kSoloAmbient = Make("solo");
constexpr U32 kMediaPlayback = Make("medi");
constexpr U32 kRecord = Make("reca");
constexpr U32 kPlayAndRecord = Make("plar");
constexpr U32 kAudioProcessing = Make("proc");
} // namespace AudioSessionCode

} // namespace Vex
