/*
 * Keeps position, scale and rotation as separate values and composes them into a matrix only when
 * GetMatrix finds the cached one invalid. Methods that change a value clear the valid bit, and
 * GetMatrix sets it again after a rebuild. The valid bit, the anchor-offset bit and the pointer to
 * an owned extra matrix share the one word fBits, so a write to it must keep the parts it does not
 * mean to change.
 */
#include "Vex_Transform.h"

#include <cmath>

namespace Vex {

Transform::Transform()
    : fX(0), fY(0), fRotation(0), fXScale(1), fYScale(1), fBits(kValidBit)
{
}

Transform::Transform(const Transform& other)
    : fMatrix(other.fMatrix), fX(other.fX), fY(other.fY), fRotation(other.fRotation),
      fXScale(other.fXScale), fYScale(other.fYScale), fBits(other.fBits & 3)
{
    // The extra matrix is owned: a copy gets its own.
    if (const Matrix* extra = other.ExtraMatrix()) {
        // The pointer fits beside the two flags only because a Matrix is aligned to at least four
        // bytes, which leaves its low two bits zero.
        fBits |= reinterpret_cast<uintptr_t>(new Matrix(*extra));
    }
}

Transform& Transform::operator=(const Transform& other)
{
    if (this != &other) {
        // The copy is made before the old matrix is deleted, so a throwing new leaves this object
        // as it was.
        Matrix* extra = other.ExtraMatrix() ? new Matrix(*other.ExtraMatrix()) : nullptr;
        delete ExtraMatrix();
        fMatrix = other.fMatrix;
        fX = other.fX;
        fY = other.fY;
        fRotation = other.fRotation;
        fXScale = other.fXScale;
        fYScale = other.fYScale;
        fBits = (other.fBits & 3) | reinterpret_cast<uintptr_t>(extra);
    }
    return *this;
}

Transform::~Transform()
{
    delete ExtraMatrix();
}

void Transform::SetIdentity()
{
    delete ExtraMatrix();
    fX = 0;
    fY = 0;
    fRotation = 0;
    fXScale = 1;
    fYScale = 1;
    fMatrix.SetIdentity();
    // The anchor-offset mode belongs to the owner and survives a reset.
    fBits = (fBits & kAnchorOffsetBit) | kValidBit;
}

void Transform::Translate(Real dx, Real dy)
{
    fX += dx;
    fY += dy;
    Invalidate();
}

void Transform::Scale(Real sx, Real sy, bool isNewValue)
{
    if (isNewValue) {
        fXScale = sx;
        fYScale = sy;
    } else {
        fXScale *= sx;
        fYScale *= sy;
    }
    Invalidate();
}

void Transform::Rotate(Real delta)
{
    fRotation += delta;
    Invalidate();
}

void Transform::SetProperty(int id, Real value)
{
    Real* field;
    switch (id) {
    case kOriginX: field = &fX; break;
    case kOriginY: field = &fY; break;
    case kScaleX: field = &fXScale; break;
    case kScaleY: field = &fYScale; break;
    case kRotation: field = &fRotation; break;
    default: return;
    }
    // A scale of almost zero is refused: the old factor and the cached matrix stay.
    if ((id == kScaleX || id == kScaleY) && std::fabs(value) < kRealEpsilon) {
        return;
    }
    if (std::fabs(*field - value) >= kRealEpsilon) {
        *field = value;
        Invalidate();
    }
}

Real Transform::GetProperty(int id) const
{
    switch (id) {
    case kOriginX: return fX;
    case kOriginY: return fY;
    case kScaleX: return fXScale;
    case kScaleY: return fYScale;
    case kRotation: return fRotation;
    default: return 0;
    }
}

void Transform::SetAnchorOffsetFlag(bool value)
{
    if (value) {
        fBits |= kAnchorOffsetBit;
    } else {
        fBits &= ~uintptr_t(kAnchorOffsetBit);
    }
}

void Transform::SetExtraMatrix(Matrix* extra)
{
    Matrix* old = ExtraMatrix();
    if (old != extra) {
        delete old;
    }
    // Storing the bare pointer is what clears both flag bits. Handing over the matrix already held
    // deletes nothing.
    fBits = reinterpret_cast<uintptr_t>(extra);
}

const Matrix& Transform::GetMatrix(const Vertex2* anchorOffset, const Vertex2* referenceOffset)
{
    // A valid cache is returned whatever the offsets are, so a caller that passes different ones
    // has to call Invalidate first.
    if (IsValid()) {
        return fMatrix;
    }
    Matrix m;
    if (anchorOffset) {
        m.Translate(anchorOffset->x, anchorOffset->y);
    }
    if (referenceOffset) {
        m.Translate(-referenceOffset->x, -referenceOffset->y);
    }
    m.Scale(fXScale, fYScale);
    m.Rotate(fRotation);
    if (const Matrix* extra = ExtraMatrix()) {
        m.Concat(*extra);
    }
    // With fX 50, an anchor offset of 10 in anchor-offset mode and a reference offset of 5, x ends
    // as 50 - 10 + 5 = 45.
    Real x = fX;
    Real y = fY;
    if (anchorOffset && GetAnchorOffsetFlag()) {
        x -= anchorOffset->x;
        y -= anchorOffset->y;
    }
    if (referenceOffset) {
        x += referenceOffset->x;
        y += referenceOffset->y;
    }
    m.Translate(x, y);
    fMatrix = m;
    fBits |= kValidBit;
    return fMatrix;
}

// Neither the extra matrix nor the anchor-offset mode takes part here.
void Transform::GetMatrixAround(const Vertex2* pivot, Matrix& out) const
{
    out.SetIdentity();
    if (pivot) {
        out.Translate(fX + pivot->x, fY + pivot->y);
        out.Rotate(fRotation);
        out.Scale(fXScale, fYScale);
        out.Translate(-pivot->x, -pivot->y);
    } else {
        out.Translate(fX, fY);
        out.Rotate(fRotation);
        out.Scale(fXScale, fYScale);
    }
}

} // namespace Vex
