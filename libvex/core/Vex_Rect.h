// Scalars, points and axis-aligned rectangles, with vertex and number helpers.
#pragma once

#include "Vex_Allocator.h"

namespace Vex {

typedef float Real;

// Differences below 2^-23 count as no change wherever a tolerance test is made.
constexpr Real kRealEpsilon = 1.1920929e-7f;

struct Vertex2 {
    Real x;
    Real y;
};

// xMin, yMin, xMax, yMax. Empty when xMin is 2^31; the other fields are then
// without meaning and every operation tests the marker first.
class Rect {
public:
    static constexpr Real kEmptyMarker = 2147483648.0f;

    Rect() : xMin(kEmptyMarker) {}
    Rect(Real xMin_, Real yMin_, Real xMax_, Real yMax_) : xMin(xMin_), yMin(yMin_), xMax(xMax_), yMax(yMax_) {}
    // r grown by outset on every side; an empty r gives {-d, -d, d, d}.
    Rect(const Rect& r, Real outset);
    Rect(const Rect&) = default;
    Rect& operator=(const Rect&) = default;

    bool NotEmpty() const { return xMin != kEmptyMarker; }
    bool IsEmpty() const { return xMin == kEmptyMarker; }
    void SetEmpty() { xMin = kEmptyMarker; }
    bool IsDegenerate() const { return xMin == xMax || yMin == yMax; }
    Real Width() const { return xMax - xMin; }
    Real Height() const { return yMax - yMin; }

    void SetHalfSize(Real halfWidth, Real halfHeight);
    void SetCenterAndSize(Real cx, Real cy, Real width, Real height);
    void Translate(Real dx, Real dy);
    void Scale(Real sx, Real sy);
    void Union(const Vertex2& p);
    void Union(const Rect& r);
    // Keeps the overlap when it has positive area; otherwise becomes empty.
    void Intersect(const Rect& r);
    bool Intersects(const Rect& r) const;
    // Edges excluded.
    bool HitTest(const Vertex2& p) const;
    // Edges included.
    bool HitTest(Real x, Real y) const;
    // Both non-empty and r inside this, edges included.
    bool Contains(const Rect& r) const;
    void GetCenter(Vertex2& center) const;
    Vertex2 GetCenter() const;
    // (xMin, yMin), (xMin, yMax), (xMax, yMin), (xMax, yMax).
    void GetQuad(Vertex2 quad[4]) const;
    void MoveCenterToOrigin();

    bool operator==(const Rect& r) const;
    bool operator!=(const Rect& r) const { return !(*this == r); }

    Real xMin;
    Real yMin;
    Real xMax;
    Real yMax;
};

} // namespace Vex

void Vex_TranslateVertices(Vex::Vertex2* vertices, S32 count, Vex::Real dx, Vex::Real dy);
void Vex_ScaleVertices(Vex::Vertex2* vertices, S32 count, Vex::Real sx, Vex::Real sy);
void Vex_ScaleTranslateVertices(Vex::Vertex2* vertices, S32 count, Vex::Real sx, Vex::Real sy,
                                Vex::Real dx, Vex::Real dy);
// Smallest power of two >= n; 0 gives 0, 1 gives 1.
U32 Vex_NextPowerOf2(U32 n);
// Non-zero power of two.
bool Vex_IsPowerOf2(U32 n);
// value is a multiple of powerOf2 (a power of two).
bool Vex_IsMultipleOfPowerOf2(U32 value, U32 powerOf2);
// value rounded up to a multiple of powerOf2 (a power of two).
U32 Vex_RoundUpToMultipleOfPowerOf2(U32 value, U32 powerOf2);
// Moves each coordinate of a four-point quad one unit away from the centre of
// its first and third points.
void Vex_OutsetQuad(Vex::Vertex2 quad[4]);
// max(a, min(b, c)).
Vex::Real Vex_Clamp(Vex::Real a, Vex::Real b, Vex::Real c);
