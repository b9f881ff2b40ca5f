// The OpenGL ES 2.0 renderer: GL command buffers and GL back-end objects.
#pragma once

#include "Vex_Renderer.h"

#include <functional>

namespace Vex {

class PlatformCamera;

class GLRenderer : public Renderer {
public:
    explicit GLRenderer(Vex_Allocator* allocator);
    ~GLRenderer() override;

    GPUResource* Create(const CPUResource* resource) override;

    // Makes the camera capture of each camera texture's GL object.
    void SetCameraFactory(const std::function<PlatformCamera*()>& factory) { fCameraFactory = factory; }

private:
    std::function<PlatformCamera*()> fCameraFactory;
};

} // namespace Vex
