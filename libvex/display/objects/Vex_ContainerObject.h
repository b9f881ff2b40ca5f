// A group that clips its children to a rectangle of its own width and height.
// The clip is a mask drawn through the renderer's mask stack: an 8 x 8 mask
// texture whose 4 x 4 centre is opaque, mapped by a 3 x 3 uniform so that the
// container's rectangle covers that centre. Unlike plain groups, a container
// has a size of its own, answers hit tests by its rectangle, can be culled
// and anchors its children by default.
#pragma once

#include "Vex_GroupObject.h"
#include "Vex_SharedPtr.h"

namespace Vex {

class Display;
class Texture;
class TextureResource;
class Uniform;

class ContainerObject : public GroupObject {
public:
    ContainerObject(Vex_Allocator* allocator, StageObject* stage, Real width, Real height);
    ~ContainerObject() override;

    // Takes the texture factory's container mask (once).
    void Initialize(const Display& display);

    // DisplayObject
    bool UpdateTransform(const Matrix& parentToDst) override;
    void Draw(Renderer& renderer) const override;
    void GetSelfBounds(Rect& rect) const override;
    void GetSelfBoundsForAnchor(Rect& rect) const override;
    bool HitTest(Real contentX, Real contentY) override;
    bool CanCull() const override;
    void SetSelfBounds(Real width, Real height) override;

    Real GetWidth() const { return fWidth; }
    Real GetHeight() const { return fHeight; }
    Texture* GetClipTexture() const;
    Uniform* GetClipUniform() const { return fClipUniform; }
    // The transform of the clip inside the container (follows the anchor
    // when the children are not anchored).
    const Transform& GetClipTransform() const { return fClipTransform; }

private:
    bool IsAnchorCentered() const;

    SharedPtr<TextureResource> fClipMask;
    Uniform* fClipUniform;
    Transform fClipTransform;
    Real fWidth;
    Real fHeight;
};

} // namespace Vex
