/*
 * Does the arithmetic on axis-aligned rectangles, then on plain vertex arrays and unsigned sizes.
 * An empty rectangle is known only by the marker in xMin, so operations that combine or move
 * rectangles test it before reading the other fields. Union can grow a rectangle from empty, and
 * Intersect relies on Intersects to decide whether an overlap is left.
 */
#include "Vex_Rect.h"

namespace Vex {

Rect::Rect(const Rect& r, Real outset)
{
    if (r.IsEmpty()) {
        xMin = -outset;
        yMin = -outset;
        xMax = outset;
        yMax = outset;
    } else {
        xMin = r.xMin - outset;
        yMin = r.yMin - outset;
        xMax = r.xMax + outset;
        yMax = r.yMax + outset;
    }
}

void Rect::SetHalfSize(Real halfWidth, Real halfHeight)
{
    xMin = -halfWidth;
    yMin = -halfHeight;
    xMax = halfWidth;
    yMax = halfHeight;
}

void Rect::SetCenterAndSize(Real cx, Real cy, Real width, Real height)
{
    const Real hw = width * 0.5f;
    const Real hh = height * 0.5f;
    xMin = cx - hw;
    yMin = cy - hh;
    xMax = cx + hw;
    yMax = cy + hh;
}

void Rect::Translate(Real dx, Real dy)
{
    // The marker is an ordinary number: adding a large dx to it would turn an empty rectangle into
    // a non-empty one with meaningless fields.
    if (IsEmpty()) {
        return;
    }
    xMin += dx;
    yMin += dy;
    xMax += dx;
    yMax += dy;
}

void Rect::Scale(Real sx, Real sy)
{
    if (IsEmpty()) {
        return;
    }
    xMin *= sx;
    xMax *= sx;
    yMin *= sy;
    yMax *= sy;
}

void Rect::Union(const Vertex2& p)
{
    if (IsEmpty()) {
        // The first point gives a rectangle of zero size, which already counts as non-empty.
        // Adding (1, 5) and then (4, 2) to an empty one ends as {1, 2, 4, 5}.
        xMin = xMax = p.x;
        yMin = yMax = p.y;
        return;
    }
    if (p.x < xMin) xMin = p.x;
    if (p.x > xMax) xMax = p.x;
    if (p.y < yMin) yMin = p.y;
    if (p.y > yMax) yMax = p.y;
}

void Rect::Union(const Rect& r)
{
    if (r.IsEmpty()) {
        return;
    }
    if (IsEmpty()) {
        *this = r;
        return;
    }
    if (r.xMin < xMin) xMin = r.xMin;
    if (r.yMin < yMin) yMin = r.yMin;
    if (r.xMax > xMax) xMax = r.xMax;
    if (r.yMax > yMax) yMax = r.yMax;
}

bool Rect::Intersects(const Rect& r) const
{
    if (IsEmpty() || r.IsEmpty()) {
        return false;
    }
    // Rectangles that only share an edge do not intersect: for {0, 0, 2, 2} and {2, 0, 4, 2} the
    // first test, 2 >= 2, holds.
    return !(r.xMin >= xMax || r.xMax <= xMin || r.yMin >= yMax || r.yMax <= yMin);
}

void Rect::Intersect(const Rect& r)
{
    if (!Intersects(r)) {
        SetEmpty();
        return;
    }
    if (r.xMin > xMin) xMin = r.xMin;
    if (r.yMin > yMin) yMin = r.yMin;
    if (r.xMax < xMax) xMax = r.xMax;
    if (r.yMax < yMax) yMax = r.yMax;
}

bool Rect::HitTest(const Vertex2& p) const
{
    return NotEmpty() && xMin < p.x && p.x < xMax && yMin < p.y && p.y < yMax;
}

bool Rect::HitTest(Real x, Real y) const
{
    return NotEmpty() && xMin <= x && x <= xMax && yMin <= y && y <= yMax;
}

bool Rect::Contains(const Rect& r) const
{
    return NotEmpty() && r.NotEmpty() && xMin <= r.xMin && r.xMax <= xMax && yMin <= r.yMin && r.yMax <= yMax;
}

void Rect::GetCenter(Vertex2& center) const
{
    center.x = (xMin + xMax) * 0.5f;
    center.y = (yMin + yMax) * 0.5f;
}

Vertex2 Rect::GetCenter() const
{
    Vertex2 center;
    GetCenter(center);
    return center;
}

void Rect::GetQuad(Vertex2 quad[4]) const
{
    quad[0] = {xMin, yMin};
    quad[1] = {xMin, yMax};
    quad[2] = {xMax, yMin};
    quad[3] = {xMax, yMax};
}

void Rect::MoveCenterToOrigin()
{
    if (IsEmpty()) {
        return;
    }
    SetHalfSize((xMax - xMin) * 0.5f, (yMax - yMin) * 0.5f);
}

bool Rect::operator==(const Rect& r) const
{
    // Two empties are equal whatever their other fields hold, since SetEmpty leaves old values
    // there.
    if (IsEmpty() || r.IsEmpty()) {
        return IsEmpty() == r.IsEmpty();
    }
    return xMin == r.xMin && yMin == r.yMin && xMax == r.xMax && yMax == r.yMax;
}

} // namespace Vex

using Vex::Real;
using Vex::Vertex2;

void Vex_TranslateVertices(Vertex2* vertices, S32 count, Real dx, Real dy)
{
    for (S32 i = 0; i < count; ++i) {
        vertices[i].x += dx;
        vertices[i].y += dy;
    }
}

void Vex_ScaleVertices(Vertex2* vertices, S32 count, Real sx, Real sy)
{
    if (sx == 1.0f && sy == 1.0f) {
        return;
    }
    for (S32 i = 0; i < count; ++i) {
        vertices[i].x *= sx;
        vertices[i].y *= sy;
    }
}

void Vex_ScaleTranslateVertices(Vertex2* vertices, S32 count, Real sx, Real sy, Real dx, Real dy)
{
    if (sx == 1.0f && sy == 1.0f) {
        Vex_TranslateVertices(vertices, count, dx, dy);
        return;
    }
    for (S32 i = 0; i < count; ++i) {
        vertices[i].x = vertices[i].x * sx + dx;
        vertices[i].y = vertices[i].y * sy + dy;
    }
}

U32 Vex_NextPowerOf2(U32 n)
{
    // Subtracting 1 first keeps exact powers: 8 becomes 7 and returns as 8. The shifts copy the
    // top set bit into every lower bit, so 5 becomes 4, then 7, then 8. For 0 the subtraction
    // wraps to all ones and the final addition wraps back to 0.
    n -= 1;
    n |= n >> 1;
    n |= n >> 2;
    n |= n >> 4;
    n |= n >> 8;
    n |= n >> 16;
    return n + 1;
}

bool Vex_IsPowerOf2(U32 n)
{
    // n & (n - 1) clears the lowest set bit, so 8 & 7 is 0 while 6 & 5 leaves 4.
    return n != 0 && (n & (n - 1)) == 0;
}

bool Vex_IsMultipleOfPowerOf2(U32 value, U32 powerOf2)
{
    return (value & (powerOf2 - 1)) == 0;
}

U32 Vex_RoundUpToMultipleOfPowerOf2(U32 value, U32 powerOf2)
{
    // 13 with 8 gives 20 & ~7, which is 16.
    return (value + powerOf2 - 1) & ~(powerOf2 - 1);
}

void Vex_OutsetQuad(Vertex2 quad[4])
{
    // The centre is taken before the loop moves the points it depends on. A coordinate equal to
    // the centre stays put.
    const Real cx = (quad[0].x + quad[2].x) * 0.5f;
    const Real cy = (quad[0].y + quad[2].y) * 0.5f;
    for (int i = 0; i < 4; ++i) {
        quad[i].x += quad[i].x < cx ? -1.0f : (quad[i].x > cx ? 1.0f : 0.0f);
        quad[i].y += quad[i].y < cy ? -1.0f : (quad[i].y > cy ? 1.0f : 0.0f);
    }
}

Real Vex_Clamp(Real a, Real b, Real c)
{
    const Real m = b < c ? b : c;
    return a > m ? a : m;
}
