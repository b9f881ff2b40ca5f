/*
 * Turns a list of points into the triangle strip of a stroked line. Changes to the points or the
 * width raise bits in fDirtyFlags; Update then regenerates the stale parts of fStrokeSource, the
 * CPU copy in the path's own coordinates, and writes them through srcToDst into fStrokeGeometry.
 * UpdateColor writes into the geometry that Update puts in the RenderData, so Update has to run
 * first.
 */
#include "Vex_OpenPath.h"

#include "Vex_DisplayObject.h"
#include "Vex_Geometry.h"
#include "Vex_Matrix.h"
#include "Vex_Paint.h"
#include "Vex_Renderer.h"
#include "Vex_TesselatorLine.h"

namespace Vex {

OpenPath::OpenPath(Vex_Allocator* allocator)
    : DisplayPath(),
      fStroke(nullptr),
      fStrokeGeometry(new Geometry(allocator, Geometry::kTriangleStrip, 0, 0, false)),
      fStrokeSource(allocator),
      fPoints(allocator),
      fBounds(),
      fWidth(0),
      fProperties(0),
      fDirtyFlags(kStrokeSource)
{
}

OpenPath::~OpenPath()
{
    delete fStroke;
    fStroke = nullptr;
    // Deferred like every drawn geometry: the frame being drawn may use it.
    ReleaseGeometry(fStrokeGeometry);
    fStrokeGeometry = nullptr;
}

void OpenPath::SetObserver(DisplayObject* observer)
{
    DisplayPath::SetObserver(observer);
    if (fStroke) {
        fStroke->SetObserver(observer);
    }
}

void OpenPath::Append(S32 index, const Vertex2& point)
{
    // An index past the end also appends: with 3 points, index 9 becomes 3.
    if (index < 0 || index > fPoints.Length()) {
        index = fPoints.Length();
    }
    fPoints.Insert(index, point);
    // The box only grows, as points are added here and not removed.
    fBounds.Union(point);
    fDirtyFlags |= kStrokeSource;
}

void OpenPath::SetStroke(Paint* paint)
{
    if (paint == fStroke) {
        return;
    }
    // The path owns its paint, so the old one is deleted here. Going from no stroke to one marks
    // the outline stale, because Update does nothing without a paint.
    if (fStroke) {
        delete fStroke;
    } else {
        fDirtyFlags |= kStrokeSource | kStrokeSourceTexture;
    }
    fStroke = paint;
    if (fStroke) {
        fStroke->SetObserver(fObserver);
        fStroke->Invalidate(Paint::PaintDirtyVertexData);
    }
}

void OpenPath::SetWidth(Real width)
{
    fWidth = width > 0.0f ? width : 0.0f;
    fDirtyFlags |= kStrokeSource;
}

bool OpenPath::IsStrokeVisible() const
{
    return fStroke && fWidth > 0.0f && fStroke->IsVisible();
}

void OpenPath::UpdatePaint(RenderData& data)
{
    if (fStroke) {
        fStroke->UpdateRenderData(data);
    }
}

void OpenPath::UpdateColor(RenderData& data, U8 alpha)
{
    if (fStroke) {
        fStroke->WriteVertexColors(data.fGeometry, alpha);
    }
}

void OpenPath::Update(RenderData& data, const Matrix& srcToDst)
{
    // The flags stay set while there is no stroke, so changes made meanwhile are picked up by the
    // first update that has one.
    if (!fStroke) {
        return;
    }
    const bool bitmapStroke = fStroke->AsPaint(Paint::PaintTypeBitmap) != nullptr;
    TesselatorLine tesselator(fPoints, TesselatorLine::kOpen);
    tesselator.SetWidth(fWidth);
    if (fDirtyFlags & kStrokeSource) {
        fStrokeSource.vertices.Empty();
        tesselator.GenerateStroke(fStrokeSource.vertices);
        fDirtyFlags &= (U8)~kStrokeSource;
        fDirtyFlags |= kStroke;
        if (bitmapStroke) {
            fDirtyFlags |= kStrokeSourceTexture;
        }
        if (fObserver) {
            fObserver->Invalidate(DisplayObject::DirtyColor);
        }
    }
    // Runs after the outline step, because the texture coordinates are generated for the vertex
    // count which that step leaves.
    if (bitmapStroke && ((fDirtyFlags & kStrokeSourceTexture) || fStroke->IsDirty(Paint::PaintDirtyTextureTransform))) {
        fStroke->ClearDirty(Paint::PaintDirtyTextureTransform);
        fStrokeSource.texVertices.Empty();
        tesselator.GenerateStrokeTexture(fStrokeSource.texVertices, fStrokeSource.vertices.Length());
        fDirtyFlags &= (U8)~kStrokeSourceTexture;
        fDirtyFlags |= kStrokeTexture;
    }
    // Asked before UpdateGeometry, which may do the reallocation.
    if (NeedsReallocation(*fStrokeGeometry, fStrokeSource, nullptr)) {
        // New vertices need their colours (and effect values) again.
        fStroke->Invalidate(Paint::PaintDirtyVertexData);
    }
    UpdateGeometry(*fStrokeGeometry, fStrokeSource, srcToDst, kVerticesMask | kTexVerticesMask, nullptr);
    data.fGeometry = fStrokeGeometry;
}

void OpenPath::UpdateResources(Renderer&) const {}

void OpenPath::Translate(Real dx, Real dy)
{
    if (fStroke) {
        fStroke->Translate(dx, dy);
    }
    // Moves the written vertices in place. fStrokeSource holds positions before srcToDst, so it
    // needs no change.
    Geometry::Vertex* v = fStrokeGeometry->GetVertexData();
    for (U32 i = 0; v && i < fStrokeGeometry->GetVerticesUsed(); ++i) {
        v[i].x += dx;
        v[i].y += dy;
    }
}

void OpenPath::GetSelfBounds(Rect& rect) const
{
    rect = fBounds;
    if (rect.NotEmpty()) {
        const Real outset = fWidth + 1.0f;
        rect.xMin -= outset;
        rect.yMin -= outset;
        rect.xMax += outset;
        rect.yMax += outset;
    }
}

bool OpenPath::SetStrokeVertexColor(U32 index, U32 color)
{
    // Colours are attached on first use and sized by GetStrokeVertexCount, so they can be set
    // before the first update, while the geometry is still empty: 3 points then give 8 colours.
    if (!fStrokeGeometry->GetPerVertexColorData()) {
        fStrokeGeometry->AttachPerVertexColors(&fStrokeSource.Colors(), GetStrokeVertexCount());
    }
    return fStrokeGeometry->SetVertexColor(index, color);
}

U32 OpenPath::GetStrokeVertexCount() const
{
    if (fDirtyFlags & kStrokeSource) {
        return 2u * (U32)fPoints.Length() + 2u;
    }
    return fStrokeGeometry->GetVerticesAllocated();
}

} // namespace Vex
