/*
 * Composes, inverts and applies 2D affine transforms, editing matrices, points and rectangles in
 * place. The identity is a marker value in a, so the methods that compose, invert, apply or export
 * test for it before they use the other fields. Composition saves the old values first, because
 * each new field mixes several of them. The OpenGL exports turn the row order of the fields into
 * column order.
 */
#include "Vex_Matrix.h"

#include <cmath>

namespace Vex {

namespace {
const Real kDegreesToRadians = 0.017453292f;

inline Real Min(Real x, Real y) { return x < y ? x : y; }
inline Real Max(Real x, Real y) { return x > y ? x : y; }
} // namespace

bool Matrix::operator==(const Matrix& o) const
{
    if (this == &o) {
        return true;
    }
    return a == o.a && b == o.b && tx == o.tx && c == o.c && d == o.d && ty == o.ty;
}

void Matrix::Translate(Real dx, Real dy)
{
    if (dx == 0.0f && dy == 0.0f) {
        return;
    }
    // The marker leaves the other fields without meaning, and adding to tx alone would still read
    // as the identity, so a written-out unit matrix comes first.
    if (IsIdentity()) {
        *this = Matrix(1, 0, 0, 0, 1, 0);
    }
    tx += dx;
    ty += dy;
}

void Matrix::Scale(Real sx, Real sy)
{
    if (sx == 1.0f && sy == 1.0f) {
        return;
    }
    if (IsIdentity()) {
        *this = Matrix(sx, 0, 0, 0, sy, 0);
        return;
    }
    // Scaling happens after the current transform, so the translation is scaled too: tx = 10 with
    // sx = 2 becomes 20.
    if (sx != 1.0f) {
        a *= sx;
        b *= sx;
        tx *= sx;
    }
    if (sy != 1.0f) {
        c *= sy;
        d *= sy;
        ty *= sy;
    }
}

void Matrix::Rotate(Real degrees)
{
    if (degrees == 0.0f) {
        return;
    }
    const double dd = double(degrees);
    // Brings the angle into one turn from 0 to 360: for -90, floor(-0.25) is -1, which gives 270.
    const Real r = Real(dd - std::floor(dd / 360.0) * 360.0);
    Real cs;
    Real sn;
    // Quarter turns get exact values, since sin and cos of a rounded angle leave small remainders.
    // After 180 degrees b and c are thus exactly zero, and Invert can take its diagonal branch.
    if (std::fabs(r) < kRealEpsilon) {
        cs = 1;
        sn = 0;
    } else if (std::fabs(r - 180.0f) < kRealEpsilon) {
        cs = -1;
        sn = 0;
    } else if (std::fabs(r - 90.0f) < kRealEpsilon) {
        cs = 0;
        sn = 1;
    } else if (std::fabs(r - 270.0f) < kRealEpsilon) {
        cs = 0;
        sn = -1;
    } else {
        const Real radians = r * kDegreesToRadians;
        sn = std::sin(radians);
        cs = std::cos(radians);
    }
    if (IsIdentity()) {
        *this = Matrix(cs, -sn, 0, sn, cs, 0);
        return;
    }
    // Both old rows go into both new rows, so they are saved before the first write. At 90 degrees
    // the point (1, 0) goes to (0, 1).
    const Real a0 = a, b0 = b, tx0 = tx;
    const Real c0 = c, d0 = d, ty0 = ty;
    a = cs * a0 - sn * c0;
    b = cs * b0 - sn * d0;
    tx = cs * tx0 - sn * ty0;
    c = sn * a0 + cs * c0;
    d = sn * b0 + cs * d0;
    ty = sn * tx0 + cs * ty0;
}

void Matrix::Concat(const Matrix& o)
{
    if (o.IsIdentity()) {
        return;
    }
    if (IsIdentity()) {
        if (this != &o) {
            *this = o;
        }
        return;
    }
    // Both operands are copied because o may be this matrix. With a translation of 10 here and a
    // scale of 2 in o, tx becomes 2 * 10 = 20; Prepend with the same operands leaves it at 10.
    const Matrix t = *this;
    const Matrix other = o;
    a = t.a * other.a + t.c * other.b;
    b = t.b * other.a + t.d * other.b;
    tx = other.a * t.tx + other.b * t.ty + other.tx;
    c = t.a * other.c + t.c * other.d;
    d = t.b * other.c + t.d * other.d;
    ty = other.c * t.tx + other.d * t.ty + other.ty;
}

void Matrix::Prepend(const Matrix& o)
{
    if (o.IsIdentity()) {
        return;
    }
    if (IsIdentity()) {
        if (this != &o) {
            *this = o;
        }
        return;
    }
    const Matrix t = *this;
    const Matrix other = o;
    a = t.a * other.a + t.b * other.c;
    b = t.a * other.b + t.b * other.d;
    tx = t.tx + t.a * other.tx + t.b * other.ty;
    c = t.c * other.a + t.d * other.c;
    d = t.c * other.b + t.d * other.d;
    ty = t.ty + t.c * other.tx + t.d * other.ty;
}

void Matrix::Invert(Matrix& out) const
{
    if (IsIdentity()) {
        out.SetIdentity();
        return;
    }
    const Matrix m = *this; // out may be this matrix
    // Without rotation or shear each axis is inverted by itself: a = 2 and tx = 10 give 0.5 and
    // -5, so 3 goes to 16 and back to 3. The test against exact zero lets small scales through
    // that the determinant tolerance below could reject.
    if (m.b == 0.0f && m.c == 0.0f) {
        if (m.a == 0.0f || m.d == 0.0f) {
            out = Matrix(0, 0, 0, 0, 0, 0);
        } else {
            out = Matrix(1.0f / m.a, 0, -m.tx / m.a, 0, 1.0f / m.d, -m.ty / m.d);
        }
        return;
    }
    const Real det = m.a * m.d - m.b * m.c;
    if (std::fabs(det) < kRealEpsilon) {
        out = Matrix(0, 0, 0, 0, 0, 0);
        return;
    }
    const Real e = 1.0f / det;
    // The translation is the negated old translation passed through the inverted 2x2 part, so that
    // the two transforms cancel.
    out = Matrix(m.d * e, -m.b * e, e * (m.b * m.ty - m.d * m.tx), -m.c * e, m.a * e, e * (m.c * m.tx - m.a * m.ty));
}

void Matrix::Apply(Vertex2& p) const
{
    if (IsIdentity()) {
        return;
    }
    const Real x = p.x;
    const Real y = p.y;
    p.x = a * x + b * y + tx;
    p.y = c * x + d * y + ty;
}

void Matrix::Apply(Vertex2* points, S32 count) const
{
    if (IsIdentity() || count <= 0 || !points) {
        return;
    }
    const Real ma = a, mb = b, mtx = tx, mc = c, md = d, mty = ty;
    for (S32 i = 0; i < count; ++i) {
        const Real x = points[i].x;
        const Real y = points[i].y;
        points[i].x = ma * x + mb * y + mtx;
        points[i].y = mc * x + md * y + mty;
    }
}

// Moves the point by tx and ty only; scale, rotation and shear are left out.
void Matrix::ApplyTranslation(Vertex2& p) const
{
    if (IsIdentity()) {
        return;
    }
    p.x += tx;
    p.y += ty;
}

// Multiplies by a alone, so a negative scale flips the sign and a rotation of 90 degrees gives 0.
void Matrix::ApplyXScale(Real& length) const
{
    if (IsIdentity()) {
        return;
    }
    length *= a;
}

void Matrix::Apply(Rect& r) const
{
    if (IsIdentity()) {
        return;
    }
    // An empty rectangle is replaced by the origin, so the result is the single point (tx, ty).
    // Under the identity it is returned unchanged.
    if (r.IsEmpty()) {
        r = Rect(0, 0, 0, 0);
    }
    if (std::fabs(b) < kRealEpsilon && std::fabs(c) < kRealEpsilon) {
        const Real x0 = a * r.xMin + tx;
        const Real x1 = a * r.xMax + tx;
        const Real y0 = d * r.yMin + ty;
        const Real y1 = d * r.yMax + ty;
        // A negative scale swaps the edges: a = -1 turns 2..5 into -2 and -5, and Min and Max
        // restore the order to -5..-2.
        r = Rect(Min(x0, x1), Min(y0, y1), Max(x0, x1), Max(y0, y1));
        return;
    }
    // Sheared or rotated: the bounds of all four transformed corners (one
    // diagonal alone can under-size the y range when there is shear).
    const Real xs[4] = {
        a * r.xMin + b * r.yMin + tx,
        a * r.xMax + b * r.yMax + tx,
        a * r.xMin + b * r.yMax + tx,
        a * r.xMax + b * r.yMin + tx,
    };
    const Real ys[4] = {
        c * r.xMin + d * r.yMin + ty,
        c * r.xMax + d * r.yMax + ty,
        c * r.xMin + d * r.yMax + ty,
        c * r.xMax + d * r.yMin + ty,
    };
    Rect result(xs[0], ys[0], xs[0], ys[0]);
    for (int i = 1; i < 4; ++i) {
        result.xMin = Min(result.xMin, xs[i]);
        result.xMax = Max(result.xMax, xs[i]);
        result.yMin = Min(result.yMin, ys[i]);
        result.yMax = Max(result.yMax, ys[i]);
    }
    r = result;
}

// The stride counts floats, not bytes. Only the first two floats of each vertex change, and the
// caller must supply count full strides of data.
void Matrix::ApplyToVertexData(float* data, U32 count, U32 strideFloats) const
{
    if (IsIdentity() || !data) {
        return;
    }
    for (U32 i = 0; i < count; ++i, data += strideFloats) {
        const Real x = data[0];
        const Real y = data[1];
        data[0] = a * x + b * y + tx;
        data[1] = c * x + d * y + ty;
    }
}

// Element (row, column) lands at column * 4 + row, so c goes to index 1, b to 4 and the
// translation to 12 and 13. z passes through unchanged.
void Matrix::ToGLMatrix4(float out[16]) const
{
    for (int i = 0; i < 16; ++i) {
        out[i] = 0.0f;
    }
    out[10] = 1.0f;
    out[15] = 1.0f;
    if (IsIdentity()) {
        out[0] = 1.0f;
        out[5] = 1.0f;
        return;
    }
    out[0] = a;
    out[1] = c;
    out[4] = b;
    out[5] = d;
    out[12] = tx;
    out[13] = ty;
}

void Matrix::ToGLMatrix3(float out[9]) const
{
    // The marker must not reach the copy below, which would export infinity as the first element.
    if (IsIdentity()) {
        const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (int i = 0; i < 9; ++i) {
            out[i] = identity[i];
        }
        return;
    }
    out[0] = a;
    out[1] = c;
    out[2] = 0;
    out[3] = b;
    out[4] = d;
    out[5] = 0;
    out[6] = tx;
    out[7] = ty;
    out[8] = 1;
}

} // namespace Vex
