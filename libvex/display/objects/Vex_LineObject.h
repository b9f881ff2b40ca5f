// The display object behind display.newLine: a polyline drawn as one stroke.
// Its points are kept relative to the line's position (the first point given
// becomes the position).
#pragma once

#include "Vex_DisplayObject.h"
#include "Vex_Paint.h"
#include "Vex_Renderer.h"
#include "Vex_SharedPtr.h"

namespace Vex {

class OpenPath;
class Shader;

class LineObject : public DisplayObject {
public:
    // A line through two points, as given (nothing in the Lua library uses it).
    static LineObject* New(Vex_Allocator* allocator, Real x1, Real y1, Real x2, Real y2);

    // Takes the path and becomes its owner.
    explicit LineObject(OpenPath* path);
    ~LineObject() override;

    // DisplayObject
    bool UpdateTransform(const Matrix& parentToDst) override;
    void Prepare(const Display& display) override;
    void Draw(Renderer& renderer) const override;
    void GetSelfBounds(Rect& rect) const override;
    const LuaProxyVTable& GetProxyVTable() const override;
    bool ShouldOffsetWithAnchor() const override;
    void DidSetMask(BitmapMask* mask, Uniform* uniform) override;
    virtual void SetAnchorSegments(bool value);
    bool GetAnchorSegments() const { return fAnchorSegments != 0; }

    // A point in the parent's coordinates: the line's translation is
    // subtracted (rotation and scale are not undone).
    void Append(const Vertex2& point);
    void SetStroke(Paint* paint);
    Paint* GetStroke() const;
    void SetStrokeColor(U32 color);
    void SetStrokeWidth(Real width);
    Real GetStrokeWidth() const;
    void SetBlend(RenderTypes::BlendType type);
    RenderTypes::BlendType GetBlend() const;

    OpenPath& GetPath() const { return *fPath; }
    const RenderData& GetStrokeData() const { return fStrokeData; }

private:
    RenderData fStrokeData;
    OpenPath* fPath;
    // What the stroke draws with, chosen when the program is prepared.
    Shader* fStrokeShader;
    U8 fAnchorSegments;
};

} // namespace Vex
