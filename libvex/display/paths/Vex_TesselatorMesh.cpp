/*
 * Keeps a mesh's vertices, texture coordinates and indices, and derives fill and stroke data from
 * them. Bounds and absent texture coordinates are computed lazily by Update, behind fIsUpdated;
 * the stroke count has its own cache, where -1 means unknown. For the stroke, GetOutlines reduces
 * the mesh to boundary polylines, and StrokeOutline runs each through a TesselatorLine and links
 * the results into one vertex run. The getters hand out the arrays for direct editing, so the
 * caller must follow an edit with Invalidate, VerticesChanged or IndicesChanged.
 */
#include "Vex_TesselatorMesh.h"

#include "Vex_Matrix.h"
#include "Vex_TesselatorLine.h"
#include "Vex_Transform.h"

#include <cmath>

namespace Vex {

namespace {

bool Same(const Vertex2& a, const Vertex2& b)
{
    return std::fabs(a.x - b.x) < kRealEpsilon && std::fabs(a.y - b.y) < kRealEpsilon;
}

struct Edge {
    Vertex2 a;
    Vertex2 b;
};

// Direction is ignored, because two neighbouring triangles with the same winding cross their
// common edge in opposite directions.
bool SameEdge(const Edge& e, const Edge& f)
{
    return (Same(e.a, f.a) && Same(e.b, f.b)) || (Same(e.a, f.b) && Same(e.b, f.a));
}

} // namespace

TesselatorMesh::TesselatorMesh(Vex_Allocator* allocator, Geometry::Mode mode)
    : fMode(mode),
      fVertices(allocator),
      fUV(allocator),
      fIndices(allocator),
      fVertexOffset{0, 0},
      fBounds(),
      fIsUpdated(false),
      fStrokeVertexCount(-1)
{
}

void TesselatorMesh::Invalidate()
{
    fIsUpdated = false;
    fStrokeVertexCount = -1;
}

void TesselatorMesh::ComputeBounds() const
{
    fBounds.SetEmpty();
    for (S32 i = 0; i < fVertices.Length(); ++i) {
        fBounds.Union(fVertices[i]);
    }
}

void TesselatorMesh::Update() const
{
    if (fIsUpdated) {
        return;
    }
    ComputeBounds();
    fIsUpdated = true;
    // Equal lengths mean the coordinates are kept as they are; any other length discards them and
    // generates a full set.
    if (fUV.Length() == fVertices.Length()) {
        return;
    }
    fUV.Empty();
    Real sx = 0.0f, sy = 0.0f, xMin = 0.0f, yMin = 0.0f;
    if (fBounds.NotEmpty()) {
        const Real w = fBounds.Width();
        const Real h = fBounds.Height();
        // A flat axis gets scale 0, so its coordinate becomes 0 instead of a division by zero.
        // With x from 10 to 30, sx is 0.05 and a vertex at x = 15 gets 0.25.
        sx = std::fabs(w) < kRealEpsilon ? 0.0f : 1.0f / w;
        sy = std::fabs(h) < kRealEpsilon ? 0.0f : 1.0f / h;
        xMin = fBounds.xMin;
        yMin = fBounds.yMin;
    }
    for (S32 i = 0; i < fVertices.Length(); ++i) {
        const Vertex2& v = fVertices[i];
        fUV.Append(Vertex2{(v.x - xMin) * sx, (v.y - yMin) * sy});
    }
}

void TesselatorMesh::VerticesChanged()
{
    // Runs first so that absent texture coordinates get generated. If the mesh was already up to
    // date this returns at once, which is why the bounds are recomputed separately below.
    Update();
    ComputeBounds();
    fStrokeVertexCount = -1;
}

void TesselatorMesh::GenerateFill(Array<Vertex2>& vertices)
{
    Update();
    for (S32 i = 0; i < fVertices.Length(); ++i) {
        vertices.Append(fVertices[i]);
    }
}

void TesselatorMesh::GenerateFillTexture(Array<Vertex2>& texCoords, const Transform& transform, const Vertex2&)
{
    Update();
    // The array may already hold other coordinates; only those appended from here on are
    // transformed.
    const S32 start = texCoords.Length();
    for (S32 i = 0; i < fUV.Length(); ++i) {
        texCoords.Append(fUV[i]);
    }
    if (!IsIdentityTransform(transform)) {
        Matrix m;
        // The shifts by 0.5 make scaling and rotation act about the middle of the texture, (0.5,
        // 0.5), instead of its corner.
        m.Translate(-0.5f, -0.5f);
        m.Scale(transform.GetXScale(), transform.GetYScale());
        m.Rotate(-transform.GetRotation());
        m.Translate(transform.GetX(), transform.GetY());
        m.Translate(0.5f, 0.5f);
        m.Apply(texCoords.WriteAccess() + start, texCoords.Length() - start);
    }
}

void TesselatorMesh::GenerateFillIndices(Array<U16>& indices)
{
    for (S32 i = 0; i < fIndices.Length(); ++i) {
        indices.Append(fIndices[i]);
    }
}

void TesselatorMesh::GetSelfBounds(Rect& rect) const
{
    Update();
    rect = fBounds;
}

U32 TesselatorMesh::GetStrokeVertexCount() const
{
    if (fStrokeVertexCount < 0) {
        // GenerateStroke is not const and emits nothing at zero width, so a temporary copy with
        // width 1 is stroked instead. Texture coordinates are not copied, since the stroke doesn't
        // read them. Joins depend on the width, so the count belongs to width 1, not to the
        // current width.
        TesselatorMesh probe(fVertices.Allocator(), fMode);
        for (S32 i = 0; i < fVertices.Length(); ++i) {
            probe.fVertices.Append(fVertices[i]);
        }
        for (S32 i = 0; i < fIndices.Length(); ++i) {
            probe.fIndices.Append(fIndices[i]);
        }
        probe.SetWidth(1.0f);
        Array<Vertex2> stroke(fVertices.Allocator());
        probe.GenerateStroke(stroke);
        fStrokeVertexCount = stroke.Length();
    }
    return (U32)fStrokeVertexCount;
}

// Polylines are appended to points back to back; lengths and closed get one entry per polyline,
// which is how GenerateStroke cuts them apart again.
void TesselatorMesh::GetOutlines(Array<Vertex2>& points, Array<S32>& lengths, Array<U8>& closed) const
{
    const S32 n = fVertices.Length();
    if (n < 3) {
        return;
    }
    Array<Vertex2> outline(fVertices.Allocator());
    switch (fMode) {
    // The hub and the rim in order already trace the boundary.
    case Geometry::kTriangleFan:
        for (S32 i = 0; i < n; ++i) {
            points.Append(fVertices[i]);
        }
        lengths.Append(n);
        closed.Append(1);
        return;
    case Geometry::kTriangleStrip: {
        // One side of a strip holds the odd vertices, the other the even ones: go up the odd side
        // and back down the even side. Five vertices give 0 1 3 4 2, six give 0 1 3 5 4 2.
        points.Append(fVertices[0]);
        for (S32 i = 1; i < n; i += 2) {
            points.Append(fVertices[i]);
        }
        const S32 m = (n + 1) & ~1;
        for (S32 i = m - 2; i >= 2; i -= 2) {
            points.Append(fVertices[i]);
        }
        lengths.Append(n);
        closed.Append(1);
        return;
    }
    case Geometry::kTriangles:
    case Geometry::kIndexedTriangles: break;
    default: return;
    }

    // Edges of the whole triangles.
    Array<Edge> edges(fVertices.Allocator());
    const bool indexed = fMode == Geometry::kIndexedTriangles;
    const S32 corners = indexed ? fIndices.Length() : n;
    // One or two leftover corners at the end form no triangle and are ignored.
    for (S32 t = 0; t + 2 < corners; t += 3) {
        S32 k[3];
        bool valid = true;
        for (int j = 0; j < 3; ++j) {
            k[j] = indexed ? (S32)fIndices[t + j] : t + j;
            valid = valid && k[j] < n;
        }
        // An index past the vertices ends the collection; edges of the earlier triangles are still
        // used.
        if (!valid) {
            break;
        }
        const Vertex2 &a = fVertices[k[0]], &b = fVertices[k[1]], &c = fVertices[k[2]];
        edges.Append(Edge{a, b});
        edges.Append(Edge{b, c});
        edges.Append(Edge{c, a});
    }
    // Shared edges go in pairs; what remains is the boundary.
    for (S32 i = 0; i < edges.Length();) {
        S32 found = -1;
        for (S32 j = i + 1; j < edges.Length(); ++j) {
            if (SameEdge(edges[i], edges[j])) {
                found = j;
                break;
            }
        }
        if (found < 0) {
            ++i;
            continue;
        }
        // The later one goes first so that i stays valid. The next edge then slides into i, hence
        // no increment.
        edges.Remove(found, 1);
        edges.Remove(i, 1);
    }
    // Chains of the boundary edges.
    while (edges.Length() > 0) {
        const S32 start = points.Length();
        points.Append(edges[0].a);
        points.Append(edges[0].b);
        edges.Remove(0, 1);
        bool grown = true;
        // Extends the chain at its tail with whichever edge touches it, flipped if necessary. Each
        // used edge is removed, so the loop must end.
        while (grown) {
            grown = false;
            const Vertex2 last = points[points.Length() - 1];
            for (S32 j = 0; j < edges.Length(); ++j) {
                if (Same(edges[j].a, last)) {
                    points.Append(edges[j].b);
                } else if (Same(edges[j].b, last)) {
                    points.Append(edges[j].a);
                } else {
                    continue;
                }
                edges.Remove(j, 1);
                grown = true;
                break;
            }
        }
        S32 length = points.Length() - start;
        U8 isClosed = 0;
        // A closed chain ends on a repeat of its first point, so a triangle has four entries here.
        // The repeat is dropped because kLoop adds the closing segment itself.
        if (length > 3 && Same(points[start], points[points.Length() - 1])) {
            points.Remove(points.Length() - 1, 1);
            --length;
            isClosed = 1;
        }
        lengths.Append(length);
        closed.Append(isClosed);
    }
}

void TesselatorMesh::StrokeOutline(const Array<Vertex2>& outline, bool isClosed, Array<Vertex2>& out) const
{
    TesselatorLine line(outline, isClosed ? TesselatorLine::kLoop : TesselatorLine::kOpen);
    line.SetInnerWidth(fInnerWidth);
    line.SetOuterWidth(fOuterWidth);
    if (out.Length() == 0) {
        line.GenerateStroke(out);
        return;
    }
    Array<Vertex2> stroke(out.Allocator());
    line.GenerateStroke(stroke);
    if (stroke.Length() == 0) {
        return;
    }
    // Repeating the last old vertex and the first new one bridges the outlines with zero-area
    // triangles when the run is read as a strip. Two extra vertices also keep the inner and outer
    // sides in step.
    const Vertex2 last = out[out.Length() - 1];
    out.Append(last);
    out.Append(stroke[0]);
    for (S32 i = 0; i < stroke.Length(); ++i) {
        out.Append(stroke[i]);
    }
}

void TesselatorMesh::GenerateStroke(Array<Vertex2>& vertices)
{
    // Both widths must be nonzero; if either is zero there is no stroke at all.
    if (fVertices.Length() < 3 || std::fabs(fInnerWidth) < kRealEpsilon || std::fabs(fOuterWidth) < kRealEpsilon) {
        return;
    }
    Array<Vertex2> points(fVertices.Allocator());
    Array<S32> lengths(fVertices.Allocator());
    Array<U8> closed(fVertices.Allocator());
    GetOutlines(points, lengths, closed);
    Array<Vertex2> outline(fVertices.Allocator());
    S32 offset = 0;
    for (S32 k = 0; k < lengths.Length(); ++k) {
        outline.Empty();
        for (S32 i = 0; i < lengths[k]; ++i) {
            outline.Append(points[offset + i]);
        }
        offset += lengths[k];
        StrokeOutline(outline, closed[k] != 0, vertices);
    }
}

} // namespace Vex
