// Engine-side render resources, their back-end mirrors and the observer that
// tracks every linked resource so that all back-end objects can be dropped at once.
#pragma once

#include "Vex_Allocator.h"

#include <cstdint>
#include <set>

namespace Vex {

class Renderer;
class GPUResource;
class MCPUResourceObserver;

class CPUResource {
public:
    typedef enum _ResourceType {
        kFrameBufferObject = 0,
        kGeometry,
        kProgram,
        kTexture,
        kUniform,
        kVideoTexture,

        kNumResourceTypes
    } ResourceType;

    static const char* StringForType(ResourceType type);

    explicit CPUResource(Vex_Allocator* allocator);
    virtual ~CPUResource();

    CPUResource(const CPUResource&) = delete;
    CPUResource& operator=(const CPUResource&) = delete;

    virtual ResourceType GetType() const = 0;
    // Queues an update of the back-end object when there is one.
    virtual void Invalidate();
    virtual void Allocate() {}
    virtual void Deallocate() {}

    Vex_Allocator* GetAllocator() const { return fAllocator; }
    GPUResource* GetGPUResource() const { return fGPUResource; }
    void SetGPUResource(GPUResource* gpu) { fGPUResource = gpu; }
    Renderer* GetRenderer() const { return fRenderer; }
    void SetRenderer(Renderer* renderer) { fRenderer = renderer; }

    void AttachObserver(MCPUResourceObserver* observer);
    void DetachObserver();
    MCPUResourceObserver* GetObserver() const { return fObserver; }

    // Destroys and deletes the back-end object; the renderer link stays.
    void ReleaseGPUResource();

private:
    Vex_Allocator* fAllocator;
    Renderer* fRenderer;
    GPUResource* fGPUResource;
    MCPUResourceObserver* fObserver;
};

class GPUResource {
public:
    GPUResource() : fHandle(0) {}
    // Releases nothing in the graphics API: Destroy() must run first.
    virtual ~GPUResource() {}

    GPUResource(const GPUResource&) = delete;
    GPUResource& operator=(const GPUResource&) = delete;

    virtual void Create(CPUResource* resource) = 0;
    virtual void Update(CPUResource* resource) = 0;
    virtual void Destroy() = 0;

    uintptr_t GetHandle() const { return fHandle; }

protected:
    uintptr_t fHandle;
};

class MCPUResourceObserver {
public:
    virtual ~MCPUResourceObserver() {}
    virtual void ReleaseGPUResources() = 0;
    virtual void AttachResource(CPUResource* resource) = 0;
    virtual void DetachResource(CPUResource* resource) = 0;
};

// The display's observer: an ordered set of the linked resources.
class CPUResourceTracker : public MCPUResourceObserver {
public:
    void ReleaseGPUResources() override;
    void AttachResource(CPUResource* resource) override;
    void DetachResource(CPUResource* resource) override;

    size_t Count() const { return fResources.size(); }
    bool Contains(CPUResource* resource) const { return fResources.count(resource) != 0; }

private:
    std::set<CPUResource*> fResources;
};

} // namespace Vex
