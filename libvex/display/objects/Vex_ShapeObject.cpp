/*
 * Turns the dirty bits of a shape into path updates, render data and shaders, then draws from the
 * result. Setters change the path or its paints and mark bits; Prepare works through those bits in
 * a fixed order and clears them; Draw refuses to run while prepare bits remain, unless drawing is
 * forced. Fill and stroke have separate render data, and the stroke's is made on first need. To
 * save memory and work, a rectangle's fill vertices may be dropped or left unwritten after a move,
 * so Draw supplies them late or falls back to the full geometry.
 */
#include "Vex_ShapeObject.h"

#include <cmath>

#include "Vex_Display.h"
#include "Vex_Geometry.h"
#include "Vex_LuaShapeProxyVTable.h"
#include "Vex_Matrix.h"
#include "Vex_ShapePath.h"
#include "Vex_Shader.h"
#include "Vex_ShaderFactory.h"
#include "Vex_Tesselator.h"

namespace Vex {

namespace {

const U16 kPrepareBits = DisplayObject::DirtyPrepareMask;

// A new paint changes both the textures and blend in the render data and the program that draws
// them, so the two bits go together.
const U16 kPaintProgram = DisplayObject::DirtyPaint | DisplayObject::DirtyProgram;

} // namespace

// ----------------------------------------------------------------------------
// FillRenderData

// Get and Set copy every member of the render data.
static_assert(sizeof(RenderData) == 8 * sizeof(void*) + 2 * sizeof(Uniform*) + sizeof(BlendMode)
        + sizeof(RenderTypes::BlendEquation) + 4,
    "a new render data member must be kept by FillRenderData");

FillRenderData::~FillRenderData()
{
    // Deleting null is harmless, so a fill that never needed the rare part takes the same way out.
    delete fRare;
}

// Rebuilds the full render data by value. Without a rare part, the second texture, the mask and
// the user uniforms keep the defaults of RenderData. Changing the result has no effect on the fill
// until it is passed to Set.
RenderData FillRenderData::Get() const
{
    RenderData data;
    data.fGeometry = fGeometry;
    data.fProgram = fProgram;
    data.fFillTexture0 = fFillTexture0;
    if (fRare) {
        data.fFillTexture1 = fRare->fillTexture1;
        data.fMaskTexture = fRare->maskTexture;
        data.fMaskUniform = fRare->maskUniform;
        data.fUserUniform0 = fRare->userUniforms[0];
        data.fUserUniform1 = fRare->userUniforms[1];
        data.fUserUniform2 = fRare->userUniforms[2];
        data.fUserUniform3 = fRare->userUniforms[3];
    }
    data.fBlendMode = fBlendMode;
    data.fBlendEquation = fBlendEquation;
    return data;
}

void FillRenderData::Set(const RenderData& data)
{
    fGeometry = data.fGeometry;
    fProgram = data.fProgram;
    fFillTexture0 = data.fFillTexture0;
    // One non-null rare member is enough to allocate the part. Once made it stays until
    // destruction, and later nulls are written into it; otherwise a removed mask would come back
    // with the next Get.
    if (!fRare && (data.fFillTexture1 || data.fMaskTexture || data.fMaskUniform || data.fUserUniform0
        || data.fUserUniform1 || data.fUserUniform2 || data.fUserUniform3)) {
        fRare = new Rare();
    }
    if (fRare) {
        fRare->fillTexture1 = data.fFillTexture1;
        fRare->maskTexture = data.fMaskTexture;
        fRare->maskUniform = data.fMaskUniform;
        fRare->userUniforms[0] = data.fUserUniform0;
        fRare->userUniforms[1] = data.fUserUniform1;
        fRare->userUniforms[2] = data.fUserUniform2;
        fRare->userUniforms[3] = data.fUserUniform3;
    }
    fBlendMode = data.fBlendMode;
    fBlendEquation = data.fBlendEquation;
}

// ----------------------------------------------------------------------------
// ShapeObject

ShapeObject::ShapeObject()
    : DisplayObject(), fFillData(), fPath(nullptr), fFillShader(nullptr), fStrokeDraw(nullptr)
{
    SetClassName("ShapeObject");
    SetProperty(PropTracksPlacement, true);
}

void ShapeObject::SetMemberPath(ClosedPath* path)
{
    // The previous path is not deleted here, which is what lets a subclass detach its own member
    // by passing null.
    fPath = path;
    if (fPath) {
        fPath->SetObserver(this);
    }
}

ShapeObject::ShapeObject(ClosedPath* path) : ShapeObject()
{
    SetMemberPath(path);
}

ShapeObject::~ShapeObject()
{
    // RectObject has already set fPath to null when this runs, so only a path handed to the public
    // constructor is deleted.
    delete fPath;
    fPath = nullptr;
    delete fStrokeDraw;
    fStrokeDraw = nullptr;
}

ShapeObject::StrokeDraw& ShapeObject::GetStrokeDraw()
{
    if (!fStrokeDraw) {
        fStrokeDraw = new StrokeDraw();
        const RenderData fill = fFillData.Get();
        // DidSetMask writes to the stroke only if its data exists. A stroke made after the mask
        // was set therefore copies the mask from the fill, or it would be drawn unmasked.
        fStrokeDraw->data.fMaskTexture = fill.fMaskTexture;
        fStrokeDraw->data.fMaskUniform = fill.fMaskUniform;
    }
    return *fStrokeDraw;
}

const RenderData& ShapeObject::GetStrokeData() const
{
    static const RenderData kNone;
    return fStrokeDraw ? fStrokeDraw->data : kNone;
}

ShapePath& ShapeObject::GetShapePath() const
{
    // The cast is unchecked: the path must be set and must really be a ShapePath.
    return static_cast<ShapePath&>(*fPath);
}

bool ShapeObject::UpdateTransform(const Matrix& parentToDst)
{
    const bool changed = DisplayObject::UpdateTransform(parentToDst);
    // The path's vertices are computed with the source-to-destination matrix, so a changed
    // transform makes those of both fill and stroke stale.
    if (changed) {
        fPath->Invalidate(ClosedPath::kFill | ClosedPath::kStroke);
    }
    return changed;
}

void ShapeObject::Prepare(const Display& display)
{
    DisplayObject::Prepare(display);
    // When preparing is refused the bits stay set, so the work is done by a later call.
    if (!IsDirty(kPrepareBits) || !ShouldPrepare()) {
        return;
    }
    // A working copy, stored again by Set at the end. The shader decision that follows must also
    // be taken here, because the steps below clear the paint and geometry bits it tests.
    RenderData fill = fFillData.Get();
    // Graph effects write their pass textures into the render data and size
    // their passes by the object: a new paint state or geometry prepares the
    // shaders again. A move only writes the vertices again.
    const bool prepareShaders = IsDirty(DirtyProgram | DirtyPaint | DirtyGeometry);
    ShapePath& path = GetShapePath();
    if (IsDirty(DirtyProgram | DirtyPaint | DirtyGeometry | DirtyColor)) {
        // A dropped fill geometry is made again before it is updated.
        fill.fGeometry = path.GetFillGeometry();
    }
    // Made before the pointer below is taken, so that a first stroke gets its paint, geometry and
    // color in this same pass. The data outlives a removed stroke, which is why later steps also
    // check GetStroke.
    if (fPath->GetStroke()) {
        GetStrokeDraw();
    }
    RenderData* strokeData = fStrokeDraw ? &fStrokeDraw->data : nullptr;
    if (IsDirty(DirtyPaint)) {
        fPath->UpdatePaint(fill, strokeData);
        ClearDirty(DirtyPaint);
    }
    if (IsDirty(DirtyGeometry | DirtyPlacement)) {
        // A plain quad that only moved writes its vertices into the batch
        // when drawn.
        const bool moveOnly = !IsDirty(DirtyGeometry | DirtyPaint | DirtyProgram) && fFillShader
            && fFillShader->IsSinglePass() && path.DeferFillPositions();
        // The program bit is still pending here if a paint was replaced, so such a shape takes the
        // full update. DeferFillPositions stands last in the condition and is asked only when all
        // the other tests pass. A deferred move still clears the placement bit below, since Draw
        // takes over writing the positions.
        if (!moveOnly) {
            fPath->Update(fill, GetSrcToDstMatrix());
            if (strokeData && fPath->GetStroke()) {
                strokeData->fGeometry = path.GetStrokeGeometry();
            }
        }
        ClearDirty(DirtyGeometry | DirtyPlacement);
    }
    if (IsDirty(DirtyColor)) {
        fPath->UpdateColor(fill, strokeData, GetAlphaCumulative());
        ClearDirty(DirtyColor);
    }
    ClearDirty(0x20);

    if (prepareShaders) {
        ShaderFactory& factory = display.GetShaderFactory();
        Rect bounds;
        fPath->GetSelfBounds(bounds);
        // Sizes are rounded up so that a pass covers the whole object: a width of 100.2 gives 101.
        const int width = (int)std::ceil(bounds.Width());
        const int height = (int)std::ceil(bounds.Height());
        const int mode = GetProgramMode();
        fFillShader = PrepareShader(fPath->GetDrawnFill(), factory, fill, width, height, mode);
        // If the stroke was removed, GetStroke is null and PrepareShader clears the program and
        // returns null, which makes Draw skip the stroke.
        if (fStrokeDraw) {
            fStrokeDraw->shader = PrepareShader(fPath->GetStroke(), factory, fStrokeDraw->data, width, height, mode);
        }
        ClearDirty(DirtyProgram);
    }
    // A plain image that joins runs of quads keeps no vertices of its own.
    if (fFillShader && fFillShader->IsSinglePass() && !fill.fMaskTexture && !fill.fMaskUniform
        && !IsDirty(kPrepareBits)) {
        // Reached with all prepare bits cleared, so the dropped vertices are not awaiting an
        // update. A masked fill or a multi-pass shader keeps its vertices, as it cannot be drawn
        // as a bare quad.
        path.DropFillVertices();
    }
    if (fill.fGeometry) {
        fill.fGeometry = path.GetFillDrawGeometry();
    }
    // Set also writes the rare members, so anything the shader put into the copy, such as pass
    // textures, reaches Draw.
    fFillData.Set(fill);
}

Shader* ShapeObject::PrepareShader(Paint* paint, ShaderFactory& factory, RenderData& data, int width, int height,
    int mode)
{
    if (!paint) {
        // Without a program Draw inserts nothing for this paint.
        data.fProgram = nullptr;
        return nullptr;
    }
    // The paint's own textures first: a graph replaces them with its passes'.
    paint->UpdateRenderData(data);
    Shader* shader = paint->GetShader(factory);
    // The old program is cleared before the shader prepares, so one left from an earlier paint
    // cannot be drawn with if no new one is set.
    data.fProgram = nullptr;
    if (shader) {
        shader->Prepare(data, width, height, mode);
    }
    return shader;
}

bool ShapeObject::ShouldDraw() const
{
    // PropForceDraw overrides all the other conditions, including pending prepare bits and zero
    // alpha.
    return IsProperty(PropForceDraw) || (!IsDirty(kPrepareBits) && IsVisible() && GetAlpha() != 0);
}

void ShapeObject::Draw(Renderer& renderer) const
{
    if (!ShouldDraw()) {
        return;
    }
    // Runs before the geometry is fetched below, so the draws use the path's updated resources.
    fPath->UpdateResources(renderer);
    if (fPath->IsFillVisible() && fFillData.GetProgram() && fFillShader) {
        const ShapePath& path = GetShapePath();
        // Reading the path (hit tests, moves) may have made its geometry again.
        fFillData.SetGeometry(path.GetFillDrawGeometry());
        RenderData fill = fFillData.Get();
        // Stays false unless a quad call accepts the fill; a refusal leads to the ordinary draw
        // below.
        bool drawn = false;
        if (path.AreFillVerticesDropped()) {
            // Only rectangles drop their fill.
            Geometry::Vertex quad[4];
            // Builds the four corners on the stack from the current matrix and cumulative alpha,
            // so the path need not store them.
            static_cast<const RectPath&>(path).WriteFillQuad(quad, GetSrcToDstMatrix(), GetAlphaCumulative());
            drawn = fFillShader->DrawQuad(renderer, fill, quad);
        } else if (path.IsFillPositionsOwed()) {
            // The stored vertices still have their positions from before the move; the matrix is
            // passed along so that the new ones can be worked out for this draw.
            drawn = fFillShader->DrawMovedQuad(renderer, fill, GetSrcToDstMatrix(),
                path.GetFillSource().vertices.ReadAccess());
        }
        if (!drawn) {
            // GetFillGeometry makes a dropped geometry again, so this way works for each of the
            // cases above. The result is also kept in fFillData, which is mutable because Draw is
            // const.
            fill.fGeometry = path.GetFillGeometry();
            fFillData.SetGeometry(fill.fGeometry);
            fFillShader->Draw(renderer, fill);
        }
    }
    // Inserted after the fill, so that the stroke lies on top where they overlap.
    if (fStrokeDraw && fPath->IsStrokeVisible() && fStrokeDraw->data.fProgram && fStrokeDraw->shader) {
        fStrokeDraw->shader->Draw(renderer, fStrokeDraw->data);
    }
}

void ShapeObject::GetSelfBounds(Rect& rect) const
{
    fPath->GetSelfBounds(rect);
}

bool ShapeObject::GetTrimmedFrameOffset(Real& dx, Real& dy, bool force) const
{
    const Paint* fill = fPath->GetDrawnFill();
    // Without a fill the answer is false and dx and dy are left untouched, so callers set them
    // beforehand.
    return fill && fill->GetTrimmedFrameOffset(dx, dy, force);
}

void ShapeObject::DidUpdateTransform(Matrix& srcToDst)
{
    Real dx = 0.0f;
    Real dy = 0.0f;
    // Shifts the matrix by the offset of a trimmed image frame, so the smaller picture sits where
    // the untrimmed one would; shapes whose fill reports no offset keep their matrix.
    if (GetTrimmedFrameOffset(dx, dy, true)) {
        Matrix offset;
        offset.Translate(dx, dy);
        srcToDst.Prepend(offset);
    }
}

bool ShapeObject::HitTest(Real contentX, Real contentY)
{
    const ShapePath& path = GetShapePath();
    // A fill that is visible or hit-testable decides alone, and the stroke is consulted only when
    // there is no such fill. GetFillGeometry may rebuild dropped vertices here, which is why Draw
    // fetches the geometry afresh.
    if (path.GetDrawnFill() && (path.IsFillVisible() || IsHitTestable())) {
        return path.GetFillGeometry()->HitTest(contentX, contentY);
    }
    if (path.GetStroke() && (path.IsStrokeVisible() || IsHitTestable())) {
        return path.GetStrokeGeometry()->HitTest(contentX, contentY);
    }
    return false;
}

const LuaProxyVTable& ShapeObject::GetProxyVTable() const
{
    return LuaShapeObjectProxyVTable::Instance();
}

void ShapeObject::DidSetMask(BitmapMask* mask, Uniform* uniform)
{
    const MaskHooks* hooks = GetMaskHooks();
    // The texture comes from the installed mask hooks; with no mask or no hooks it is null. Fill
    // and stroke receive the same values so both are cut alike.
    Texture* texture = (mask && hooks) ? hooks->texture(*mask) : nullptr;
    RenderData fill = fFillData.Get();
    fill.fMaskTexture = texture;
    fill.fMaskUniform = mask ? uniform : nullptr;
    fFillData.Set(fill);
    if (fStrokeDraw) {
        fStrokeDraw->data.fMaskTexture = texture;
        fStrokeDraw->data.fMaskUniform = mask ? uniform : nullptr;
    }
}

void ShapeObject::SetSelfBounds(Real width, Real height)
{
    // The path says whether it can take the size itself. If so, its geometry, the matrix and the
    // stage bounds all depend on the new size; if not, the base class deals with it.
    if (fPath->SetSelfBounds(width, height)) {
        Invalidate(DirtyGeometry | DirtySrcToDst | DirtyStageBounds);
    } else {
        DisplayObject::SetSelfBounds(width, height);
    }
}

int ShapeObject::GetProgramMode() const
{
    return 0;
}

Paint* ShapeObject::GetFill() const
{
    return fPath->GetFill();
}

Paint* ShapeObject::GetStroke() const
{
    return fPath->GetStroke();
}

void ShapeObject::SetFill(Paint* paint)
{
    // The old paint is inspected before the path takes the new one, as it may no longer exist
    // afterwards.
    const Paint* old = fPath->GetDrawnFill();
    U16 bits = kPaintProgram;
    if (Paint::ColorsDiffer(old, paint)) {
        bits |= DirtyColor;
    }
    // A shape without a fill has had no use for fill vertices, so its first fill needs them
    // computed.
    if (paint && !old) {
        bits |= DirtyGeometry;
    }
    auto isType = [](const Paint* p, Paint::Type type) { return p && p->AsPaint(type) != nullptr; };
    // Old and new are both tested, because leaving a gradient changes the vertices as much as
    // entering one. Replacing a gradient with a plain color therefore marks geometry along with
    // paint and program.
    if (isType(paint, Paint::PaintTypeGradient) || isType(old, Paint::PaintTypeGradient)) {
        bits |= DirtyGeometry;
    }
    if (isType(paint, Paint::PaintTypeImageSheet) || isType(old, Paint::PaintTypeImageSheet)) {
        bits |= DirtyGeometry;
        // Image sheet frames select a part of the texture, so the texture coordinates must be
        // computed again as well as the positions.
        fPath->Invalidate(ClosedPath::kFillSourceTexture);
    }
    Invalidate(bits);
    fPath->SetFill(paint);
    RenderData fill = fFillData.Get();
    // Drops what the old paint left in the render data, so it is not referred to between this call
    // and the next Prepare.
    ClearPaintData(fill);
    fFillData.Set(fill);
}

void ShapeObject::SetStroke(Paint* paint)
{
    Paint* old = fPath->GetStroke();
    U16 bits = kPaintProgram;
    if (Paint::ColorsDiffer(old, paint)) {
        bits |= DirtyColor;
    }
    if (paint && !old) {
        bits |= DirtyGeometry;
    }
    Invalidate(bits);
    fPath->SetStroke(paint);
    // A first stroke has no data to clear yet; Prepare makes it once the path holds a stroke.
    if (fStrokeDraw) {
        ClearPaintData(fStrokeDraw->data);
    }
}

void ShapeObject::SetFillColor(U32 color)
{
    // Without a fill the color is ignored, not remembered for a later one.
    if (Paint* fill = fPath->GetFill()) {
        fill->SetColor(color);
        Invalidate(DirtyGeometry | DirtyColor);
    }
}

void ShapeObject::SetStrokeColor(U32 color)
{
    if (Paint* stroke = fPath->GetStroke()) {
        stroke->SetColor(color);
        Invalidate(DirtyGeometry | DirtyColor);
    }
}

void ShapeObject::SetInnerStrokeWidth(U8 width)
{
    fPath->SetInnerStrokeWidth(width);
    // The stroke width changes the outline's vertices and may change how far the shape reaches on
    // the stage, hence both bits.
    Invalidate(DirtyGeometry | DirtyStageBounds);
}

void ShapeObject::SetOuterStrokeWidth(U8 width)
{
    fPath->SetOuterStrokeWidth(width);
    Invalidate(DirtyGeometry | DirtyStageBounds);
}

U8 ShapeObject::GetInnerStrokeWidth() const
{
    return fPath->GetInnerStrokeWidth();
}

U8 ShapeObject::GetOuterStrokeWidth() const
{
    return fPath->GetOuterStrokeWidth();
}

U8 ShapeObject::GetStrokeWidth() const
{
    return fPath->GetStrokeWidth();
}

void ShapeObject::SetBlend(RenderTypes::BlendType type)
{
    // Fill and stroke share one blend through this call; a paint set afterwards brings its own.
    if (Paint* fill = fPath->GetFill()) {
        fill->SetBlendType(type);
    }
    if (Paint* stroke = fPath->GetStroke()) {
        stroke->SetBlendType(type);
    }
}

RenderTypes::BlendType ShapeObject::GetBlend() const
{
    // Answers for the fill alone: a shape with just a stroke reports kNormal whatever blend that
    // stroke has.
    const Paint* fill = fPath->GetDrawnFill();
    return fill ? fill->GetBlendType() : RenderTypes::kNormal;
}

// ----------------------------------------------------------------------------
// RectObject

RectObject* RectObject::New(Vex_Allocator* allocator, Real width, Real height)
{
    return new RectObject(allocator, width, height);
}

RectObject::RectObject(Vex_Allocator*, Real width, Real height)
    : ShapeObject(), fRectPath(width, height)
{
    // The base is constructed before fRectPath, so it starts with a null path and receives the
    // address only now that the member exists.
    SetMemberPath(&fRectPath);
}

RectObject::~RectObject()
{
    // Members are destroyed before the base destructor runs. Without this, the base would call
    // delete on a path that is already gone and was never allocated by itself.
    SetMemberPath(nullptr);
}

void RectObject::GetSelfBoundsForAnchor(Rect& rect) const
{
    GetRectPath().GetRectTesselator()->GetSelfBoundsForAnchor(rect);
}

int RectObject::GetProgramMode() const
{
    // Offset corners can turn the rectangle into an uneven quad, whose image needs projective
    // texture coordinates. Prepare passes this mode to both the fill's and the stroke's shader.
    return GetRectPath().GetRectTesselator()->IsOffset() ? 1 : 0;
}

} // namespace Vex
