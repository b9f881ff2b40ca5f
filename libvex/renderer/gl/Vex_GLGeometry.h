// OpenGL ES back-end object of a Geometry: client-side arrays for batched
// geometry, or vertex and index buffers (with a vertex-array object when the
// context offers one) for geometry stored on the GPU.
#pragma once

#include "Vex_CPUResource.h"
#include "Vex_GL.h"
#include "Vex_Geometry.h"

namespace Vex {

class GLGeometry : public GPUResource {
public:
    GLGeometry();

    void Create(CPUResource* resource) override;
    void Update(CPUResource* resource) override;
    void Destroy() override;
    void Bind();

    GLuint GetVertexArrayName() const { return fVAO; }
    GLuint GetVertexBufferName() const { return fVBO; }
    GLuint GetIndexBufferName() const { return fIBO; }
    bool UsesBuffers() const { return fUsesBuffers; }
    // The client-side vertex data drawn from (null when drawn from buffers).
    const void* GetClientVertices() const { return fUsesBuffers ? nullptr : fPositionStart; }

    // Geometry drawn from buffers: stored on the GPU, or indexed (whose indices
    // must come from a buffer).
    static bool NeedsBuffers(const Geometry* geometry);

private:
    void CreateBuffers(const Geometry* geometry);
    void DeleteBuffers();
    static void SetAttributePointers(const void* base);

    const void* fPositionStart;
    const void* fTexCoordStart;
    const void* fColorScaleStart;
    const void* fUserDataStart;
    GLuint fVAO;
    GLuint fVBO;
    GLuint fIBO;
    U32 fVertexCount;
    U32 fIndexCount;
    bool fUsesBuffers;
};

} // namespace Vex
