// Position, rotation (degrees) and scale of a display object, paint or mask,
// with its matrix cached until the next change.
#pragma once

#include "Vex_Matrix.h"

#include <cstdint>

namespace Vex {

class Transform {
public:
    // Property ids shared with display objects' geometric and mask properties.
    enum Property { kOriginX = 0, kOriginY = 1, kScaleX = 2, kScaleY = 3, kRotation = 4 };

    Transform();
    Transform(const Transform& other);
    Transform& operator=(const Transform& other);
    ~Transform();

    void SetIdentity();
    void Invalidate() { fBits &= ~uintptr_t(kValidBit); }
    bool IsValid() const { return (fBits & kValidBit) != 0; }
    bool IsIdentity() const { return IsValid() && fMatrix.IsIdentity(); }

    void Translate(Real dx, Real dy);
    void Scale(Real sx, Real sy, bool isNewValue);
    void Rotate(Real delta);

    void SetProperty(int id, Real value);
    Real GetProperty(int id) const;

    // The caller invalidates after changing the mode.
    void SetAnchorOffsetFlag(bool value);
    bool GetAnchorOffsetFlag() const { return (fBits & kAnchorOffsetBit) != 0; }
    // Takes ownership (the previous one is deleted); invalidates and clears the
    // anchor-offset mode.
    void SetExtraMatrix(Matrix* extra);
    const Matrix* GetExtraMatrix() const { return reinterpret_cast<const Matrix*>(fBits & ~uintptr_t(3)); }

    // The cached matrix, rebuilt first when invalid. Either offset may be null.
    const Matrix& GetMatrix(const Vertex2* anchorOffset, const Vertex2* referenceOffset);
    // Builds the matrix about pivot (may be null) into out without the cache.
    void GetMatrixAround(const Vertex2* pivot, Matrix& out) const;

    Real GetX() const { return fX; }
    Real GetY() const { return fY; }
    Real GetRotation() const { return fRotation; }
    Real GetXScale() const { return fXScale; }
    Real GetYScale() const { return fYScale; }

private:
    enum : uintptr_t { kValidBit = 1, kAnchorOffsetBit = 2 };
    Matrix* ExtraMatrix() const { return reinterpret_cast<Matrix*>(fBits & ~uintptr_t(3)); }

    Matrix fMatrix;
    Real fX;
    Real fY;
    Real fRotation;
    Real fXScale;
    Real fYScale;
    // Bit 0: cached matrix valid; bit 1: anchor-offset mode; the rest: owned extra matrix.
    uintptr_t fBits;
};

} // namespace Vex
