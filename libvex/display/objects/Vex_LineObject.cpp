/*
 * Draws an open path as a single stroke and keeps its render data in step with the path, paint,
 * transform and mask. Setters change the path or paint and mostly just mark dirty bits; Prepare
 * later turns those bits into updated stroke data and a shader, and Draw uses the result. Prepare
 * therefore has to run between a change and an ordinary draw.
 */
#include "Vex_LineObject.h"

#include "Vex_Shader.h"
#include "Vex_ShapeObject.h"

#include <cmath>

#include "Vex_Display.h"
#include "Vex_LuaShapeProxyVTable.h"
#include "Vex_Matrix.h"
#include "Vex_OpenPath.h"

#include <cmath>

namespace Vex {

namespace {

// Shared by Prepare, which has nothing to do when these bits are clean, and Draw, which refuses to
// draw while they are dirty unless forced.
const U16 kPrepareBits = 0x17f;

} // namespace

LineObject* LineObject::New(Vex_Allocator* allocator, Real x1, Real y1, Real x2, Real y2)
{
    OpenPath* path = new OpenPath(allocator);
    path->Append(-1, Vertex2{x1, y1});
    path->Append(-1, Vertex2{x2, y2});
    return new LineObject(path);
}

// The path must not be null: it is used at once to register this object as its observer, and the
// destructor deletes it.
LineObject::LineObject(OpenPath* path)
    : DisplayObject(), fStrokeData(), fPath(path), fStrokeShader(nullptr), fAnchorSegments(0)
{
    SetClassName("LineObject");
    fPath->SetObserver(this);
}

LineObject::~LineObject()
{
    delete fPath;
    fPath = nullptr;
}

bool LineObject::UpdateTransform(const Matrix& parentToDst)
{
    const bool changed = DisplayObject::UpdateTransform(parentToDst);
    // The stroke geometry is built with the source-to-destination matrix, so a changed transform
    // makes the path's stroke stale.
    if (changed) {
        fPath->Invalidate(OpenPath::kStroke);
    }
    return changed;
}

void LineObject::Prepare(const Display& display)
{
    DisplayObject::Prepare(display);
    if (!IsDirty(kPrepareBits) || !ShouldPrepare()) {
        return;
    }
    Paint* stroke = fPath->GetStroke();
    // Evaluated before the blocks below, because they clear the paint and geometry bits that this
    // decision depends on.
    const bool prepareShader = IsDirty(DirtyProgram | DirtyPaint | DirtyGeometry);
    if (IsDirty(DirtyPaint)) {
        fPath->UpdatePaint(fStrokeData);
        ClearDirty(DirtyPaint);
    }
    if (IsDirty(DirtyGeometry)) {
        fPath->Update(fStrokeData, GetSrcToDstMatrix());
        ClearDirty(DirtyGeometry);
    }
    if (IsDirty(DirtyColor)) {
        fPath->UpdateColor(fStrokeData, GetAlphaCumulative());
        ClearDirty(DirtyColor);
    }
    // This bit lies inside kPrepareBits, so leaving it dirty would hold back Draw.
    ClearDirty(0x20);
    if (prepareShader) {
        Rect bounds;
        fPath->GetSelfBounds(bounds);
        // The shader takes whole-number sizes, rounded up so that the bounds are covered: a width
        // of 10.2 becomes 11.
        fStrokeShader = ShapeObject::PrepareShader(stroke, display.GetShaderFactory(), fStrokeData,
            (int)std::ceil(bounds.Width()), (int)std::ceil(bounds.Height()), 0);
        ClearDirty(DirtyProgram);
    }
}

void LineObject::Draw(Renderer& renderer) const
{
    // PropForceDraw overrides all three conditions: prepared, visible and non-zero alpha.
    if (!(IsProperty(PropForceDraw) || (!IsDirty(kPrepareBits) && IsVisible() && GetAlpha() != 0))) {
        return;
    }
    fPath->UpdateResources(renderer);
    if (fPath->IsStrokeVisible() && fStrokeData.fProgram && fStrokeShader) {
        fStrokeShader->Draw(renderer, fStrokeData);
    }
}

void LineObject::GetSelfBounds(Rect& rect) const
{
    fPath->GetSelfBounds(rect);
}

const LuaProxyVTable& LineObject::GetProxyVTable() const
{
    return LuaLineObjectProxyVTable::Instance();
}

bool LineObject::ShouldOffsetWithAnchor() const
{
    if (IsV1Compatibility()) {
        return DisplayObject::ShouldOffsetWithAnchor();
    }
    return fAnchorSegments != 0;
}

void LineObject::DidSetMask(BitmapMask* mask, Uniform* uniform)
{
    const MaskHooks* hooks = GetMaskHooks();
    // The texture is fetched through the hooks and needs both them and a mask; a null mask clears
    // texture and uniform alike.
    fStrokeData.fMaskTexture = (mask && hooks) ? hooks->texture(*mask) : nullptr;
    fStrokeData.fMaskUniform = mask ? uniform : nullptr;
}

void LineObject::SetAnchorSegments(bool value)
{
    // Setting the present value again dirties nothing. A real change affects the object's offset,
    // so matrix, mask and stage bounds are marked along with the geometry.
    if ((fAnchorSegments != 0) != value) {
        Invalidate(DirtyGeometry | DirtySrcToDst | DirtyMask | DirtyStageBounds);
    }
    fAnchorSegments = value ? 1 : 0;
}

void LineObject::Append(const Vertex2& point)
{
    Vertex2 p = point;
    const Matrix& m = GetMatrix();
    if (!m.IsIdentity()) {
        // With the line at (10, 20), a parent point (30, 40) is stored as (20, 20).
        p.x -= m.tx;
        p.y -= m.ty;
    }
    fPath->Append(-1, p);
    Invalidate(DirtyGeometry | DirtyStageBounds);
}

void LineObject::SetStroke(Paint* paint)
{
    // The old paint is compared before SetStroke below replaces it. Going from no stroke to a
    // stroke also needs geometry.
    Paint* old = fPath->GetStroke();
    U16 bits = DirtyPaint | DirtyProgram;
    if (Paint::ColorsDiffer(old, paint)) {
        bits |= DirtyColor;
    }
    if (paint && !old) {
        bits |= DirtyGeometry;
    }
    Invalidate(bits);
    fPath->SetStroke(paint);
    // Drops what the stroke data held for the old paint; the DirtyPaint bit set above makes
    // Prepare fill it again.
    ClearPaintData(fStrokeData);
}

Paint* LineObject::GetStroke() const
{
    return fPath->GetStroke();
}

void LineObject::SetStrokeColor(U32 color)
{
    // Without a stroke there is no paint to recolour, and the call does nothing.
    if (Paint* stroke = fPath->GetStroke()) {
        stroke->SetColor(color);
        Invalidate(DirtyGeometry | DirtyColor);
    }
}

void LineObject::SetStrokeWidth(Real width)
{
    if (width == fPath->GetWidth()) {
        return;
    }
    fPath->SetWidth(width);
    Invalidate(DirtyGeometry | DirtyStageBounds);
}

Real LineObject::GetStrokeWidth() const
{
    return fPath->GetWidth();
}

void LineObject::SetBlend(RenderTypes::BlendType type)
{
    if (Paint* stroke = fPath->GetStroke()) {
        stroke->SetBlendType(type);
    }
}

RenderTypes::BlendType LineObject::GetBlend() const
{
    const Paint* stroke = fPath->GetStroke();
    // A line without a stroke reports normal blending.
    return stroke ? stroke->GetBlendType() : RenderTypes::kNormal;
}

} // namespace Vex
