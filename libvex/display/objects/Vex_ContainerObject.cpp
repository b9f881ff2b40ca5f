/*
 * Clips a group's drawing to a rectangle by pushing a mask around the group's own Draw. Initialize
 * supplies the mask texture and its uniform, UpdateTransform refills the uniform when the
 * transform or the size changes, and Draw uses both. Until Initialize has obtained a mask, the
 * children are drawn unclipped.
 */
#include "Vex_ContainerObject.h"

#include "Vex_Display.h"
#include "Vex_Matrix.h"
#include "Vex_Renderer.h"
#include "Vex_Texture.h"
#include "Vex_TextureFactory.h"
#include "Vex_TextureResource.h"
#include "Vex_Uniform.h"

#include <cmath>

namespace Vex {

namespace {

bool IsZero(Real value)
{
    return std::fabs(value) < kRealEpsilon;
}

} // namespace

ContainerObject::ContainerObject(Vex_Allocator* allocator, StageObject* stage, Real width, Real height)
    : GroupObject(allocator, stage), fClipMask(), fClipUniform(nullptr), fWidth(width), fHeight(height)
{
    SetClassName("ContainerObject");
    Invalidate(DirtyContainer);
    SetProperty(PropAnchorChildren, true);
}

ContainerObject::~ContainerObject()
{
    // Both may still be named by the frame being drawn.
    QueueRelease(fClipUniform);
    fClipUniform = nullptr;
    fClipMask.Reset();
}

void ContainerObject::Initialize(const Display& display)
{
    if (fClipMask.NotNull()) {
        return;
    }
    fClipMask = display.GetTextureFactory().GetContainerMask();
    // Without a mask from the factory the uniform stays null too, and a later Initialize tries
    // again.
    if (fClipMask.IsNull()) {
        return;
    }
    fClipUniform = new Uniform(GetAllocator(), Uniform::kMat3);
    Invalidate(DirtyContainer);
}

Texture* ContainerObject::GetClipTexture() const
{
    return fClipMask.NotNull() ? &fClipMask->GetTexture() : nullptr;
}

bool ContainerObject::IsAnchorCentered() const
{
    return IsZero(GetStoredAnchorX()) && IsZero(GetStoredAnchorY());
}

bool ContainerObject::UpdateTransform(const Matrix& parentToDst)
{
    const bool changed = GroupObject::UpdateTransform(parentToDst);
    if ((changed || IsDirty(DirtyContainer)) && fClipUniform) {
        fClipTransform.SetIdentity();
        if (!ShouldOffsetWithAnchor() && !IsAnchorCentered()) {
            const Vertex2 offset = GetAnchorOffset();
            fClipTransform.Translate(offset.x, offset.y);
        }
        Matrix m = GetSrcToDstMatrix();
        m.Prepend(fClipTransform.GetMatrix(nullptr, nullptr));
        Matrix inverse;
        m.Invert(inverse);
        // The inverse leads back to container space, whose origin is the centre. For a width of
        // 100, x = -50 becomes 0, then 0, then 0.25, and x = 50 becomes 100, then 1, then 0.75.
        // The order of these steps matters.
        inverse.Translate(fWidth * 0.5f, fHeight * 0.5f);
        if (!IsZero(fWidth) && !IsZero(fHeight)) {
            inverse.Scale(1.0f / fWidth, 1.0f / fHeight);
        }
        // The clip rectangle covers the opaque centre [0.25, 0.75] of the texture.
        inverse.Scale(0.5f, 0.5f);
        inverse.Translate(0.25f, 0.25f);
        inverse.ToGLMatrix3(fClipUniform->GetData());
        fClipUniform->Invalidate();
    }
    return changed;
}

void ContainerObject::Draw(Renderer& renderer) const
{
    const bool groupDraws =
        (!IsDirty(DirtyPrepareMask) && IsVisible() && GetAlpha() != 0) || IsProperty(PropForceDraw);
    // The negated comparisons also stop a NaN size. Leaving before PushMask keeps pushes and pops
    // paired.
    if (!groupDraws || !(fWidth > 0.0f) || !(fHeight > 0.0f)) {
        return;
    }
    Texture* clip = GetClipTexture();
    if (!clip || !fClipUniform) {
        GroupObject::Draw(renderer);
        return;
    }
    renderer.PushMask(clip, fClipUniform);
    GroupObject::Draw(renderer);
    renderer.PopMask();
}

void ContainerObject::GetSelfBoundsForAnchor(Rect& rect) const
{
    rect.SetHalfSize(0.5f * fWidth, 0.5f * fHeight);
}

void ContainerObject::GetSelfBounds(Rect& rect) const
{
    GetSelfBoundsForAnchor(rect);
    // A stored anchor of 0 means the centre. With a width of 100 and an anchor of 0.25, the range
    // -50 to 50 moves to -75 to 25.
    if (!ShouldOffsetWithAnchor() && !IsAnchorCentered()) {
        rect.Translate(-GetStoredAnchorX() * fWidth, -GetStoredAnchorY() * fHeight);
    }
}

bool ContainerObject::HitTest(Real contentX, Real contentY)
{
    BuildStageBounds();
    return GetStageBounds().HitTest(contentX, contentY);
}

bool ContainerObject::CanCull() const
{
    return true;
}

// A negative or NaN side keeps its old value, so (-1, 50) changes only the height. DirtyContainer
// makes the next UpdateTransform rebuild the clip matrix.
void ContainerObject::SetSelfBounds(Real width, Real height)
{
    if (!(std::fabs(width - fWidth) >= kRealEpsilon) && !(std::fabs(height - fHeight) >= kRealEpsilon)) {
        return;
    }
    if (width >= 0.0f) {
        fWidth = width;
    }
    if (height >= 0.0f) {
        fHeight = height;
    }
    Invalidate(DirtyContainer | DirtySrcToDst);
    GetTransform().Invalidate();
}

} // namespace Vex
