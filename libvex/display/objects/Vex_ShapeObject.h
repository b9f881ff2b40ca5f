// The display object that draws a closed path with a fill paint and a stroke
// paint: circles, rounded rectangles, polygons and meshes, and through
// Vex::RectObject rectangles and images. It turns its dirty bits into path
// updates, prepares one render data for the fill and one for the stroke, and
// inserts both into the renderer (the fill first, so the stroke lies on top).
#pragma once

#include "Vex_DisplayObject.h"
#include "Vex_Paint.h"
#include "Vex_Renderer.h"
#include "Vex_ShapePath.h"
#include "Vex_SharedPtr.h"

namespace Vex {

class Shader;
class ShaderFactory;

// A fill's render data, kept small: most fills draw with a geometry, a
// program, one texture and a blend. A second texture, a mask and user
// uniforms are kept apart, made when one is first set.
class FillRenderData {
public:
    FillRenderData() = default;
    ~FillRenderData();

    FillRenderData(const FillRenderData&) = delete;
    FillRenderData& operator=(const FillRenderData&) = delete;

    // The whole render data, to prepare or draw with.
    RenderData Get() const;
    void Set(const RenderData& data);

    Geometry* GetGeometry() const { return fGeometry; }
    void SetGeometry(Geometry* geometry) { fGeometry = geometry; }
    Program* GetProgram() const { return fProgram; }

private:
    struct Rare {
        Texture* fillTexture1;
        Texture* maskTexture;
        Uniform* maskUniform;
        Uniform* userUniforms[4];
    };

    Geometry* fGeometry = nullptr;
    Program* fProgram = nullptr;
    Texture* fFillTexture0 = nullptr;
    Rare* fRare = nullptr;
    BlendMode fBlendMode = BlendMode();
    RenderTypes::BlendEquation fBlendEquation = RenderTypes::kAddEquation;
};

class ShapeObject : public DisplayObject {
public:
    // Takes the path and becomes its owner.
    explicit ShapeObject(ClosedPath* path);
    ~ShapeObject() override;

    // DisplayObject
    bool UpdateTransform(const Matrix& parentToDst) override;
    void Prepare(const Display& display) override;
    void Draw(Renderer& renderer) const override;
    void GetSelfBounds(Rect& rect) const override;
    bool GetTrimmedFrameOffset(Real& dx, Real& dy, bool force) const override;
    bool HitTest(Real contentX, Real contentY) override;
    void DidUpdateTransform(Matrix& srcToDst) override;
    const LuaProxyVTable& GetProxyVTable() const override;
    void DidSetMask(BitmapMask* mask, Uniform* uniform) override;
    void SetSelfBounds(Real width, Real height) override;
    // The program mode of the draws (1: projective texture coordinates).
    virtual int GetProgramMode() const;

    // Paints (taken; null removes).
    void SetFill(Paint* paint);
    void SetStroke(Paint* paint);
    Paint* GetFill() const;
    Paint* GetStroke() const;
    void SetFillColor(U32 color);
    void SetStrokeColor(U32 color);
    void SetInnerStrokeWidth(U8 width);
    void SetOuterStrokeWidth(U8 width);
    U8 GetInnerStrokeWidth() const;
    U8 GetOuterStrokeWidth() const;
    U8 GetStrokeWidth() const;
    void SetBlend(RenderTypes::BlendType type);
    RenderTypes::BlendType GetBlend() const;

    ClosedPath& GetPath() const { return *fPath; }
    // The path as a shape path (every path of this system is one).
    ShapePath& GetShapePath() const;

    RenderData GetFillData() const { return fFillData.Get(); }
    // Prepares the shader a paint draws with (lines use it too); returns it.
    static Shader* PrepareShader(Paint* paint, ShaderFactory& factory, RenderData& data, int width, int height,
        int mode);
    // Empty render data until a stroke is first prepared.
    const RenderData& GetStrokeData() const;

protected:
    // For a subclass that holds its path as a member: it sets the path (and
    // observes it) once the member is constructed, and clears it in its
    // destructor (what fPath names when this base is destroyed is deleted).
    ShapeObject();
    void SetMemberPath(ClosedPath* path);

    // Whether Draw would insert anything now.
    bool ShouldDraw() const;

    // What the fill and stroke draw with (their paints' effects or the
    // factory's default shaders), chosen when the program is prepared.
    struct StrokeDraw {
        RenderData data;
        Shader* shader = nullptr;
    };
    // Made when a stroke is first prepared: most shapes never have one.
    StrokeDraw& GetStrokeDraw();

    // Draws set its geometry: the path's may have been dropped or made again.
    mutable FillRenderData fFillData;
    ClosedPath* fPath;
    Shader* fFillShader;
    StrokeDraw* fStrokeDraw;
};

// A rectangle: a shape over a rectangle path. Images are rectangles with a
// bitmap fill.
class RectObject : public ShapeObject {
public:
    static RectObject* New(Vex_Allocator* allocator, Real width, Real height);

    // The allocator handle is never consulted for memory (none is kept).
    RectObject(Vex_Allocator* allocator, Real width, Real height);
    ~RectObject() override;

    // The rectangle without its corner offsets.
    void GetSelfBoundsForAnchor(Rect& rect) const override;
    // 1 while a corner is offset.
    int GetProgramMode() const override;

    RectPath& GetRectPath() const { return const_cast<RectPath&>(fRectPath); }

private:
    // A member: one allocation per rectangle.
    RectPath fRectPath;
};

} // namespace Vex
