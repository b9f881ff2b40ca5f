// The device-orientation vocabulary and its angle arithmetic. Types 1 to 4 are
// the upright orientations, each a quarter turn further than the one before.
#pragma once

namespace Vex {

class DeviceOrientation {
public:
    typedef int Type;
    enum {
        kUnknown = 0,
        kPortrait = 1,
        kLandscapeRight = 2,
        kPortraitUpsideDown = 3,
        kLandscapeLeft = 4,
        kFaceUp = 5,
        kFaceDown = 6,

        kNumTypes
    };

    // "portrait", "landscapeRight", ...; "unknown" for anything outside 1..6.
    static const char* StringForType(Type type);
    // Case-insensitive; "landscape" means landscapeRight; anything else (null
    // included) is kUnknown.
    static Type GetTypeForString(const char* name);

    static int GetAngleForType(Type type);
    static Type GetTypeForAngle(int degrees);
    static bool IsAngleUpsideDown(int degrees);
    static bool IsAngleUpright(int degrees);
    static bool IsUpright(Type type) { return type >= kPortrait && type <= kLandscapeLeft; }

    // The turn in degrees from one upright orientation to another, the short
    // way (a half turn keeps the sign of the step); 0 unless both are upright.
    static int CalculateRotation(Type from, Type to);
    // The orientation of that turn, portrait unless both are upright.
    static Type GetRelativeOrientation(Type from, Type to);
};

} // namespace Vex
