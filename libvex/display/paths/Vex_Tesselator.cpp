/*
 * Turns circles, rounded rectangles and rectangles into triangle strips for fill and stroke, plus
 * matching texture coordinates. Curves start as a unit circle split by recursive bisection; the
 * points are then scaled by the radius and, for rounded rectangles, moved quadrant by quadrant to
 * the corner centres. Radius alone fixes the depth of the recursion, so the count methods can
 * predict the vertex totals in closed form, and a change to what the arc helpers emit must be
 * matched there. Output goes behind whatever the array already holds, which is why the
 * transforming steps remember a start index. Stroke widths must be set before stroke vertices are
 * generated or counted.
 */
#include "Vex_Tesselator.h"

#include "Vex_Matrix.h"
#include "Vex_TesselatorLine.h"
#include "Vex_Transform.h"

#include <cmath>

namespace Vex {

namespace {

// The unit quadrant points P0..P4 (y grows downwards: P1 is at the bottom).
const Vertex2 kP[5] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}};
const Vertex2 kCenter = {0, 0};

// 2 cos(pi / 2^(k + 2)) in single precision, k = 0 .. 7.
const Real* MidpointDivisors()
{
    static Real sTable[Tesselator::kMaxSubdivideDepth];
    static bool sReady = false;
    if (!sReady) {
        for (int k = 0; k < Tesselator::kMaxSubdivideDepth; ++k) {
            sTable[k] = (Real)(2.0 * std::cos(M_PI / std::pow(2.0, k + 2)));
        }
        sReady = true;
    }
    return sTable;
}

// Bisects an arc without trigonometry: q + r points at the middle of the arc, and dividing by its
// known length puts it back on the unit circle. For (1, 0) and (0, 1) at k = 0 that is (1, 1) /
// 1.41421 = (0.7071, 0.7071). The result is right only if q and r really are a level-k arc apart.
Vertex2 Midpoint(const Vertex2& q, const Vertex2& r, int k)
{
    // Depth is at most 8, so the recursion asks for k = 0 to 7; the clamp keeps a larger k inside
    // the table.
    const Real c = MidpointDivisors()[k < Tesselator::kMaxSubdivideDepth ? k : Tesselator::kMaxSubdivideDepth - 1];
    return Vertex2{(q.x + r.x) / c, (q.y + r.y) / c};
}

void Append(Array<Vertex2>& out, Real x, Real y)
{
    out.Append(Vertex2{x, y});
}

// The matrix of a paint's texture transform about the centre of texture space:
// scale (xScale sx, yScale sy), rotate by minus the rotation, translate
// (x + 0.5, y + 0.5).
Matrix PaintTextureMatrix(const Transform& t, Real sx, Real sy)
{
    Matrix m;
    m.Scale(t.GetXScale() * sx, t.GetYScale() * sy);
    m.Rotate(-t.GetRotation());
    m.Translate(t.GetX() + 0.5f, t.GetY() + 0.5f);
    return m;
}

} // namespace

// ----------------------------------------------------------------------------
// Tesselator

Tesselator::Tesselator() : fInnerWidth(0), fOuterWidth(0) {}

Tesselator::~Tesselator() {}

// Each pass covers one stroke pair, so an odd last vertex gets no coordinates: 5 vertices yield 4
// entries, and 1 or fewer yield none.
void Tesselator::GenerateStrokeTexture(Array<Vertex2>& texCoords, int numVertices)
{
    for (int i = 0; i + 1 < numVertices; i += 2) {
        Append(texCoords, 0.5f, 1.0f);
        Append(texCoords, 0.5f, 0.0f);
    }
}

void Tesselator::SetInnerWidth(Real width)
{
    // A rejected width, NaN included, leaves the previous one in force. Because of the magnitude
    // test, a tiny negative rounding result still counts as zero and is stored.
    if (width > 0.0f || std::fabs(width) < kRealEpsilon) {
        fInnerWidth = width;
    }
}

void Tesselator::SetOuterWidth(Real width)
{
    if (width > 0.0f || std::fabs(width) < kRealEpsilon) {
        fOuterWidth = width;
    }
}

void Tesselator::SetWidth(Real width)
{
    SetInnerWidth(0.5f * width);
    SetOuterWidth(0.5f * width);
}

// Takes floor(log2(radius)), less one for radii above 7, and holds it within 1 to 8. Radius 300
// has log2 = 8 and gives 7; radius 5 gives 2. Anything below 1, negative values included, gives 1.
int Tesselator::SubdivisionDepth(Real radius)
{
    // Radii of 512 and more (and NaN, which fails every comparison) all take
    // the deepest level; only the integer part counts below that.
    int depth;
    // Large values are sorted out before the cast to int, which could not represent infinity or a
    // huge radius. The negated test also catches NaN, which then fails the inner comparison and
    // gets depth 1.
    if (!(radius < 1024.0f)) {
        depth = radius >= 1024.0f ? kMaxSubdivideDepth : 1;
    } else {
        const int n = radius >= 1.0f ? (int)radius : 0;
        int log2 = -1;
        for (int v = n; v > 0; v >>= 1) {
            ++log2;
        }
        depth = radius > 7.0f ? log2 - 1 : log2;
    }
    if (depth < 1) {
        depth = 1;
    }
    if (depth > kMaxSubdivideDepth) {
        depth = kMaxSubdivideDepth;
    }
    return depth;
}

// Exact comparison is enough, since this only selects a shortcut: a transform that is merely close
// to identity goes through the matrix instead.
bool Tesselator::IsIdentityTransform(const Transform& t)
{
    return t.GetX() == 0.0f && t.GetY() == 0.0f && t.GetRotation() == 0.0f && t.GetXScale() == 1.0f &&
           t.GetYScale() == 1.0f;
}

// The caller must already have emitted q and the centre. A call adds 4 * (2^depth - 1) vertices
// when started at k = 0: 4 at depth 1, 12 at depth 2.
void Tesselator::AppendArcFill(Array<Vertex2>& out, const Vertex2& q, const Vertex2& r, int k, int depth)
{
    const Vertex2 m = Midpoint(q, r, k);
    if (k + 1 < depth) {
        AppendArcFill(out, q, m, k + 1, depth);
        // The left half has already ended with m and the centre, so this pair is a repeat that
        // adds only zero-area triangles. The fill vertex counts include it.
        out.Append(m);
        out.Append(kCenter);
        AppendArcFill(out, m, r, k + 1, depth);
    } else {
        out.Append(m);
        out.Append(kCenter);
    }
    out.Append(r);
    out.Append(kCenter);
}

// Yields 2^depth points when started at k = 0. Leaving r out lets the next arc begin with it, so
// neighbouring arcs share no duplicate unless the caller adds one.
void Tesselator::AppendArcOutline(Array<Vertex2>& out, const Vertex2& q, const Vertex2& r, int k, int depth)
{
    const Vertex2 m = Midpoint(q, r, k);
    if (k + 1 < depth) {
        AppendArcOutline(out, q, m, k + 1, depth);
        AppendArcOutline(out, m, r, k + 1, depth);
    } else {
        out.Append(q);
        out.Append(m);
    }
}

void Tesselator::AppendUnitOutline(Array<Vertex2>& out, int depth, bool corners)
{
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        // A rounded rectangle needs each quadrant to own its end point, because the same unit
        // point lands at two different places once the quadrants move apart. The strip between the
        // two copies becomes the straight side.
        if (corners && quadrant > 0) {
            out.Append(kP[quadrant]);
        }
        AppendArcOutline(out, kP[quadrant], kP[quadrant + 1], 0, depth);
    }
    if (corners) {
        out.Append(kP[4]);
    }
    // Returns to the starting point so that the stroke strip closes. The total is 4 * 2^depth + 1
    // points, or four more with corners.
    out.Append(kP[4]);
}

// Keeps the inner vertex first, the order that GenerateStrokeTexture assumes.
void Tesselator::AppendStrokePairs(Array<Vertex2>& out, const Array<Vertex2>& outline, Real inner, Real outer)
{
    for (S32 i = 0; i < outline.Length(); ++i) {
        const Vertex2& p = outline[i];
        Append(out, p.x * inner, p.y * inner);
        Append(out, p.x * outer, p.y * outer);
    }
}

// ----------------------------------------------------------------------------
// TesselatorShape

TesselatorShape::TesselatorShape() {}

// Leaves the array untouched; shapes that do not override this are drawn from the vertex order
// alone.
void TesselatorShape::GenerateFillIndices(Array<U16>&) {}

// False tells the caller that the size was not taken.
bool TesselatorShape::SetSelfBounds(Real, Real)
{
    return false;
}

void TesselatorShape::ApplyTextureScale(Vertex2* points, S32 count, const Vertex2& scale)
{
    // Axes are handled separately, so a scale of (2, 0) stretches x about the centre and keeps y.
    const Real sx = scale.x != 0.0f ? scale.x : 1.0f;
    const Real sy = scale.y != 0.0f ? scale.y : 1.0f;
    Vex_ScaleVertices(points, count, sx, sy);
}

// ----------------------------------------------------------------------------
// Circle

TesselatorCircle::TesselatorCircle(Real radius) : fRadius(radius) {}

// Vertices and texture coordinates both come from this sequence, so they correspond one to one as
// long as the radius does not change between the two calls.
void TesselatorCircle::AppendUnitFill(Array<Vertex2>& out)
{
    out.Append(kP[0]);
    out.Append(kCenter);
    const int depth = SubdivisionDepth(fRadius);
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        AppendArcFill(out, kP[quadrant], kP[quadrant + 1], 0, depth);
    }
}

void TesselatorCircle::GenerateFill(Array<Vertex2>& vertices)
{
    const S32 start = vertices.Length();
    AppendUnitFill(vertices);
    // Only the newly added range is scaled; the array may already hold the vertices of other
    // shapes.
    Vex_ScaleVertices(vertices.WriteAccess() + start, vertices.Length() - start, fRadius, fRadius);
}

void TesselatorCircle::GenerateFillTexture(Array<Vertex2>& texCoords, const Transform& transform,
    const Vertex2& textureScale)
{
    const S32 start = texCoords.Length();
    AppendUnitFill(texCoords);
    Vertex2* points = texCoords.WriteAccess() + start;
    const S32 count = texCoords.Length() - start;
    if (HasTextureScale(textureScale)) {
        ApplyTextureScale(points, count, textureScale);
    }
    if (IsIdentityTransform(transform)) {
        for (S32 i = 0; i < count; ++i) {
            // Maps -1..1 to 0..1, so the centre lands on 0.5. The matrix branch reaches the same
            // mapping through its factor of 0.5 and the 0.5 offset.
            points[i].x = (points[i].x + 1.0f) * 0.5f;
            points[i].y = (points[i].y + 1.0f) * 0.5f;
        }
    } else {
        PaintTextureMatrix(transform, 0.5f, 0.5f).Apply(points, count);
    }
}

void TesselatorCircle::GenerateStroke(Array<Vertex2>& vertices)
{
    Array<Vertex2> outline(vertices.Allocator());
    // The depth follows the outer edge, the longer of the two, so a wide stroke on a small circle
    // gets more segments than its fill.
    AppendUnitOutline(outline, SubdivisionDepth(fRadius + fOuterWidth), false);
    // An inner width larger than the radius collapses the inner edge to the centre instead of
    // turning it inside out.
    const Real inner = fRadius - fInnerWidth > 0.0f ? fRadius - fInnerWidth : 0.0f;
    AppendStrokePairs(vertices, outline, inner, fRadius + fOuterWidth);
}

// The stroke is not included.
void TesselatorCircle::GetSelfBounds(Rect& rect) const
{
    rect = Rect(-fRadius, -fRadius, fRadius, fRadius);
}

U32 TesselatorCircle::GetFillVertexCount() const
{
    const U32 d = (U32)SubdivisionDepth(fRadius);
    // The first pair plus four arcs of 4 * (2^d - 1) vertices. Radius 10 has d = 2 and gives 16 *
    // 3 + 2 = 50.
    return 16u * ((1u << d) - 1u) + 2u;
}

U32 TesselatorCircle::GetStrokeVertexCount() const
{
    const U32 d = (U32)SubdivisionDepth(fRadius + fOuterWidth);
    // Two vertices for each of the 4 * 2^d + 1 outline points: 34 at d = 2.
    return 8u * (1u << d) + 2u;
}

// ----------------------------------------------------------------------------
// Rounded rectangle

TesselatorRoundedRect::TesselatorRoundedRect(Real width, Real height, Real radius)
    : fHalfW(0.5f * width), fHalfH(0.5f * height), fRadius(radius)
{
}

// A 100 by 40 rectangle with radius 30 gets 20, half its shorter side, which makes the short ends
// semicircles. A negative size gives 0.
Real TesselatorRoundedRect::ClampedRadius() const
{
    Real r = fRadius > 0.0f ? fRadius : 0.0f;
    const Real limit = fHalfW < fHalfH ? fHalfW : fHalfH;
    return r < limit ? r : (limit > 0.0f ? limit : 0.0f);
}

void TesselatorRoundedRect::GenerateFill(Array<Vertex2>& vertices)
{
    const Real w = fHalfW;
    const Real h = fHalfH;
    const Real r = ClampedRadius();
    // Without a usable radius the shape is a plain four-vertex strip; GetFillVertexCount makes the
    // same test and must keep doing so.
    if (std::fabs(r) < kRealEpsilon) {
        Append(vertices, -w, -h);
        Append(vertices, -w, h);
        Append(vertices, w, -h);
        Append(vertices, w, h);
        return;
    }
    const S32 start = vertices.Length();
    vertices.Append(kP[0]);
    vertices.Append(kCenter);
    const int depth = SubdivisionDepth(r);
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        // Giving every quadrant its own starting pair makes the four parts equally long, which the
        // division by 4 below depends on. Once moved, the pair ending one part and the pair
        // starting the next span the straight band between two corners.
        if (quadrant > 0) {
            vertices.Append(kP[quadrant]);
            vertices.Append(kCenter);
        }
        AppendArcFill(vertices, kP[quadrant], kP[quadrant + 1], 0, depth);
    }

    Vertex2* points = vertices.WriteAccess() + start;
    const S32 count = vertices.Length() - start;
    // Scaling has to precede the translation, or the corner offsets would be multiplied by the
    // radius too.
    Vex_ScaleVertices(points, count, r, r);
    const Real cx = w - r;
    const Real cy = h - r;
    const Vertex2 corners[4] = {{cx, cy}, {-cx, cy}, {-cx, -cy}, {cx, -cy}};
    const S32 part = count / 4;
    for (int i = 0; i < 4; ++i) {
        Vex_TranslateVertices(points + i * part, part, corners[i].x, corners[i].y);
    }
    // The last quadrant ends at (w, -cy) and (cx, -cy), so these two vertices complete the
    // right-hand band. The repeated (cx, cy) that follows gives zero-area triangles that restart
    // the strip, and the remaining vertices fill the middle rectangle.
    Append(vertices, w, cy);
    Append(vertices, cx, cy);
    Append(vertices, cx, cy);
    Append(vertices, -cx, cy);
    Append(vertices, cx, -cy);
    Append(vertices, -cx, -cy);
}

void TesselatorRoundedRect::GenerateFillTexture(Array<Vertex2>& texCoords, const Transform& transform,
    const Vertex2& textureScale)
{
    const S32 start = texCoords.Length();
    // Starts from the real fill positions, in local units, so the coordinates match the fill
    // vertex for vertex.
    GenerateFill(texCoords);
    Vertex2* points = texCoords.WriteAccess() + start;
    const S32 count = texCoords.Length() - start;
    if (HasTextureScale(textureScale)) {
        ApplyTextureScale(points, count, textureScale);
    }
    const Real w2 = 2.0f * fHalfW;
    const Real h2 = 2.0f * fHalfH;
    // A zero size gives a factor of 0 and avoids a division by zero. For a width of 100, x = -50
    // maps to 0 and x = 50 to 1.
    const Real sx = w2 != 0.0f ? 1.0f / w2 : 0.0f;
    const Real sy = h2 != 0.0f ? 1.0f / h2 : 0.0f;
    if (IsIdentityTransform(transform)) {
        for (S32 i = 0; i < count; ++i) {
            points[i].x = (points[i].x + fHalfW) * sx;
            points[i].y = (points[i].y + fHalfH) * sy;
        }
    } else {
        PaintTextureMatrix(transform, sx, sy).Apply(points, count);
    }
}

void TesselatorRoundedRect::GenerateStroke(Array<Vertex2>& vertices)
{
    const Real r = fRadius;
    Array<Vertex2> outline(vertices.Allocator());
    AppendUnitOutline(outline, SubdivisionDepth(r + fOuterWidth), true);
    const S32 start = vertices.Length();
    const Real inner = r - fInnerWidth > 0.0f ? r - fInnerWidth : 0.0f;
    AppendStrokePairs(vertices, outline, inner, r + fOuterWidth);

    Vertex2* points = vertices.WriteAccess() + start;
    const S32 count = vertices.Length() - start;
    const Real cx = fHalfW - r;
    const Real cy = fHalfH - r;
    const Vertex2 corners[4] = {{cx, cy}, {-cx, cy}, {-cx, -cy}, {cx, -cy}};
    // Four equal parts after the last pair; the last pair goes with the first.
    const S32 body = count - 2;
    const S32 part = body / 4;
    for (int i = 0; i < 4; ++i) {
        Vex_TranslateVertices(points + i * part, part, corners[i].x, corners[i].y);
    }
    Vex_TranslateVertices(points + body, count - body, corners[0].x, corners[0].y);
}

void TesselatorRoundedRect::GetSelfBounds(Rect& rect) const
{
    rect = Rect(-fHalfW, -fHalfH, fHalfW, fHalfH);
}

U32 TesselatorRoundedRect::GetFillVertexCount() const
{
    const Real r = ClampedRadius();
    if (std::fabs(r) < kRealEpsilon) {
        return 4;
    }
    const U32 d = (U32)SubdivisionDepth(r);
    // Four parts of 2 + 4 * (2^d - 1) vertices and six for the right band and the middle: 62 at d
    // = 2.
    return 16u * ((1u << d) - 1u) + 14u;
}

U32 TesselatorRoundedRect::GetStrokeVertexCount() const
{
    const U32 d = (U32)SubdivisionDepth(fRadius + fOuterWidth);
    // The outline has 4 * 2^d + 5 points, two vertices each: 42 at d = 2.
    return 8u * ((1u << d) + 1u) + 2u;
}

// A negative size keeps the current value of that axis alone; zero is accepted. The radius stays
// as it was.
bool TesselatorRoundedRect::SetSelfBounds(Real width, Real height)
{
    if (!(width < 0.0f)) {
        fHalfW = 0.5f * width;
    }
    if (!(height < 0.0f)) {
        fHalfH = 0.5f * height;
    }
    return true;
}

// ----------------------------------------------------------------------------
// Rectangle

TesselatorRect::TesselatorRect(Real width, Real height)
    : fHalfW(0.5f * width), fHalfH(0.5f * height), fCorners(nullptr)
{
}

TesselatorRect::~TesselatorRect()
{
    delete fCorners;
}

// The factors are those of the last GenerateFillTexture call; a later SetOffset does not refresh
// them. The pointer may lead into this object's own storage, so it must not outlive the rectangle.
const Real* TesselatorRect::GetQ() const
{
    static const Real sOnes[4] = {1, 1, 1, 1};
    return fCorners ? fCorners->q : sOnes;
}

void TesselatorRect::ResetQ()
{
    if (fCorners) {
        Real* q = fCorners->q;
        q[0] = q[1] = q[2] = q[3] = 1.0f;
    }
}

void TesselatorRect::SetOffset(int index, Real value)
{
    if (index < 0 || index >= kNumOffsets) {
        return;
    }
    if (!fCorners) {
        // Setting zero on a rectangle without offsets changes nothing, so no storage is made for
        // it.
        if (value == 0.0f) {
            return;
        }
        fCorners = new Corners();
    }
    fCorners->offsets[index] = value;
    // The mask lets IsOffset answer without scanning the values. Setting offset 3 to 5 sets bit
    // value 8, and setting it back to 0 clears it, while the storage stays allocated.
    if (std::fabs(value) >= kRealEpsilon) {
        fCorners->mask |= (U8)(1u << index);
    } else {
        fCorners->mask &= (U8) ~(1u << index);
    }
}

// The corners run around the perimeter, as the stroke contour needs; GetFillQuad swaps the last
// two to make a strip.
void TesselatorRect::GetCorners(Vertex2 corners[4]) const
{
    static const Real sNone[kNumOffsets] = {};
    const Real w = fHalfW;
    const Real h = fHalfH;
    const Real* o = fCorners ? fCorners->offsets : sNone;
    corners[0] = Vertex2{-w + o[0], -h + o[1]};  // TL
    corners[1] = Vertex2{-w + o[2], h + o[3]};   // BL
    corners[2] = Vertex2{w + o[4], h + o[5]};    // BR
    corners[3] = Vertex2{w + o[6], -h + o[7]};   // TR
}

void TesselatorRect::GetFillQuad(Vertex2 out[4]) const
{
    Vertex2 c[4];
    GetCorners(c);
    // Strip order: corners 1, 2, 4, 3.
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[3];
    out[3] = c[2];
}

void TesselatorRect::GenerateFill(Array<Vertex2>& vertices)
{
    Vertex2 quad[4];
    GetFillQuad(quad);
    for (const Vertex2& p : quad) {
        vertices.Append(p);
    }
}

void TesselatorRect::GenerateFillTexture(Array<Vertex2>& texCoords, const Transform& transform,
    const Vertex2& textureScale)
{
    const S32 start = texCoords.Length();
    Append(texCoords, 0, 0);
    Append(texCoords, 0, 1);
    Append(texCoords, 1, 0);
    Append(texCoords, 1, 1);
    const bool identity = IsIdentityTransform(transform);
    const bool scaled = HasTextureScale(textureScale);
    if (!identity || scaled) {
        Matrix m;
        // Moves the centre of the texture to the origin, so that scaling and rotation pivot there;
        // the final translation moves it back.
        m.Translate(-0.5f, -0.5f);
        if (scaled) {
            m.Scale(textureScale.x != 0.0f ? textureScale.x : 1.0f, textureScale.y != 0.0f ? textureScale.y : 1.0f);
        }
        if (!identity) {
            m.Scale(transform.GetXScale(), transform.GetYScale());
            m.Rotate(-transform.GetRotation());
            m.Translate(transform.GetX(), transform.GetY());
        }
        m.Translate(0.5f, 0.5f);
        m.Apply(texCoords.WriteAccess() + start, 4);
    }
    // Refreshes the projective factors together with the coordinates, so factors from earlier
    // offsets do not linger after the offsets are cleared.
    if (IsOffset()) {
        ComputeQ();
    } else {
        ResetQ();
    }
}

// Derives each factor from how the diagonals cut each other: distance to the corner over distance
// to the opposite one, plus 1. If the bottom edge is parallel to the top and twice as long, the
// cut is 1 to 2, giving 1.5 at the top corners and 3 at the bottom ones. A parallelogram gives 2
// everywhere, a common factor without projective effect.
void TesselatorRect::ComputeQ()
{
    Vertex2 c[4];
    GetCorners(c);
    const Vertex2& tl = c[0];
    const Vertex2& bl = c[1];
    const Vertex2& br = c[2];
    const Vertex2& tr = c[3];
    // P: intersection of the diagonals TL-BR and BL-TR.
    const Real d1x = br.x - tl.x, d1y = br.y - tl.y;
    const Real d2x = tr.x - bl.x, d2y = tr.y - bl.y;
    const Real den = d1x * d2y - d1y * d2x;
    // Diagonals that are parallel or have no length give no usable intersection, so the factors
    // fall back to 1.
    if (std::fabs(den) < kRealEpsilon) {
        ResetQ();
        return;
    }
    const Real t = ((bl.x - tl.x) * d2y - (bl.y - tl.y) * d2x) / den;
    const Vertex2 p = {tl.x + t * d1x, tl.y + t * d1y};
    auto distance = [&p](const Vertex2& v) { return std::sqrt((v.x - p.x) * (v.x - p.x) + (v.y - p.y) * (v.y - p.y)); };
    const Real dTL = distance(tl), dBL = distance(bl), dBR = distance(br), dTR = distance(tr);
    auto ratio = [](Real a, Real b) { return b > kRealEpsilon ? a / b + 1.0f : 1.0f; };
    // q[i] belongs to strip vertex i (TL, BL, TR, BR).
    // Only called with an offset set, so the corners exist.
    Real* q = fCorners->q;
    q[0] = ratio(dTL, dBR);
    q[1] = ratio(dBL, dTR);
    q[2] = ratio(dTR, dBL);
    q[3] = ratio(dBR, dTL);
}

void TesselatorRect::GenerateStroke(Array<Vertex2>& vertices)
{
    Vertex2 c[4];
    GetCorners(c);
    // Moved corners no longer meet at right angles, so the fixed width offsets below would not
    // fit; the contour is stroked as a closed polyline with the same widths.
    if (IsOffset()) {
        Array<Vertex2> contour(vertices.Allocator());
        for (int i = 0; i < 4; ++i) {
            contour.Append(c[i]);
        }
        TesselatorLine line(contour, TesselatorLine::kLoop);
        line.SetInnerWidth(fInnerWidth);
        line.SetOuterWidth(fOuterWidth);
        line.GenerateStroke(vertices);
        return;
    }
    const Real w = fHalfW;
    const Real h = fHalfH;
    const Real i = fInnerWidth;
    const Real o = fOuterWidth;
    // Pairs run TL, BL, BR, TR and TL again to close the strip. For 100 by 40 with widths of 1,
    // the first pair is (-49, -19) and (-51, -21).
    Append(vertices, -w + i, -h + i);
    Append(vertices, -w - o, -h - o);
    Append(vertices, -w + i, h - i);
    Append(vertices, -w - o, h + o);
    Append(vertices, w - i, h - i);
    Append(vertices, w + o, h + o);
    Append(vertices, w - i, -h + i);
    Append(vertices, w + o, -h - o);
    Append(vertices, -w + i, -h + i);
    Append(vertices, -w - o, -h - o);
}

void TesselatorRect::GetSelfBounds(Rect& rect) const
{
    rect = Rect(-fHalfW, -fHalfH, fHalfW, fHalfH);
    // The union starts from the plain rectangle, so moving a corner inwards does not shrink the
    // bounds; moving it outwards extends them.
    if (IsOffset()) {
        Vertex2 c[4];
        GetCorners(c);
        for (const Vertex2& p : c) {
            rect.Union(p);
        }
    }
}

void TesselatorRect::GetSelfBoundsForAnchor(Rect& rect) const
{
    rect = Rect(-fHalfW, -fHalfH, fHalfW, fHalfH);
}

// Corner offsets are kept as absolute distances and do not scale with the new size.
bool TesselatorRect::SetSelfBounds(Real width, Real height)
{
    if (!(width < 0.0f)) {
        fHalfW = 0.5f * width;
    }
    if (!(height < 0.0f)) {
        fHalfH = 0.5f * height;
    }
    return true;
}

} // namespace Vex
