// Shared helpers of the renderer tests: quads, an orthographic frame set-up and
// a renderer whose back-end objects only count what happens to them.
#pragma once

#include "Vex_Allocator.h"
#include "Vex_CPUResource.h"
#include "Vex_GLCommandBuffer.h"
#include "Vex_GLProgram.h"
#include "Vex_Geometry.h"
#include "Vex_Renderer.h"

#include <vector>

namespace vextest {

// A 4-vertex strip covering [x0, x1] x [y0, y1] with texture coordinates 0-1.
inline void FillQuad(Vex::Geometry::Vertex* v, float x0, float y0, float x1, float y1, U8 r, U8 g, U8 b, U8 a)
{
    const float xs[4] = {x0, x0, x1, x1};
    const float ys[4] = {y0, y1, y0, y1};
    const float us[4] = {0, 0, 1, 1};
    const float vs[4] = {0, 1, 0, 1};
    for (int i = 0; i < 4; ++i) {
        v[i].Zero();
        v[i].x = xs[i];
        v[i].y = ys[i];
        v[i].u = us[i];
        v[i].v = vs[i];
        v[i].q = 1.0f;
        v[i].rs = r;
        v[i].gs = g;
        v[i].bs = b;
        v[i].as = a;
    }
}

inline Vex::Geometry* NewQuad(Vex_Allocator* allocator, float x0, float y0, float x1, float y1, U8 r = 255,
    U8 g = 255, U8 b = 255, U8 a = 255)
{
    auto* geometry = new Vex::Geometry(allocator, Vex::Geometry::kTriangleStrip, 4, 0, false);
    FillQuad(geometry->GetVertexData(), x0, y0, x1, y1, r, g, b, a);
    geometry->SetVerticesUsed(4);
    return geometry;
}

// An indexed quad (two triangles) stored on the GPU.
inline Vex::Geometry* NewIndexedQuad(Vex_Allocator* allocator, float x0, float y0, float x1, float y1, U8 r, U8 g,
    U8 b, U8 a)
{
    auto* geometry = new Vex::Geometry(allocator, Vex::Geometry::kIndexedTriangles, 4, 6, true);
    FillQuad(geometry->GetVertexData(), x0, y0, x1, y1, r, g, b, a);
    geometry->SetVerticesUsed(4);
    const U16 indices[6] = {0, 1, 2, 2, 1, 3};
    for (int i = 0; i < 6; ++i) {
        geometry->GetIndexData()[i] = indices[i];
    }
    geometry->SetIndicesUsed(6);
    return geometry;
}

// Identity view, orthographic projection of [0, w] x [0, h], viewport w x h.
inline void SetOrtho(Vex::Renderer& renderer, int w, int h)
{
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float proj[16];
    Vex::CreateOrthoMatrix(0, float(w), 0, float(h), -1, 1, proj);
    renderer.SetViewport(0, 0, w, h);
    renderer.SetFrustum(view, proj);
}

// Back-end objects that only count; programs get real GL program objects
// (which make no GL call until they are bound) so that the uniform
// bookkeeping of the command buffer can be recorded and inspected.
struct Counts {
    int creates = 0;
    int updates = 0;
    int destroys = 0;
};

class CountingGPUResource : public Vex::GPUResource {
public:
    explicit CountingGPUResource(Counts& counts) : fCounts(counts) {}
    void Create(Vex::CPUResource*) override { ++fCounts.creates; }
    void Update(Vex::CPUResource*) override { ++fCounts.updates; }
    void Destroy() override { ++fCounts.destroys; }

private:
    Counts& fCounts;
};

class RecordingRenderer : public Vex::Renderer {
public:
    explicit RecordingRenderer(Vex_Allocator* allocator) : Vex::Renderer(allocator)
    {
        fFrontCommandBuffer = new Vex::GLCommandBuffer(allocator);
        fBackCommandBuffer = new Vex::GLCommandBuffer(allocator);
    }
    Vex::GPUResource* Create(const Vex::CPUResource* resource) override
    {
        switch (resource->GetType()) {
        case Vex::CPUResource::kUniform: return nullptr;
        case Vex::CPUResource::kProgram: return new Vex::GLProgram;
        default: return new CountingGPUResource(counts);
        }
    }
    Vex::GLCommandBuffer* Back() const { return static_cast<Vex::GLCommandBuffer*>(fBackCommandBuffer); }
    std::vector<U32> BackOpcodes() const
    {
        Vex::Array<U32> ops(nullptr);
        Back()->GetOpcodes(ops);
        return std::vector<U32>(ops.ReadAccess(), ops.ReadAccess() + ops.Length());
    }

    Counts counts;
};

inline int CountOf(const std::vector<U32>& ops, U32 opcode)
{
    int n = 0;
    for (U32 op : ops) {
        n += op == opcode ? 1 : 0;
    }
    return n;
}

inline bool IsUniformUpload(U32 op)
{
    return op >= Vex::GLCommandBuffer::kCommandApplyUniformScalar
        && op <= Vex::GLCommandBuffer::kCommandApplyUniformFromPointerMat4;
}

} // namespace vextest
