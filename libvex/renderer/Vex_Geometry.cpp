/*
 * Holds vertices and indices in malloc'ed arrays, with separate allocated and used counts, and
 * tests points against the triangles they form. GeometryPool hands out such geometries as batch
 * storage from buckets whose capacity doubles from one to the next. Within a frame a bucket hands
 * out its geometries in order, creating one when all are taken. Swap rewinds the buckets, so a
 * geometry obtained before it may be handed out again afterwards.
 */
#include "Vex_Geometry.h"

#include "Vex_Rect.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Vex {

// Clearing the bytes works because the vertex holds just floats and bytes, and all-zero bits are
// 0.0f.
void Geometry::Vertex::Zero()
{
    memset(this, 0, sizeof(*this));
}

void Geometry::Vertex::SetPos(float px, float py)
{
    x = px;
    y = py;
}

// A null color or userData leaves those fields as they were. Arrays fresh from Allocate are
// uninitialized, so such fields need a value from elsewhere before they are read.
void Geometry::Vertex::Set(float px, float py, float pu, float pv, const U8* color, const float* userData)
{
    x = px;
    y = py;
    u = pu;
    v = pv;
    if (color) {
        rs = color[0];
        gs = color[1];
        bs = color[2];
        as = color[3];
    }
    if (userData) {
        ux = userData[0];
        uy = userData[1];
        uz = userData[2];
        uw = userData[3];
    }
}

void Geometry::Vertex::SetColor4ub(U32 count, Vertex* vertices, U8 r, U8 g, U8 b, U8 a)
{
    for (U32 i = 0; i < count; ++i) {
        vertices[i].rs = r;
        vertices[i].gs = g;
        vertices[i].bs = b;
        vertices[i].as = a;
    }
}

// Components are expected in 0 to 1. The conversion truncates instead of rounding: 1.0 gives 255,
// and 0.5 gives 127 from 127.5.
void Geometry::Vertex::SetColor(U32 count, Vertex* vertices, float r, float g, float b, float a)
{
    SetColor4ub(count, vertices, U8(int(r * 255.0f)), U8(int(g * 255.0f)), U8(int(b * 255.0f)),
        U8(int(a * 255.0f)));
}

// ----------------------------------------------------------------------------

Geometry::Geometry(Vex_Allocator* allocator, Mode mode, U32 vertexCount, U32 indexCount, bool storedOnGPU)
    : CPUResource(allocator),
      fMode(mode),
      fVerticesAllocated(vertexCount),
      fIndicesAllocated(indexCount),
      fStoredOnGPU(storedOnGPU),
      fPerVertexColors(nullptr),
      fVertexData(nullptr),
      fIndexData(nullptr),
      fVerticesUsed(0),
      fIndicesUsed(0),
      fQuadList(false)
{
    // Allocate starts by freeing the current arrays, so both pointers must already be null here.
    Allocate();
}

// Copies the arrays at their full capacity, not just the used part. Attached per-vertex colours
// are not carried over; the copy starts without them.
Geometry::Geometry(const Geometry& geometry)
    : CPUResource(geometry.GetAllocator()),
      fMode(geometry.fMode),
      fVerticesAllocated(geometry.fVerticesAllocated),
      fIndicesAllocated(geometry.fIndicesAllocated),
      fStoredOnGPU(geometry.fStoredOnGPU),
      fPerVertexColors(nullptr),
      fVertexData(nullptr),
      fIndexData(nullptr),
      fVerticesUsed(geometry.fVerticesUsed),
      fIndicesUsed(geometry.fIndicesUsed),
      fQuadList(geometry.fQuadList)
{
    Allocate();
    if (fVertexData && geometry.fVertexData) {
        memcpy(fVertexData, geometry.fVertexData, sizeof(Vertex) * fVerticesAllocated);
    }
    if (fIndexData && geometry.fIndexData) {
        memcpy(fIndexData, geometry.fIndexData, sizeof(Index) * fIndicesAllocated);
    }
}

Geometry::~Geometry()
{
    Deallocate();
}

// Discards the present contents without touching the used counts. A capacity of 0 gives a null
// array, which the other methods check for.
void Geometry::Allocate()
{
    Deallocate();
    fVertexData = fVerticesAllocated ? static_cast<Vertex*>(malloc(sizeof(Vertex) * fVerticesAllocated)) : nullptr;
    fIndexData = fIndicesAllocated ? static_cast<Index*>(malloc(sizeof(Index) * fIndicesAllocated)) : nullptr;
}

// Nulling the pointers makes repeated calls harmless, which matters because Allocate and the
// destructor both come here. The capacities are kept, so Allocate can restore arrays of the same
// size.
void Geometry::Deallocate()
{
    free(fVertexData);
    fVertexData = nullptr;
    free(fIndexData);
    fIndexData = nullptr;
}

// The used counts are clamped first, so the copy fits the new arrays: shrinking from 10 to 4 with
// 7 used keeps the first 4. With copy false the counts survive but the contents are uninitialized.
void Geometry::Resize(U32 vertexCount, U32 indexCount, bool copy)
{
    fVerticesAllocated = vertexCount;
    fIndicesAllocated = indexCount;
    if (fVerticesUsed > vertexCount) {
        fVerticesUsed = vertexCount;
    }
    if (fIndicesUsed > indexCount) {
        fIndicesUsed = indexCount;
    }
    // The new arrays are allocated before the old ones are freed, because the old ones are the
    // source of the copy.
    Vertex* vertices = vertexCount ? static_cast<Vertex*>(malloc(sizeof(Vertex) * vertexCount)) : nullptr;
    Index* indices = indexCount ? static_cast<Index*>(malloc(sizeof(Index) * indexCount)) : nullptr;
    if (copy) {
        if (vertices && fVertexData && fVerticesUsed) {
            memcpy(vertices, fVertexData, sizeof(Vertex) * fVerticesUsed);
        }
        if (indices && fIndexData && fIndicesUsed) {
            memcpy(indices, fIndexData, sizeof(Index) * fIndicesUsed);
        }
    }
    free(fVertexData);
    free(fIndexData);
    fVertexData = vertices;
    fIndexData = indices;
    // Keeps at least one attached colour for each vertex of the new capacity; colours already
    // present stay as they are.
    if (fPerVertexColors && vertexCount) {
        PadColors(fPerVertexColors, vertexCount);
    }
}

// Doubling keeps repeated appends cheap: starting empty, the capacity goes 1, 2, 4, 8.
void Geometry::Append(const Vertex& vertex)
{
    if (fVerticesUsed >= fVerticesAllocated) {
        // A capacity of 0 has nothing to double: start with room for one.
        U32 grown = fVerticesUsed ? 2 * fVerticesUsed : 1;
        // The index capacity is passed on because the shorter Resize overload would set it to 0
        // and drop the indices.
        Resize(grown, fIndicesAllocated, true);
    }
    fVertexData[fVerticesUsed++] = vertex;
}

// Fills up with opaque white, which leaves a multiplied colour unchanged. Longer arrays are never
// shortened.
void Geometry::PadColors(Array<U32>* colors, U32 count)
{
    while (U32(colors->Length()) < count) {
        colors->Append(0xFFFFFFFFu);
    }
}

// The array is borrowed: the geometry keeps the pointer and does not free it, so it must outlive
// its use here. Padding happens when no array was attached before; null detaches.
void Geometry::AttachPerVertexColors(Array<U32>* colors, U32 count)
{
    bool first = (fPerVertexColors == nullptr);
    fPerVertexColors = colors;
    if (first && colors) {
        PadColors(colors, count);
    }
}

const U32* Geometry::GetPerVertexColorData() const
{
    return fPerVertexColors ? fPerVertexColors->ReadAccess() : nullptr;
}

// True means the stored value really changed. No attached array, an index past its end and an
// equal colour all give false.
bool Geometry::SetVertexColor(U32 index, U32 color)
{
    if (!fPerVertexColors || index >= U32(fPerVertexColors->Length())) {
        return false;
    }
    U32& slot = (*fPerVertexColors)[S32(index)];
    bool changed = slot != color;
    slot = color;
    return changed;
}

// Solves p = a + s(b - a) + t(c - a); the point is inside when s and t are not negative and s + t
// is at most 1, so edges count as hits. For a (0,0), b (4,0), c (0,4) and p (1,1), den is 16 and t
// and s are both 0.25, a hit. Either winding gives the same answer.
static bool HitTriangle(float px, float py, const Geometry::Vertex& a, const Geometry::Vertex& b,
    const Geometry::Vertex& c)
{
    const float eps = 1.1920929e-7f;
    float d1x = b.x - a.x, d1y = b.y - a.y;
    float d2x = c.x - a.x, d2y = c.y - a.y;
    float s, t;
    // The general branch divides by d1x, so an upright first edge needs its own solution: x alone
    // then yields t. If the second edge is upright too, the triangle has no area.
    if (fabsf(d1x) < eps) {
        if (fabsf(d2x) < eps) {
            return false;
        }
        t = (px - a.x) / d2x;
        // The negated range test also rejects NaN, which a plain comparison for being outside
        // would let through.
        if (!(t >= 0.0f && t <= 1.0f) || fabsf(d1y) < eps) {
            return false;
        }
        s = (py - a.y - t * d2y) / d1y;
    } else {
        // den is twice the signed area, so a value near zero means the corners lie on one line.
        float den = d1x * d2y - d1y * d2x;
        if (fabsf(den) < eps) {
            return false;
        }
        t = ((py - a.y) * d1x - d1y * (px - a.x)) / den;
        if (!(t >= 0.0f && t <= 1.0f)) {
            return false;
        }
        s = (px - a.x - d2x * t) / d1x;
    }
    return s >= 0.0f && s + t <= 1.0f;
}

bool Geometry::HitTest(float x, float y) const
{
    const Vertex* v = fVertexData;
    U32 used = fVerticesUsed;
    if (!v) {
        return false;
    }
    switch (fMode) {
    case kTriangleFan:
        // Every triangle shares vertex 0: five vertices give (0,1,2), (0,2,3) and (0,3,4).
        if (used >= 2) {
            for (U32 k = 1; k + 1 < used; ++k) {
                if (HitTriangle(x, y, v[0], v[k], v[k + 1])) {
                    return true;
                }
            }
        }
        return false;
    case kTriangles:
        // Adding to i instead of subtracting from used avoids unsigned wraparound with fewer than
        // three vertices. An incomplete last triple is ignored.
        for (U32 i = 0; i + 2 < used; i += 3) {
            if (HitTriangle(x, y, v[i], v[i + 1], v[i + 2])) {
                return true;
            }
        }
        return false;
    case kIndexedTriangles:
        if (!fIndexData) {
            return false;
        }
        for (U32 i = 0; i + 2 < fIndicesUsed; i += 3) {
            Index a = fIndexData[i], b = fIndexData[i + 1], c = fIndexData[i + 2];
            // Triangles that refer past the used vertices are skipped, so stale or uninitialized
            // vertices are not read.
            if (a >= used || b >= used || c >= used) {
                continue;
            }
            if (HitTriangle(x, y, v[a], v[b], v[c])) {
                return true;
            }
        }
        return false;
    // Strips land here, and so do the line modes, which are tested as if they were strips.
    default:
        for (U32 i = 0; i + 2 < used; ++i) {
            if (HitTriangle(x, y, v[i], v[i + 1], v[i + 2])) {
                return true;
            }
        }
        return false;
    }
}

// ----------------------------------------------------------------------------

GeometryPool::Bucket::Bucket(Vex_Allocator* allocator, U32 vertexCount)
    : fAllocator(allocator), fGeometries(allocator), fVertexCount(vertexCount), fUsed(0), fPeakUsed(0), fFrames(0)
{
}

GeometryPool::Bucket::~Bucket() {}

// fUsed is both the number taken this frame and the index of the next free entry. A reused
// geometry keeps its old vertex data, with only the used count reset, and the bucket remains its
// owner.
Geometry* GeometryPool::Bucket::GetOrCreate()
{
    if (fUsed == U32(fGeometries.Length())) {
        fGeometries.Append(new Geometry(fAllocator, Geometry::kTriangleStrip, fVertexCount, 0, false));
    }
    Geometry* result = fGeometries[S32(fUsed)];
    result->SetVerticesUsed(0);
    ++fUsed;
    return result;
}

// The peak is gathered over a window of kTrimFrames calls, so a single quiet frame frees nothing.
// With 10 geometries held and a peak of 3, the trim deletes entries 9 down to 3; an idle bucket
// loses them all.
void GeometryPool::Bucket::Reset()
{
    if (fUsed > fPeakUsed) {
        fPeakUsed = fUsed;
    }
    fUsed = 0;
    if (++fFrames < kTrimFrames) {
        return;
    }
    // Only geometries no frame of the window took: their GPU objects go
    // through the renderer's destroy queue.
    for (S32 i = fGeometries.Length() - 1; i >= S32(fPeakUsed); --i) {
        delete fGeometries.Release(i);
    }
    fPeakUsed = 0;
    fFrames = 0;
}

// A minimum of 0 is raised to 1 so that the logarithm is defined. fLog2Minimum reads
// fMinimumVertexCount and so must stay declared after it.
GeometryPool::GeometryPool(Vex_Allocator* allocator, U32 minimumVertexCount)
    : fAllocator(allocator),
      fBuckets(allocator),
      fMinimumVertexCount(minimumVertexCount ? minimumVertexCount : 1),
      fLog2Minimum(int(log(double(fMinimumVertexCount)) / log(2.0))),
      fGuessed(false)
{
}

GeometryPool::~GeometryPool() {}

S32 GeometryPool::GeometryCount() const
{
    S32 count = 0;
    for (S32 i = 0; i < fBuckets.Length(); ++i) {
        count += fBuckets[i]->Count();
    }
    return count;
}

// The bucket index is the size's base-2 logarithm less that of the minimum. With a minimum of 256,
// a size of 1024 gives 10 - 8 = 2, the third bucket after 256 and 512.
Geometry* GeometryPool::GetOrCreate(U32 vertexCount)
{
    U32 size = Vex_NextPowerOf2(vertexCount);
    if (size < fMinimumVertexCount) {
        size = fMinimumVertexCount;
    }
    int log2Size = 0;
    // The bound of 31 keeps the shift within 32 bits.
    while ((1u << log2Size) < size && log2Size < 31) {
        ++log2Size;
    }
    S32 index = log2Size - fLog2Minimum;
    if (index < 0) {
        index = 0;
    }
    // Skipped sizes get a bucket as well, because the index relies on each one doubling the last.
    // An unused bucket holds no geometries.
    while (fBuckets.Length() <= index) {
        U32 count = fBuckets.Length() == 0 ? fMinimumVertexCount
                                           : 2 * fBuckets[fBuckets.Length() - 1]->GetVertexCount();
        fBuckets.Append(new Bucket(fAllocator, count));
    }
    return fBuckets[index]->GetOrCreate();
}

// Pointers handed out earlier are invalid after this; buckets are rebuilt on the next request.
void GeometryPool::Clear()
{
    fBuckets.Empty();
    fGuessed = false;
}

// Buckets that went unused are reset too, which is how their trim window advances.
void GeometryPool::Swap()
{
    for (S32 i = 0; i < fBuckets.Length(); ++i) {
        fBuckets[i]->Reset();
    }
}

} // namespace Vex
