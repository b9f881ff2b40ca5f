// CPU-side vertex and index storage, and the pool of per-frame batch geometries.
#pragma once

#include "Vex_Array.h"
#include "Vex_CPUResource.h"
#include "Vex_Matrix.h"

#include <cstddef>

namespace Vex {

class Geometry : public CPUResource {
public:
    typedef enum _Mode {
        kTriangleStrip = 0,
        kTriangleFan,
        kTriangles,
        kIndexedTriangles,
        kLineLoop,
        kLines,

        kNumModes
    } Mode;

    // 44 bytes: the GL vertex layout (stride 44).
    struct Vertex {
        float x, y, z;
        float u, v, q;
        U8 rs, gs, bs, as;
        float ux, uy, uz, uw;

        void Zero();
        void SetPos(float x, float y);
        // Writes the given parts; z and q are left untouched.
        void Set(float x, float y, float u, float v, const U8* color, const float* userData);

        static void SetColor4ub(U32 count, Vertex* vertices, U8 r, U8 g, U8 b, U8 a);
        // Writes x, y (through m: Matrix::Apply's arithmetic) and z = 0 of count vertices.
        static void WritePositions(Vertex* out, const Vertex2* in, U32 count, const Matrix& m)
        {
            if (m.IsIdentity()) {
                for (U32 i = 0; i < count; ++i) {
                    out[i].x = in[i].x;
                    out[i].y = in[i].y;
                    out[i].z = 0.0f;
                }
                return;
            }
            const Real ma = m.a, mb = m.b, mtx = m.tx, mc = m.c, md = m.d, mty = m.ty;
            for (U32 i = 0; i < count; ++i) {
                const Real x = in[i].x;
                const Real y = in[i].y;
                out[i].x = ma * x + mb * y + mtx;
                out[i].y = mc * x + md * y + mty;
                out[i].z = 0.0f;
            }
        }
        static void SetColor(U32 count, Vertex* vertices, float r, float g, float b, float a);
    };

    typedef U16 Index;

    Geometry(Vex_Allocator* allocator, Mode mode, U32 vertexCount, U32 indexCount, bool storedOnGPU);
    Geometry(const Geometry& geometry);
    ~Geometry() override;

    ResourceType GetType() const override { return kGeometry; }
    void Allocate() override;
    void Deallocate() override;
    virtual bool RequiresCopy() const { return true; }

    Mode GetPrimitiveType() const { return fMode; }
    void SetPrimitiveType(Mode mode) { fMode = mode; }
    U32 GetVerticesAllocated() const { return fVerticesAllocated; }
    U32 GetIndicesAllocated() const { return fIndicesAllocated; }
    bool GetStoredOnGPU() const { return fStoredOnGPU; }
    U32 GetVerticesUsed() const { return fVerticesUsed; }
    void SetVerticesUsed(U32 n) { fVerticesUsed = n; }
    U32 GetIndicesUsed() const { return fIndicesUsed; }
    // A triangle list of quads, six vertices each, whose fourth and sixth
    // vertices repeat the first and second: the batch keeps four a quad.
    bool IsQuadList() const { return fQuadList; }
    void SetQuadList(bool value) { fQuadList = value; }
    void SetIndicesUsed(U32 n) { fIndicesUsed = n; }
    Vertex* GetVertexData() { return fVertexData; }
    const Vertex* GetVertexData() const { return fVertexData; }
    Index* GetIndexData() { return fIndexData; }
    const Index* GetIndexData() const { return fIndexData; }

    void Resize(U32 vertexCount, U32 indexCount, bool copy);
    void Resize(U32 vertexCount, bool copy) { Resize(vertexCount, 0, copy); }
    void Append(const Vertex& vertex);

    bool HitTest(float x, float y) const;

    void AttachPerVertexColors(Array<U32>* colors, U32 count);
    const U32* GetPerVertexColorData() const;
    bool SetVertexColor(U32 index, U32 color);

private:
    static void PadColors(Array<U32>* colors, U32 count);

    Mode fMode;
    U32 fVerticesAllocated;
    U32 fIndicesAllocated;
    bool fStoredOnGPU;
    Array<U32>* fPerVertexColors;
    Vertex* fVertexData;
    Index* fIndexData;
    U32 fVerticesUsed;
    U32 fIndicesUsed;
    bool fQuadList;
};

static_assert(sizeof(Geometry::Vertex) == 44, "the vertex layout is 44 bytes");

// The batch's vertex for runs of quads whose program reads only the position,
// the first two texture coordinates and the colour: 20 bytes instead of 44
// (the other attributes then read their constant values).
struct CompactVertex {
    float x, y;
    float u, v;
    U8 rs, gs, bs, as;
};

static_assert(sizeof(CompactVertex) == 20, "the compact vertex layout is 20 bytes");

// The batch's vertex for runs of quads whose program reads a_UserData too, as
// whole numbers below 65536 (the image-sheet frame program, whose vertex user
// data is the frame's sampling box in 65536ths of the texture): 28 bytes.
struct FrameVertex {
    float x, y;
    float u, v;
    U8 rs, gs, bs, as;
    U16 box[4];
};

static_assert(sizeof(FrameVertex) == 28, "the frame vertex layout is 28 bytes");
static_assert(offsetof(FrameVertex, u) == offsetof(CompactVertex, u)
        && offsetof(FrameVertex, rs) == offsetof(CompactVertex, rs),
    "the frame vertex begins with the compact vertex");

// Power-of-two sized batch geometries, reused every frame: a frame's draws
// read client-side vertices when they are issued, so the geometries of the
// frame just rendered are free again at Swap. Geometries a bucket has not
// needed for kTrimFrames frames are released.
class GeometryPool {
public:
    enum : U32 { kTrimFrames = 64 };

    class Bucket {
    public:
        Bucket(Vex_Allocator* allocator, U32 vertexCount);
        ~Bucket();
        Geometry* GetOrCreate();
        // Ends a frame: the next one starts from the first geometry.
        void Reset();
        U32 GetVertexCount() const { return fVertexCount; }
        S32 Count() const { return fGeometries.Length(); }

    private:
        Vex_Allocator* fAllocator;
        PtrArray<Geometry> fGeometries;
        U32 fVertexCount;
        U32 fUsed;
        // The most geometries one frame took since the last trim.
        U32 fPeakUsed;
        U32 fFrames;
    };

    GeometryPool(Vex_Allocator* allocator, U32 minimumVertexCount);
    ~GeometryPool();

    GeometryPool(const GeometryPool&) = delete;
    GeometryPool& operator=(const GeometryPool&) = delete;

    Geometry* GetOrCreate(U32 vertexCount);
    // Ends a frame.
    void Swap();
    // Whether a frame took geometries sized by a guess (its demand unknown,
    // doubling), which frames sized by demand would not take again.
    void MarkGuessed() { fGuessed = true; }
    bool IsGuessed() const { return fGuessed; }
    // Releases every geometry (their GPU objects go through the renderer's
    // destroy queue).
    void Clear();

    S32 BucketCount() const { return fBuckets.Length(); }
    // Geometries held in all buckets.
    S32 GeometryCount() const;

private:
    Vex_Allocator* fAllocator;
    PtrArray<Bucket> fBuckets;
    U32 fMinimumVertexCount;
    int fLog2Minimum;
    bool fGuessed;
};

} // namespace Vex
