/*
 * Links engine-side resources to their back-end objects and handles the end of that link. Changes
 * and destruction are queued on the renderer, while the tracker's bulk release destroys back-end
 * objects at once. Resources enter and leave the tracker through their own observer calls.
 */
#include "Vex_CPUResource.h"

#include "Vex_Renderer.h"

namespace Vex {

const char* CPUResource::StringForType(ResourceType type)
{
    switch (type) {
    case kFrameBufferObject: return "fbo";
    case kGeometry: return "geometry";
    case kProgram: return "program";
    case kTexture: return "texture";
    case kUniform: return "uniform";
    // kVideoTexture has no name here and yields null, so callers must handle a null result.
    default: return nullptr;
    }
}

CPUResource::CPUResource(Vex_Allocator* allocator)
    : fAllocator(allocator), fRenderer(nullptr), fGPUResource(nullptr), fObserver(nullptr)
{
}

CPUResource::~CPUResource()
{
    // Detaching first keeps the tracker's set from holding a pointer to a deleted resource.
    if (fObserver) {
        fObserver->DetachResource(this);
        fObserver = nullptr;
    }
    if (fRenderer) {
        // A resource deleted before the next Swap must not be created or
        // updated through a dangling pointer.
        fRenderer->Forget(this);
        if (fGPUResource) {
            fRenderer->QueueDestroy(fGPUResource);
            fGPUResource = nullptr;
        }
    }
}

void CPUResource::Invalidate()
{
    if (fGPUResource && fRenderer) {
        fRenderer->QueueUpdate(this);
    }
}

void CPUResource::AttachObserver(MCPUResourceObserver* observer)
{
    // The first observer stays: another is ignored until DetachObserver runs.
    if (observer && !fObserver) {
        fObserver = observer;
        observer->AttachResource(this);
    }
}

void CPUResource::DetachObserver()
{
    if (fObserver) {
        fObserver->DetachResource(this);
        fObserver = nullptr;
    }
}

void CPUResource::ReleaseGPUResource()
{
    if (fGPUResource) {
        fGPUResource->Destroy();
        delete fGPUResource;
        fGPUResource = nullptr;
    }
}

void CPUResourceTracker::ReleaseGPUResources()
{
    // ReleaseGPUResource leaves the observer link alone, so the set does not change during this
    // loop.
    for (CPUResource* resource : fResources) {
        resource->ReleaseGPUResource();
    }
}

void CPUResourceTracker::AttachResource(CPUResource* resource)
{
    fResources.insert(resource);
}

void CPUResourceTracker::DetachResource(CPUResource* resource)
{
    fResources.erase(resource);
}

} // namespace Vex
