/*
 * Converts orientations to and from names and angles, and works out the turn between two of them.
 * The arithmetic rests on the numbering of the upright types: one step in the type is 90 degrees,
 * so a difference of types gives the turn directly. GetRelativeOrientation feeds that turn back
 * through GetTypeForAngle, which therefore accepts negative angles too.
 */
#include "Vex_DeviceOrientation.h"

#include "Vex_String.h"

#include <cstdlib>

namespace Vex {

const char* DeviceOrientation::StringForType(Type type)
{
    switch (type) {
    case kPortrait: return "portrait";
    case kLandscapeRight: return "landscapeRight";
    case kPortraitUpsideDown: return "portraitUpsideDown";
    case kLandscapeLeft: return "landscapeLeft";
    case kFaceUp: return "faceUp";
    case kFaceDown: return "faceDown";
    default: return "unknown";
    }
}

// The short name "landscape" doesn't survive a round trip: StringForType gives it back as
// "landscapeRight".
DeviceOrientation::Type DeviceOrientation::GetTypeForString(const char* name)
{
    if (!name) {
        return kUnknown;
    }
    if (Vex_StringCompareNoCase(name, "portrait") == 0) {
        return kPortrait;
    }
    if (Vex_StringCompareNoCase(name, "landscapeLeft") == 0) {
        return kLandscapeLeft;
    }
    if (Vex_StringCompareNoCase(name, "portraitUpsideDown") == 0) {
        return kPortraitUpsideDown;
    }
    if (Vex_StringCompareNoCase(name, "landscape") == 0 ||
        Vex_StringCompareNoCase(name, "landscapeRight") == 0) {
        return kLandscapeRight;
    }
    if (Vex_StringCompareNoCase(name, "faceUp") == 0) {
        return kFaceUp;
    }
    if (Vex_StringCompareNoCase(name, "faceDown") == 0) {
        return kFaceDown;
    }
    return kUnknown;
}

// Portrait, the two face types and unknown all give 0, so an angle of 0 doesn't prove that the
// device is in portrait.
int DeviceOrientation::GetAngleForType(Type type)
{
    switch (type) {
    case kLandscapeRight: return 90;
    case kPortraitUpsideDown: return 180;
    case kLandscapeLeft: return 270;
    default: return 0;
    }
}

// Matches exact quarter turns without reducing the angle first; whatever isn't listed, 45 or 360
// for example, is portrait.
DeviceOrientation::Type DeviceOrientation::GetTypeForAngle(int degrees)
{
    switch (degrees) {
    case 90:
    case -270:
        return kLandscapeRight;
    case 270:
    case -90:
        return kLandscapeLeft;
    case 180:
    case -180:
        return kPortraitUpsideDown;
    default:
        return kPortrait;
    }
}

bool DeviceOrientation::IsAngleUpsideDown(int degrees) { return std::abs(degrees) == 180; }

bool DeviceOrientation::IsAngleUpright(int degrees) { return degrees == 0 || std::abs(degrees) == 360; }

int DeviceOrientation::CalculateRotation(Type from, Type to)
{
    if (!IsUpright(from) || !IsUpright(to)) {
        return 0;
    }
    int step = to - from;
    // Three steps one way are one step the other way. From landscapeLeft (4) to portrait (1) the
    // step is -3, which gives 90 rather than -270. A half turn stays 180 or -180 depending on the
    // direction.
    switch (step) {
    case 3: return -90;
    case -3: return 90;
    default: return 90 * step;
    }
}

DeviceOrientation::Type DeviceOrientation::GetRelativeOrientation(Type from, Type to)
{
    if (!IsUpright(from) || !IsUpright(to)) {
        return kPortrait;
    }
    // From landscapeRight (2) to landscapeLeft (4) the turn is 180, so the result is
    // portraitUpsideDown.
    return GetTypeForAngle(CalculateRotation(from, to));
}

} // namespace Vex
