/*
 * Turns a polyline into stroke vertices that alternate between the fInnerWidth side of the path
 * and the fOuterWidth side. GenerateStroke filters the points, then walks the segments as an open
 * line or a loop. Corners go through AppendJoin, which reads the previous direction from a Walk
 * and stores the new one for the next call. Vertices are added in even numbers, inner side first,
 * so the alternation holds from end to end. The widths must be set before GenerateStroke runs.
 */
#include "Vex_TesselatorLine.h"

#include <cmath>

namespace Vex {

namespace {

// sin of half the turn above which a join falls back to two pairs (cos 3 degrees).
const Real kCos3 = 0.9986295f;
// sin of half the turn below which a join is a plain miter (cos 15 degrees).
const Real kCos15 = 0.9659258f;

bool SamePoint(const Vertex2& a, const Vertex2& b)
{
    return std::fabs(a.x - b.x) < kRealEpsilon && std::fabs(a.y - b.y) < kRealEpsilon;
}

// The points without consecutive repeats (segments of zero length have no
// direction); for a loop also without a last point equal to the first.
void Deduplicate(const Array<Vertex2>& points, Array<Vertex2>& out, bool loop)
{
    for (S32 i = 0; i < points.Length(); ++i) {
        const Vertex2& p = points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            continue;
        }
        // Compares with the last point kept, not the previous input, so tiny steps still add up to
        // a new point.
        if (out.Length() > 0 && SamePoint(out[out.Length() - 1], p)) {
            continue;
        }
        out.Append(p);
    }
    if (loop) {
        // The closing segment's length is a divisor later, so it must not be zero: A B C A becomes
        // A B C.
        while (out.Length() > 1 && SamePoint(out[0], out[out.Length() - 1])) {
            out.Remove(out.Length() - 1, 1);
        }
    }
}

} // namespace

// fPoints is a reference, so the caller's array must outlive this object.
TesselatorLine::TesselatorLine(const Array<Vertex2>& points, Mode mode) : fPoints(points), fMode(mode) {}

void TesselatorLine::GetSelfBounds(Rect&) const {}

U32 TesselatorLine::GetStrokeVertexCount() const
{
    // Matches a loop of plain miters: a square gives 2 + 3 x 2 + 2 = 10 = 2 x 4 + 2. Joins that
    // emit four vertices or none shift the real number.
    return 2u * (U32)fPoints.Length() + 2u;
}

void TesselatorLine::GenerateStroke(Array<Vertex2>& vertices)
{
    Array<Vertex2> points(vertices.Allocator());
    Deduplicate(fPoints, points, fMode == kLoop);
    if (fMode == kLoop) {
        GenerateLoop(points, vertices);
    } else {
        GenerateOpen(points, vertices);
    }
}

void TesselatorLine::AppendPair(Array<Vertex2>& out, const Vertex2& p, Real nx, Real ny) const
{
    out.Append(Vertex2{p.x + nx * fInnerWidth, p.y + ny * fInnerWidth});
    out.Append(Vertex2{p.x - nx * fOuterWidth, p.y - ny * fOuterWidth});
}

int TesselatorLine::AppendJoin(Array<Vertex2>& out, const Vertex2& p, const Vertex2& next, Walk& walk) const
{
    const Real ex = next.x - p.x;
    const Real ey = next.y - p.y;
    const Real l2 = ex * ex + ey * ey;
    const Real length = std::sqrt(l2);
    const Real ux = ex / length;
    const Real uy = ey / length;
    const Real pdx = walk.dx;
    const Real pdy = walk.dy;
    // Stored before any return, so a join that emits nothing still passes on the new direction.
    walk.dx = ux;
    walk.dy = uy;

    Real dot = ux * pdx + uy * pdy;
    // Rounding can push the dot product past 1 or -1, which would put a negative number under one
    // of the square roots.
    dot = dot > 1.0f ? 1.0f : (dot < -1.0f ? -1.0f : dot);
    const Real h = (1.0f - dot) * 0.5f;
    if (std::fabs(h) < kRealEpsilon) {
        return 0;
    }
    const Real s = std::sqrt(h);
    // The previous normal and the new one.
    const Real npx = pdy, npy = -pdx;
    const Real nnx = uy, nny = -ux;
    auto twoPairs = [&]() {
        AppendPair(out, p, npx, npy);
        AppendPair(out, p, nnx, nny);
        return 4;
    };
    // Near a reversal c approaches 0. Leaving here keeps it above about 0.05, so a miter never
    // exceeds roughly 19 widths.
    if (s > kCos3) {
        return twoPairs();
    }
    const Real c = std::sqrt((dot + 1.0f) * 0.5f);
    const Real cross = uy * pdx - ux * pdy;
    const Real sigma = cross <= 0.0f ? s : -s;
    // The previous normal turned by half the angle. From direction (1,0) to (0,1), c is 0.707 and
    // sigma -0.707, giving (0.707,-0.707); at inner width 1, mi is 1.414 and the corner lands at p
    // + (1,-1).
    const Real mx = pdy * c - pdx * sigma;
    const Real my = -pdx * c - pdy * sigma;
    const Real mi = fInnerWidth / c;
    const Real mo = fOuterWidth / c;
    // A miter longer than the next segment would reach past that segment's end.
    if (mi * mi > l2 || mo * mo > l2) {
        return twoPairs();
    }
    if (s < kCos15) {
        out.Append(Vertex2{p.x + mx * mi, p.y + my * mi});
        out.Append(Vertex2{p.x - mx * mo, p.y - my * mo});
        return 2;
    }
    // Turns of about 150 to 174 degrees: the inside of the bend keeps its miter point, repeated to
    // preserve the pairing, while the outside is cut flat between the two normals.
    if (cross <= 0.0f) {
        out.Append(Vertex2{p.x + mx * mi, p.y + my * mi});
        out.Append(Vertex2{p.x - npx * fOuterWidth, p.y - npy * fOuterWidth});
        out.Append(Vertex2{p.x + mx * mi, p.y + my * mi});
        out.Append(Vertex2{p.x - nnx * fOuterWidth, p.y - nny * fOuterWidth});
    } else {
        out.Append(Vertex2{p.x + npx * fInnerWidth, p.y + npy * fInnerWidth});
        out.Append(Vertex2{p.x - mx * mo, p.y - my * mo});
        out.Append(Vertex2{p.x + nnx * fInnerWidth, p.y + nny * fInnerWidth});
        out.Append(Vertex2{p.x - mx * mo, p.y - my * mo});
    }
    return 4;
}

void TesselatorLine::GenerateOpen(const Array<Vertex2>& points, Array<Vertex2>& out) const
{
    const S32 count = points.Length();
    if (count < 2) {
        return;
    }
    Walk walk;
    {
        const Real dx = points[1].x - points[0].x;
        const Real dy = points[1].y - points[0].y;
        const Real length = std::sqrt(dx * dx + dy * dy);
        walk.dx = dx / length;
        walk.dy = dy / length;
    }
    AppendPair(out, points[0], walk.dy, -walk.dx);
    for (S32 i = 1; i + 1 < count; ++i) {
        AppendJoin(out, points[i], points[i + 1], walk);
    }
    AppendPair(out, points[count - 1], walk.dy, -walk.dx);
}

void TesselatorLine::GenerateLoop(const Array<Vertex2>& points, Array<Vertex2>& out) const
{
    const S32 count = points.Length();
    if (count < 3) {
        return;
    }
    Walk walk;
    {
        const Vertex2& a = points[count - 2];
        const Vertex2& b = points[count - 1];
        const Real dx = b.x - a.x;
        const Real dy = b.y - a.y;
        const Real length = std::sqrt(dx * dx + dy * dy);
        walk.dx = dx / length;
        walk.dy = dy / length;
    }
    // The ring starts with the join at the last point, using the direction of the segment that
    // arrives there.
    AppendJoin(out, points[count - 1], points[0], walk);
    const S32 loopStart = out.Length();
    for (S32 i = 0; i + 1 < count; ++i) {
        AppendJoin(out, points[i], points[i + 1], walk);
    }
    const int closing = AppendJoin(out, points[count - 1], points[0], walk);
    // A straight last point emits nothing at either end of the walk, so the first pair is repeated
    // to close the ring. Otherwise the closing join has already repeated the starting vertices.
    if (closing == 0 && out.Length() - loopStart >= 2) {
        const Vertex2 first = out[loopStart];
        const Vertex2 second = out[loopStart + 1];
        out.Append(first);
        out.Append(second);
    }
}

} // namespace Vex
