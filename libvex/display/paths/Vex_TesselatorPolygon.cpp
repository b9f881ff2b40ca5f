/*
 * Fills a contour by cutting it into triangles and strokes it as a closed loop. Update runs
 * Triangulate on demand and remembers success in fIsValid and failure in fIsBadPolygon, so neither
 * outcome is computed again until Invalidate. Fill, texture coordinates and bounds all rest on
 * that cached result, while the stroke reads the contour directly and works even without a fill.
 * Code that edits the contour through GetContour must call Invalidate afterwards.
 */
#include "Vex_TesselatorPolygon.h"

#include "Vex_Matrix.h"
#include "Vex_TesselatorLine.h"
#include "Vex_Transform.h"

namespace Vex {

namespace {

// Twice the signed area of (a, b, c): positive for one winding, negative for the other, zero when
// collinear.
Real Orientation(const Vertex2& a, const Vertex2& b, const Vertex2& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// p inside triangle (a, b, c) of positive orientation, edges included.
bool InsideTriangle(const Vertex2& a, const Vertex2& b, const Vertex2& c, const Vertex2& p)
{
    return Orientation(a, b, p) >= 0.0f && Orientation(b, c, p) >= 0.0f && Orientation(c, a, p) >= 0.0f;
}

} // namespace

TesselatorPolygon::TesselatorPolygon(Vex_Allocator* allocator)
    : fContour(allocator),
      fFillVertices(allocator),
      fSelfBounds(),
      fCenter{0, 0},
      fIsValid(0),
      fIsBadPolygon(0),
      fFillCount(-1)
{
}

// A contour of n points yields n - 2 triangles. On failure the triangles cut so far stay in the
// output, so callers must discard them; bounds is only grown, so it should start empty.
bool TesselatorPolygon::Triangulate(const Array<Vertex2>& contour, Array<Vertex2>& triangles, Rect& bounds)
{
    const S32 n = contour.Length();
    if (n < 3) {
        return false;
    }
    const Vertex2* pts = contour.ReadAccess();
    Real area = 0.0f;
    for (S32 i = 0; i < n; ++i) {
        const Vertex2& p = pts[(i + n - 1) % n];
        const Vertex2& q = pts[i];
        area += p.x * q.y - p.y * q.x;
    }
    area *= 0.5f;

    Array<S32> v(contour.Allocator());
    for (S32 i = 0; i < n; ++i) {
        // Walks a contour of negative area backwards, so that convex corners have positive
        // orientation in the tests below.
        v.Append(area > 0.0f ? i : n - 1 - i);
    }

    S32 nv = n;
    // Allows two rounds of the remaining corners without finding an ear before giving up; each ear
    // found renews the allowance.
    S32 count = 2 * nv;
    S32 vi = nv - 1;
    while (nv > 2) {
        if (count-- <= 0) {
            return false;
        }
        // The candidate corner is vi, between its neighbours u and w. For a square 0 1 2 3 of
        // positive area, the first ear is (3, 0, 1) and the second (1, 2, 3).
        S32 u = vi;
        if (u >= nv) {
            u = 0;
        }
        vi = u + 1;
        if (vi >= nv) {
            vi = 0;
        }
        S32 w = vi + 1;
        if (w >= nv) {
            w = 0;
        }
        const Vertex2& a = pts[v[u]];
        const Vertex2& b = pts[v[vi]];
        const Vertex2& c = pts[v[w]];
        // Rejects reflex corners and those too flat to form a triangle.
        bool ear = Orientation(a, b, c) >= 1e-10f;
        for (S32 k = 0; ear && k < nv; ++k) {
            if (k == u || k == vi || k == w) {
                continue;
            }
            // Edges count as inside, so another vertex lying on the candidate's border also blocks
            // it.
            if (InsideTriangle(a, b, c, pts[v[k]])) {
                ear = false;
            }
        }
        if (!ear) {
            continue;
        }
        triangles.Append(a);
        triangles.Append(b);
        triangles.Append(c);
        bounds.Union(a);
        bounds.Union(b);
        bounds.Union(c);
        // Removal shifts the next corner into vi, and the loop takes that one as u, so the
        // following cut starts one corner further on.
        v.Remove(vi, 1);
        --nv;
        count = 2 * nv;
    }
    return true;
}

bool TesselatorPolygon::Update() const
{
    if (fIsValid) {
        return true;
    }
    if (fIsBadPolygon) {
        return false;
    }
    fFillVertices.Empty();
    fSelfBounds.SetEmpty();
    if (Triangulate(fContour, fFillVertices, fSelfBounds)) {
        fIsValid = 1;
        fCenter = fSelfBounds.NotEmpty() ? fSelfBounds.GetCenter() : Vertex2{0, 0};
        fFillCount = fFillVertices.Length();
        return true;
    }
    // Partial triangles and their bounds are thrown away, and the failure is kept so later calls
    // return immediately.
    fIsBadPolygon = 1;
    fFillVertices.Empty();
    fSelfBounds.SetEmpty();
    fFillCount = 0;
    return false;
}

void TesselatorPolygon::Invalidate()
{
    fIsValid = 0;
    fIsBadPolygon = 0;
    fFillCount = -1;
}

void TesselatorPolygon::GenerateFill(Array<Vertex2>& vertices)
{
    if (!Update()) {
        return;
    }
    for (S32 i = 0; i < fFillVertices.Length(); ++i) {
        vertices.Append(fFillVertices[i]);
    }
}

void TesselatorPolygon::GenerateFillTexture(Array<Vertex2>& texCoords, const Transform& transform, const Vertex2&)
{
    if (!Update()) {
        return;
    }
    const Real bw = fSelfBounds.NotEmpty() ? fSelfBounds.Width() : 0.0f;
    const Real bh = fSelfBounds.NotEmpty() ? fSelfBounds.Height() : 0.0f;
    const Real sx = bw != 0.0f ? 1.0f / bw : 0.0f;
    const Real sy = bh != 0.0f ? 1.0f / bh : 0.0f;
    const S32 start = texCoords.Length();
    for (S32 i = 0; i < fFillVertices.Length(); ++i) {
        texCoords.Append(fFillVertices[i]);
    }
    Vertex2* points = texCoords.WriteAccess() + start;
    const S32 count = texCoords.Length() - start;
    if (IsIdentityTransform(transform)) {
        for (S32 i = 0; i < count; ++i) {
            // The bounds give only the scale, not the offset: the local origin maps to 0.5. With x
            // from -50 to 50 the result runs from 0 to 1; from 0 to 100 it runs from 0.5 to 1.5.
            points[i].x = points[i].x * sx + 0.5f;
            points[i].y = points[i].y * sy + 0.5f;
        }
    } else {
        Matrix m;
        // Same mapping as the branch above, with the transform's scale, rotation and offset
        // applied about the texture's middle.
        m.Scale(transform.GetXScale() * sx, transform.GetYScale() * sy);
        m.Rotate(-transform.GetRotation());
        m.Translate(transform.GetX() + 0.5f, transform.GetY() + 0.5f);
        m.Apply(points, count);
    }
}

void TesselatorPolygon::GenerateStroke(Array<Vertex2>& vertices)
{
    TesselatorLine line(fContour, TesselatorLine::kLoop);
    // The line is a separate object, so this shape's widths have to be copied over before it
    // generates anything.
    line.SetInnerWidth(fInnerWidth);
    line.SetOuterWidth(fOuterWidth);
    line.GenerateStroke(vertices);
}

void TesselatorPolygon::GetSelfBounds(Rect& rect) const
{
    if (Update()) {
        rect = fSelfBounds;
        return;
    }
    // No fill (collinear or crossing points): the points' bounds, which the
    // stroke still covers.
    rect.SetEmpty();
    for (S32 i = 0; i < fContour.Length(); ++i) {
        rect.Union(fContour[i]);
    }
}

U32 TesselatorPolygon::GetFillVertexCount() const
{
    if (fFillCount < 0) {
        if (fIsValid || fIsBadPolygon) {
            fFillCount = fIsValid ? fFillVertices.Length() : 0;
        } else {
            // Counts on temporaries and leaves the flags alone, so asking for the count neither
            // fills fFillVertices nor marks the polygon bad; a later Update triangulates again.
            Array<Vertex2> triangles(fContour.Allocator());
            Rect bounds;
            fFillCount = Triangulate(fContour, triangles, bounds) ? triangles.Length() : 0;
        }
    }
    return (U32)fFillCount;
}

U32 TesselatorPolygon::GetStrokeVertexCount() const
{
    // Same formula as TesselatorLine uses, applied to the contour before repeated points are
    // dropped.
    return 2u * (U32)fContour.Length() + 2u;
}

} // namespace Vex
