// The OpenGL ES 2.0 renderer: GL command buffers and GL back-end objects.
#pragma once

#include "Vex_Renderer.h"

namespace Vex {

class GLRenderer : public Renderer {
public:
    explicit GLRenderer(Vex_Allocator* allocator);
    ~GLRenderer() override;

    GPUResource* Create(const CPUResource* resource) override;
};

} // namespace Vex
