// Affine 2x3 matrix {a, b, tx, c, d, ty}: x' = a*x + b*y + tx, y' = c*x + d*y + ty.
// a == +infinity marks the identity; the other fields are then without meaning.
#pragma once

#include "Vex_Rect.h"

#include <limits>

namespace Vex {

class Matrix {
public:
    static constexpr Real kIdentityMarker = std::numeric_limits<Real>::infinity();

    Matrix() : a(kIdentityMarker), b(0), tx(0), c(0), d(0), ty(0) {}
    Matrix(Real a_, Real b_, Real tx_, Real c_, Real d_, Real ty_) : a(a_), b(b_), tx(tx_), c(c_), d(d_), ty(ty_) {}
    Matrix(const Matrix&) = default;
    Matrix& operator=(const Matrix&) = default;

    bool operator==(const Matrix& other) const;
    bool operator!=(const Matrix& other) const { return !(*this == other); }

    bool IsIdentity() const { return a == kIdentityMarker; }
    void SetIdentity() { a = kIdentityMarker; }

    // Translate, Scale and Rotate (degrees) apply after the current transform.
    void Translate(Real dx, Real dy);
    void Scale(Real sx, Real sy);
    void Rotate(Real degrees);
    // this = other x this: other applies after this.
    void Concat(const Matrix& other);
    // this = this x other: other applies before this.
    void Prepend(const Matrix& other);
    // Writes the inverse into out; a singular matrix gives all zeros.
    void Invert(Matrix& out) const;

    void Apply(Vertex2& p) const;
    void Apply(Vertex2* points, S32 count) const;
    void ApplyTranslation(Vertex2& p) const;
    void ApplyXScale(Real& length) const;
    // Replaces r by the bounds of its transformed corners.
    void Apply(Rect& r) const;
    // Transforms the (x, y) of count vertices whose first floats are strideFloats apart.
    void ApplyToVertexData(float* data, U32 count, U32 strideFloats) const;
    // Transforms the position of each used vertex of a geometry (44-byte vertices).
    template <typename GeometryT>
    void ApplyToGeometry(GeometryT& geometry) const
    {
        ApplyToVertexData(reinterpret_cast<float*>(geometry.GetVertexData()), geometry.GetVerticesUsed(), 11);
    }

    // Column-major OpenGL layouts; the identity marker gives the identity.
    void ToGLMatrix4(float out[16]) const;
    void ToGLMatrix3(float out[9]) const;

    Real a;
    Real b;
    Real tx;
    Real c;
    Real d;
    Real ty;
};

} // namespace Vex
