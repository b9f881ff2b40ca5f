// The camera capture behind the camera texture. The texture's GL object
// starts it, switches it between the back and front cameras and stops it, and
// uploads its newest frame whenever the texture is bound for drawing. Every
// call comes from the thread that renders.
#pragma once

#include "Vex_Allocator.h"

namespace Vex {

class PlatformCamera {
public:
    // Cameras, as the video texture names its source.
    enum Source {
        kBack = 0,
        kFront = 1,
    };

    virtual ~PlatformCamera() = default;

    // Starts capturing from the camera of source; a camera that cannot be
    // opened leaves the capture stopped.
    virtual void Setup(Source source) = 0;
    // Stops, then captures from the camera of source; nothing when unchanged.
    virtual void ChangeSource(Source source) = 0;
    // Stops capturing and releases the camera's input and frames.
    virtual void TearDown() = 0;
    // The newest frame, when one arrived since the last call: RGBA pixels,
    // rows tightly packed, as the texture is to hold them (turned as a phone's
    // sensor delivers them, mirrored for the front camera). The pixels stay
    // valid until the next call.
    virtual bool TakeFrame(const U8*& pixels, U32& width, U32& height) = 0;
};

} // namespace Vex
