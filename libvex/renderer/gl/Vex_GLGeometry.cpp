/*
 * Feeds vertex data to GL either from client memory or from buffers. Create makes that choice
 * once, and the later calls follow it. Create and Update take data from the CPU geometry, Bind
 * makes it the source for the draws that follow, and Destroy lets it go. Attributes 0 to 3 have
 * the meanings GLProgram gives those locations before linking, so the two must change together.
 */
#include "Vex_GLGeometry.h"

#include <cstddef>

namespace Vex {

static const GLsizei kStride = sizeof(Geometry::Vertex);

GLGeometry::GLGeometry()
    : fPositionStart(nullptr),
      fTexCoordStart(nullptr),
      fColorScaleStart(nullptr),
      fUserDataStart(nullptr),
      fVAO(0),
      fVBO(0),
      fIBO(0),
      fVertexCount(0),
      fIndexCount(0),
      fUsesBuffers(false)
{
}

bool GLGeometry::NeedsBuffers(const Geometry* geometry)
{
    return geometry->GetStoredOnGPU() || geometry->GetPrimitiveType() == Geometry::kIndexedTriangles;
}

// The base is a client address when no array buffer is bound, or a byte offset into the bound one,
// where null means its start. GL captures the array buffer binding in each pointer call, so the
// caller must bind first.
void GLGeometry::SetAttributePointers(const void* base)
{
    const char* p = static_cast<const char*>(base);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, kStride, p + offsetof(Geometry::Vertex, x));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, kStride, p + offsetof(Geometry::Vertex, u));
    // Normalised bytes: 255 reaches the shader as 1.0 and 0 as 0.0.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, kStride, p + offsetof(Geometry::Vertex, rs));
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, kStride, p + offsetof(Geometry::Vertex, ux));
}

void GLGeometry::CreateBuffers(const Geometry* geometry)
{
    const GLExtensions& ext = GLExtensions::Load();
    if (ext.HasVertexArrays()) {
        ext.genVertexArrays(1, &fVAO);
        ext.bindVertexArray(fVAO);
    }
    glGenBuffers(1, &fVBO);
    glBindBuffer(GL_ARRAY_BUFFER, fVBO);
    fVertexCount = geometry->GetVerticesAllocated();
    fIndexCount = geometry->GetIndicesAllocated();
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(fVertexCount) * kStride, geometry->GetVertexData(), GL_STATIC_DRAW);
    // A new vertex array object starts with its attributes disabled, so they are enabled here once
    // and stay recorded in it.
    if (fVAO) {
        for (GLuint i = 0; i < 4; ++i) {
            glEnableVertexAttribArray(i);
        }
        SetAttributePointers(nullptr);
    }
    if (geometry->GetIndexData()) {
        glGenBuffers(1, &fIBO);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fIBO);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(fIndexCount) * sizeof(Geometry::Index),
            geometry->GetIndexData(), GL_STATIC_DRAW);
    }
    // The index buffer binding is part of the vertex array object, so that object is unbound
    // first; clearing the index binding while it was bound would detach the indices from it.
    if (fVAO) {
        ext.bindVertexArray(0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (!fVAO) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
}

void GLGeometry::DeleteBuffers()
{
    const GLExtensions& ext = GLExtensions::Load();
    if (fVAO && ext.HasVertexArrays()) {
        ext.deleteVertexArrays(1, &fVAO);
    }
    if (fVBO) {
        glDeleteBuffers(1, &fVBO);
    }
    if (fIBO) {
        glDeleteBuffers(1, &fIBO);
    }
    // Zeroed names let CreateBuffers start afresh and make a repeated delete harmless.
    fVAO = fVBO = fIBO = 0;
}

void GLGeometry::Create(CPUResource* resource)
{
    Geometry* geometry = static_cast<Geometry*>(resource);
    fUsesBuffers = NeedsBuffers(geometry);
    if (fUsesBuffers) {
        CreateBuffers(geometry);
    } else {
        Update(resource);
    }
}

void GLGeometry::Update(CPUResource* resource)
{
    Geometry* geometry = static_cast<Geometry*>(resource);
    if (!fUsesBuffers) {
        const char* base = reinterpret_cast<const char*>(geometry->GetVertexData());
        fPositionStart = base;
        fTexCoordStart = base ? base + offsetof(Geometry::Vertex, u) : nullptr;
        fColorScaleStart = base ? base + offsetof(Geometry::Vertex, rs) : nullptr;
        fUserDataStart = base ? base + offsetof(Geometry::Vertex, ux) : nullptr;
        return;
    }
    // Buffers made for 100 vertices are rebuilt for 150 but reused for 80. Index data that appears
    // when there is no index buffer also forces a rebuild.
    bool grown = fVertexCount < geometry->GetVerticesAllocated() || fIndexCount < geometry->GetIndicesAllocated()
        || (geometry->GetIndexData() && !fIBO);
    if (grown) {
        DeleteBuffers();
        CreateBuffers(geometry);
        return;
    }
    const GLExtensions& ext = GLExtensions::Load();
    if (geometry->GetVertexData()) {
        glBindBuffer(GL_ARRAY_BUFFER, fVBO);
        // Only what the geometry holds: its capacity may be below the buffer's.
        glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(geometry->GetVerticesAllocated()) * kStride,
            geometry->GetVertexData());
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        if (geometry->GetIndexData() && fIBO) {
            // Unbinds the current vertex array object, whose index binding the next calls would
            // otherwise replace and then clear.
            if (ext.HasVertexArrays()) {
                ext.bindVertexArray(0);
            }
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fIBO);
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0,
                GLsizeiptr(geometry->GetIndicesAllocated()) * sizeof(Geometry::Index), geometry->GetIndexData());
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
    }
}

void GLGeometry::Destroy()
{
    if (fUsesBuffers) {
        DeleteBuffers();
    }
    fPositionStart = fTexCoordStart = fColorScaleStart = fUserDataStart = nullptr;
}

void GLGeometry::Bind()
{
    const GLExtensions& ext = GLExtensions::Load();
    if (fVAO) {
        ext.bindVertexArray(fVAO);
        return;
    }
    // Without an object of its own, this geometry must not write its pointers into the one bound
    // last.
    if (ext.HasVertexArrays()) {
        ext.bindVertexArray(0);
    }
    if (fUsesBuffers) {
        glBindBuffer(GL_ARRAY_BUFFER, fVBO);
        SetAttributePointers(nullptr);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, fIBO);
        return;
    }
    // With no array buffer bound, GL takes the pointers as client addresses and reads them at draw
    // time, so the geometry's memory must stay valid until then.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    SetAttributePointers(fPositionStart);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
}

} // namespace Vex
