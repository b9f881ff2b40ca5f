// The OpenGL ES object of the camera texture: owns the platform's camera
// capture and uploads its newest frame whenever the texture is bound.
#pragma once

#include "Vex_GLTexture.h"

#include <functional>

namespace Vex {

class PlatformCamera;

class GLVideoTexture : public GLTexture {
public:
    // cameraFactory makes the capture at the first Create; null, or a factory
    // that answers null, leaves the texture without a camera.
    explicit GLVideoTexture(const std::function<PlatformCamera*()>& cameraFactory);
    ~GLVideoTexture() override;

    // A transparent texture, then capture from the texture's source.
    void Create(CPUResource* resource) override;
    // The texture's source changed: capture from that camera.
    void Update(CPUResource* resource) override;
    // Stops the capture and releases the GL texture.
    void Destroy() override;
    // Binds, then uploads the frame that arrived since the last upload.
    void Bind(U32 unit) override;

    PlatformCamera* GetCamera() const { return fCamera; }

private:
    std::function<PlatformCamera*()> fCameraFactory;
    PlatformCamera* fCamera;
    // Size of the texture's storage, to update it in place.
    U32 fFrameWidth;
    U32 fFrameHeight;
};

} // namespace Vex
