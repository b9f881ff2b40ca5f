/*
 * Supplies the GL side of the renderer: two command buffers at construction, then a new back-end
 * object for each resource type listed in Create, or null for other types.
 */
#include "Vex_GLRenderer.h"

#include "Vex_GLCommandBuffer.h"
#include "Vex_GLGeometry.h"
#include "Vex_GLProgram.h"
#include "Vex_GLTexture.h"
#include "Vex_GLVideoTexture.h"

namespace Vex {

GLRenderer::GLRenderer(Vex_Allocator* allocator) : Renderer(allocator)
{
    fFrontCommandBuffer = new GLCommandBuffer(allocator);
    fBackCommandBuffer = new GLCommandBuffer(allocator);
}

GLRenderer::~GLRenderer() {}

GPUResource* GLRenderer::Create(const CPUResource* resource)
{
    switch (resource->GetType()) {
    case CPUResource::kFrameBufferObject: return new GLFrameBufferObject;
    case CPUResource::kGeometry: return new GLGeometry;
    case CPUResource::kProgram: return new GLProgram;
    case CPUResource::kTexture: return new GLTexture;
    // The video texture copies the camera factory as it stands now, so SetCameraFactory has to run
    // before this object is made.
    case CPUResource::kVideoTexture: return new GLVideoTexture(fCameraFactory);
    default: return nullptr;
    }
}

} // namespace Vex
