/*
 * Builds the fill and stroke geometry of closed shapes from a tesselator's outline. An update
 * moves data in two stages driven by dirty bits: the tesselator fills a CPU cache in the shape's
 * own coordinates, then WriteGeometry copies the changed channels through srcToDst into the drawn
 * geometry. Fill and stroke parts are made on first use, even from const getters. Fill positions
 * can be left owed after a move, and a plain rectangle can free its fill, keeping only a texture
 * box; GetFillGeometry settles both, so code that needs real vertices goes through it.
 */
#include "Vex_ShapePath.h"

#include "Vex_DisplayObject.h"
#include "Vex_Matrix.h"
#include "Vex_Paint.h"
#include "Vex_PlatformBitmap.h"
#include "Vex_Renderer.h"
#include "Vex_ShapeAdapter.h"
#include "Vex_Tesselator.h"
#include "Vex_TesselatorMesh.h"
#include "Vex_TesselatorPolygon.h"
#include "Vex_Transform.h"

namespace Vex {

// ----------------------------------------------------------------------------
// Factories

ShapePath* ShapePath::NewCircle(Vex_Allocator*, Real radius)
{
    return new ShapePath(new TesselatorCircle(radius));
}

ShapePath* ShapePath::NewRoundedRect(Vex_Allocator*, Real width, Real height, Real radius)
{
    return new ShapePath(new TesselatorRoundedRect(width, height, radius));
}

ShapePath* ShapePath::NewPolygon(Vex_Allocator* allocator)
{
    return new ShapePath(new TesselatorPolygon(allocator));
}

ShapePath* ShapePath::NewMesh(Vex_Allocator* allocator, Geometry::Mode mode)
{
    return new ShapePath(new TesselatorMesh(allocator, mode));
}

// ----------------------------------------------------------------------------
// ShapePath

namespace {

// The fill's vertex count when the outline's parameters give it without
// tesselating; 0 for polygons and meshes.
S32 FixedFillCount(const TesselatorShape& tesselator)
{
    switch (tesselator.GetType()) {
    case Tesselator::kTypeRect:
    case Tesselator::kTypeCircle:
    case Tesselator::kTypeRoundedRect: return (S32)tesselator.GetFillVertexCount();
    default: return 0;
    }
}

} // namespace

ShapePath::ShapePath(TesselatorShape* tesselator)
    : ClosedPath(),
      fFillGeometry(nullptr),
      fFillParts(nullptr),
      fStrokeParts(nullptr),
      fTesselator(tesselator)
{
}

ShapePath::~ShapePath()
{
    ReleaseGeometry(fFillGeometry);
    fFillGeometry = nullptr;
    delete fFillParts;
    fFillParts = nullptr;
    // Stroke does not free its geometry itself, so that is released first; Fill deletes its index
    // array in its own destructor.
    if (fStrokeParts) {
        ReleaseGeometry(fStrokeParts->geometry);
        delete fStrokeParts;
        fStrokeParts = nullptr;
    }
    delete fTesselator;
    fTesselator = nullptr;
}

const MLuaUserdataAdapter* ShapePath::GetAdapter() const
{
    switch (fTesselator->GetType()) {
    case Tesselator::kTypeCircle: return &ShapeAdapterCircle::Instance();
    case Tesselator::kTypeRoundedRect: return &ShapeAdapterRoundedRect::Instance();
    case Tesselator::kTypePolygon: return &ShapeAdapterPolygon::Instance();
    case Tesselator::kTypeMesh: return &ShapeAdapterMesh::Instance();
    case Tesselator::kTypeRect: return &ShapeAdapterRect::Instance();
    default: return nullptr;
    }
}

ShapePath::Fill& ShapePath::FillParts() const
{
    // The index array exists only for indexed triangles; UpdateFill takes a non-null array as the
    // sign that the fill is indexed.
    if (!fFillParts) {
        fFillParts = new Fill(nullptr, fTesselator->GetFillPrimitive() == Geometry::kIndexedTriangles);
    }
    return *fFillParts;
}

const VertexCache& ShapePath::GetFillSource() const
{
    // Restoring comes first, since FillParts alone would make an empty cache for a dropped fill.
    if (IsDirty(kFillVerticesDropped)) {
        GetFillGeometry();
    }
    return FillParts().source;
}

ShapePath::Stroke& ShapePath::StrokeParts() const
{
    if (!fStrokeParts) {
        fStrokeParts = new Stroke(nullptr, new Geometry(nullptr, fTesselator->GetStrokePrimitive(), 0, 0, false));
    }
    return *fStrokeParts;
}

bool ShapePath::WriteGeometry(Geometry& destination, const VertexCache& source, const Matrix& srcToDst, U32 mask,
                              const Array<U16>* indices)
{
    return UpdateGeometry(destination, source, srcToDst, mask, indices);
}

void ShapePath::Update(RenderData& data, const Matrix& srcToDst)
{
    UpdateClosed();
    if (fFill) {
        UpdateFill(data, srcToDst);
    }
    // Without a stroke its source bits stay set, so the outline is generated by the first update
    // that has one.
    if (fStroke) {
        UpdateStroke(srcToDst);
    }
}

// The order is fixed: the paint's transform, the bitmap's rotation to upright, the tesselator's
// coordinates from both and the scale, and last the paint's own UV changes. Dirty bits are left
// alone, but a bitmap's factors are recorded in the fill parts, also when CalculateUV is the
// caller.
void ShapePath::ComputeFillTexture(Array<Vertex2>& out) const
{
    Transform transform;
    // A dropped fill's factors are 0.
    Vertex2 scale = fFillParts ? fFillParts->textureScale : Vertex2{0.0f, 0.0f};
    if (fFill && (fFill->IsTexturedPaint() || fFill->IsDirty(Paint::PaintDirtyTextureTransform))) {
        fFill->ApplyTransform(transform);
        if (PlatformBitmap* bitmap = fFill->GetBitmap()) {
            scale = Vertex2{bitmap->GetNormalizationScaleX(), bitmap->GetNormalizationScaleY()};
            FillParts().textureScale = scale;
            const int degrees = bitmap->DegreesToUpright();
            if (degrees != 0) {
                transform.Rotate((Real)degrees);
            }
        }
    }
    fTesselator->GenerateFillTexture(out, transform, scale);
    if (fFill) {
        fFill->ApplyPaintUVTransformations(out);
    }
}

void ShapePath::GenerateFillTexture()
{
    Array<Vertex2>& texVertices = FillParts().source.texVertices;
    texVertices.Empty();
    // Exactly the outline's count the first time: most outlines never change.
    texVertices.Reserve(FixedFillCount(*fTesselator));
    ComputeFillTexture(texVertices);
    if (fFill) {
        // Cleared here and not in ComputeFillTexture, so that CalculateUV does not use up a
        // pending change of the paint's transform.
        fFill->ClearDirty(Paint::PaintDirtyTextureTransform);
    }
}

void ShapePath::CalculateUV(Array<Vertex2>& out) const
{
    ComputeFillTexture(out);
}

Geometry& ShapePath::DroppedQuadGeometry()
{
    // Made on the first call and shared by dropped fills. It reports four used vertices though it
    // was created with none, so its vertex data must not be read.
    static Geometry* quad = [] {
        Geometry* g = new Geometry(nullptr, Geometry::kTriangleStrip, 0, 0, false);
        g->SetVerticesUsed(4);
        return g;
    }();
    return *quad;
}

Geometry* ShapePath::NewFillGeometry() const
{
    const Geometry::Mode mode = fTesselator->GetFillPrimitive();
    return new Geometry(nullptr, mode, 0, 0, mode == Geometry::kIndexedTriangles);
}

Geometry* ShapePath::GetFillGeometry() const
{
    if (IsDirty(kFillVerticesDropped)) {
        // The dropped bit is still set during the restore and cleared after it, so
        // RestoreDroppedFill has to use FillCache; GetFillSource would call back into here.
        RestoreDroppedFill();
        ShapePath* self = const_cast<ShapePath*>(this);
        self->ClearDirty(kFillVerticesDropped | kFillPositionsOwed);
        // The caller now holds the pointer, so DropFillVertices refuses from here on; nothing in
        // this file clears the property.
        self->SetProperty(kKeepsFillGeometry, true);
        return fFillGeometry;
    }
    if (!fFillGeometry) {
        fFillGeometry = NewFillGeometry();
    }
    // Only positions are rewritten, from the cache through the observer's current matrix; a move
    // does not affect colours or texture coordinates. The size test keeps the write inside the
    // allocated block.
    if (IsDirty(kFillPositionsOwed)) {
        ShapePath* self = const_cast<ShapePath*>(this);
        self->ClearDirty(kFillPositionsOwed);
        const Array<Vertex2>& vertices = FillParts().source.vertices;
        if (fObserver && fFillGeometry->GetVerticesAllocated() >= (U32)vertices.Length()) {
            Geometry::Vertex::WritePositions(fFillGeometry->GetVertexData(), vertices.ReadAccess(),
                (U32)vertices.Length(), fObserver->GetSrcToDstMatrix());
        }
    }
    return fFillGeometry;
}

void ShapePath::RestoreDroppedFill() const {}

bool ShapePath::DropFillVertices()
{
    return false;
}

VertexCache& ShapePath::FillCache() const
{
    return FillParts().source;
}

bool ShapePath::HasFillTextureScale() const
{
    return fFillParts && (fFillParts->textureScale.x != 0.0f || fFillParts->textureScale.y != 0.0f);
}

void ShapePath::ReleaseFill()
{
    // Deleted at once: a client-side quad's vertices are copied into the
    // batch when drawn, so no recorded draw names the geometry.
    delete fFillGeometry;
    fFillGeometry = nullptr;
    delete fFillParts;
    fFillParts = nullptr;
    // Positions of a dropped fill come from the tesselator and the matrix passed to WriteFillQuad,
    // so none are owed.
    ClearDirty(kFillPositionsOwed);
    Invalidate(kFillVerticesDropped);
}

bool ShapePath::DeferFillPositions()
{
    // Bits that may be set after a move. Any other bit means that the outline, indices or texture
    // are pending too, and then the full update is needed.
    const U16 allowed = kFill | kStroke | kFillPositionsOwed | kFillVerticesDropped;
    if (!fFill || fStroke || (GetDirtyFlags() & (U16)~allowed) != 0 || !IsDirty(kFill | kFillPositionsOwed)
        || fFill->IsDirty(Paint::PaintDirtyTextureTransform)) {
        // Settles owed positions now and makes a dropped fill real again, which also keeps it from
        // being dropped later.
        GetFillGeometry();
        return false;
    }
    if (IsDirty(kFillVerticesDropped)) {
        // Drawn from the outline: nothing is owed.
        ClearDirty(kFill | kStroke);
        return true;
    }
    if (!fFillGeometry || fFillGeometry->GetPrimitiveType() != Geometry::kTriangleStrip
        || FillParts().source.vertices.Length() != 4
        || fFillGeometry->GetVerticesUsed() != 4 || fFillGeometry->GetVerticesAllocated() < 4
        || fFillGeometry->GetStoredOnGPU()) {
        return false;
    }
    // The pending write changes from kFill to kFillPositionsOwed. Several moves in a row then cost
    // one write of four positions, when GetFillGeometry is next called.
    ClearDirty(kFill | kStroke);
    Invalidate(kFillPositionsOwed);
    return true;
}

void ShapePath::UpdateFill(RenderData& data, const Matrix& srcToDst)
{
    if (!fFill) {
        return;
    }
    GetFillGeometry();
    if (IsDirty(kFillPositionsOwed)) {
        ClearDirty(kFillPositionsOwed);
        Invalidate(kFill);
    }
    Fill& fill = FillParts();
    VertexCache& source = fill.source;
    const bool textured = fFill->IsTexturedPaint();
    // Each regenerated source raises the bit of its copy in the geometry, so the steps run in this
    // order: vertices, indices, texture, then the write.
    if (IsDirty(kFillSource)) {
        source.vertices.Empty();
        source.vertices.Reserve(FixedFillCount(*fTesselator));
        fTesselator->GenerateFill(source.vertices);
        ClearDirty(kFillSource);
        Invalidate(kFill);
        if (textured) {
            Invalidate(kFillSourceTexture);
        }
        if (fObserver) {
            fObserver->Invalidate(DisplayObject::DirtyColor);
        }
    }
    if (IsDirty(kFillSourceIndices)) {
        if (fill.indices) {
            fill.indices->Empty();
            fTesselator->GenerateFillIndices(*fill.indices);
        }
        ClearDirty(kFillSourceIndices);
        Invalidate(kFillIndices);
    }
    if (IsDirty(kFillSourceTexture) || fFill->IsDirty(Paint::PaintDirtyTextureTransform)) {
        GenerateFillTexture();
        ClearDirty(kFillSourceTexture);
        Invalidate(kFillTexture);
    }

    const Array<U16>* indices = fill.indices;
    const bool indexed = indices != nullptr;
    if (IsDirty(kFill | kFillTexture | kFillIndices) && NeedsReallocation(*fFillGeometry, source, indices)) {
        // A new block has no texture coordinates, colours or effect values of
        // its own: write them all again (texture coordinates regenerated when
        // the outline now has another vertex count).
        if (source.texVertices.Length() != source.vertices.Length()) {
            GenerateFillTexture();
        }
        Invalidate(kFill | kFillTexture | (indexed ? kFillIndices : 0));
        fFill->InvalidateFor(fObserver, Paint::PaintDirtyVertexData);
    }

    // Only changed channels are copied. After a move alone just kFill is set, so positions are
    // written and texture coordinates and indices stay as they are.
    U32 mask = 0;
    mask |= IsDirty(kFill) ? (U32)kVerticesMask : 0u;
    mask |= IsDirty(kFillTexture) ? (U32)kTexVerticesMask : 0u;
    mask |= IsDirty(kFillIndices) ? (U32)kIndicesMask : 0u;
    WriteGeometry(*fFillGeometry, source, srcToDst, mask, indices);
    data.fGeometry = fFillGeometry;
    ClearDirty(kFill | kFillTexture | kFillIndices);
}

void ShapePath::UpdateStroke(const Matrix& srcToDst)
{
    if (!fStroke) {
        return;
    }
    const bool bitmapStroke = fStroke->AsPaint(Paint::PaintTypeBitmap) != nullptr;
    Stroke& stroke = StrokeParts();
    VertexCache& source = stroke.source;
    // The tesselator keeps the widths as state, so they must be set before GenerateStroke.
    fTesselator->SetInnerWidth((Real)fInnerStrokeWidth);
    fTesselator->SetOuterWidth((Real)fOuterStrokeWidth);
    if (IsDirty(kStrokeSource)) {
        source.vertices.Empty();
        fTesselator->GenerateStroke(source.vertices);
        ClearDirty(kStrokeSource);
        Invalidate(kStroke);
        if (bitmapStroke) {
            Invalidate(kStrokeSourceTexture);
        }
        if (fObserver) {
            fObserver->Invalidate(DisplayObject::DirtyColor);
        }
    }
    // Coordinates are generated for the vertex count left by the step above. For other paints the
    // bit stays set until a bitmap stroke is used.
    if (bitmapStroke && (IsDirty(kStrokeSourceTexture) || fStroke->IsDirty(Paint::PaintDirtyTextureTransform))) {
        fStroke->ClearDirty(Paint::PaintDirtyTextureTransform);
        source.texVertices.Empty();
        fTesselator->GenerateStrokeTexture(source.texVertices, source.vertices.Length());
        ClearDirty(kStrokeSourceTexture);
        Invalidate(kStrokeTexture);
    }
    // A new block needs its positions again even if only the texture changed, and the paint has to
    // write its vertex data again.
    if (IsDirty(kStroke | kStrokeTexture) && NeedsReallocation(*stroke.geometry, source, nullptr)) {
        Invalidate(kStroke | (bitmapStroke ? kStrokeTexture : 0));
        fStroke->Invalidate(Paint::PaintDirtyVertexData);
    }
    U32 mask = 0;
    mask |= IsDirty(kStroke) ? (U32)kVerticesMask : 0u;
    mask |= IsDirty(kStrokeTexture) ? (U32)kTexVerticesMask : 0u;
    WriteGeometry(*stroke.geometry, source, srcToDst, mask, nullptr);
    ClearDirty(kStroke | kStrokeTexture);
}

void ShapePath::UpdateResources(Renderer& renderer) const
{
    // Only geometry stored on the GPU is queued. fStrokeParts is tested directly, so this call
    // does not make the stroke parts.
    if (IsFillVisible() && fFillGeometry && fFillGeometry->GetStoredOnGPU()) {
        renderer.QueueUpdate(fFillGeometry);
    }
    if (fStrokeParts && IsStrokeVisible() && fStrokeParts->geometry->GetStoredOnGPU()) {
        renderer.QueueUpdate(fStrokeParts->geometry);
    }
}

void ShapePath::Translate(Real dx, Real dy)
{
    // Owed positions are written and a dropped fill is restored before the shift. Left owed, they
    // would be written later from the observer's matrix, over the shifted values.
    GetFillGeometry();
    ClosedPath::Translate(dx, dy);
    Geometry* geometries[2] = {fFillGeometry, fStroke && fStrokeParts ? fStrokeParts->geometry : nullptr};
    for (Geometry* geometry : geometries) {
        if (!geometry) {
            continue;
        }
        Geometry::Vertex* v = geometry->GetVertexData();
        for (U32 i = 0; v && i < geometry->GetVerticesUsed(); ++i) {
            v[i].x += dx;
            v[i].y += dy;
        }
    }
}

void ShapePath::GetSelfBounds(Rect& rect) const
{
    fTesselator->GetSelfBounds(rect);
    // Empty bounds stay empty. Bounds of 0 to 10 with an outer width of 2 become -2 to 12; the
    // inner width is not counted.
    if (fStroke && fOuterStrokeWidth != 0 && rect.NotEmpty()) {
        const Real outer = (Real)fOuterStrokeWidth;
        rect.xMin -= outer;
        rect.yMin -= outer;
        rect.xMax += outer;
        rect.yMax += outer;
    }
}

bool ShapePath::SetSelfBounds(Real width, Real height)
{
    if (!fTesselator->SetSelfBounds(width, height)) {
        return false;
    }
    // The stroke bit is raised even with no stroke, so one added later follows the new size.
    Invalidate(kFillSource | kStrokeSource);
    return true;
}

void ShapePath::ComputeVertexBounds(const Array<Vertex2>& points, Rect& bounds)
{
    bounds.SetEmpty();
    for (S32 i = 0; i < points.Length(); ++i) {
        bounds.Union(points[i]);
    }
}

U32 ShapePath::GetFillVertexCount() const
{
    // Nothing is allocated before the first update or while the fill is dropped; the tesselator
    // then gives the count.
    const U32 allocated = fFillGeometry ? fFillGeometry->GetVerticesAllocated() : 0;
    return allocated ? allocated : fTesselator->GetFillVertexCount();
}

U32 ShapePath::GetStrokeVertexCount() const
{
    const U32 allocated = fStrokeParts ? fStrokeParts->geometry->GetVerticesAllocated() : 0;
    if (allocated) {
        return allocated;
    }
    // The count of the widths set now, also before the first update.
    fTesselator->SetInnerWidth((Real)fInnerStrokeWidth);
    fTesselator->SetOuterWidth((Real)fOuterStrokeWidth);
    return fTesselator->GetStrokeVertexCount();
}

bool ShapePath::SetFillVertexColor(U32 index, U32 color)
{
    // Restores a dropped fill first. The colours live in the fill cache and the geometry is given
    // the array's address, so the cache must not be freed while they are attached;
    // DropFillVertices refuses such fills.
    Geometry* fill = GetFillGeometry();
    if (!fill->GetPerVertexColorData()) {
        fill->AttachPerVertexColors(&FillParts().source.Colors(), GetFillVertexCount());
    }
    return fill->SetVertexColor(index, color);
}

bool ShapePath::SetStrokeVertexColor(U32 index, U32 color)
{
    Stroke& stroke = StrokeParts();
    if (!stroke.geometry->GetPerVertexColorData()) {
        stroke.geometry->AttachPerVertexColors(&stroke.source.Colors(), GetStrokeVertexCount());
    }
    return stroke.geometry->SetVertexColor(index, color);
}

// ----------------------------------------------------------------------------
// RectPath

RectPath::RectPath(Real width, Real height)
    : ShapePath(nullptr), fRect(width, height), fDroppedU(), fDroppedV()
{
    // The base is constructed before fRect, so the pointer is set here and not through the base
    // constructor.
    SetTesselator(&fRect);
    // The fill's vertices are allocated by its first update (plain images may
    // then drop them again), the stroke's when a stroke is first drawn.
    SetProperty(kIsRectPath, true);
}

RectPath::~RectPath()
{
    // fRect is a member and must not be deleted: the base destructor deletes fTesselator, which
    // does nothing for null.
    SetTesselator(nullptr);
}

bool RectPath::DropFillVertices()
{
    // Without a stroke its bits wait for one.
    const U16 kStrokeFlags = kStroke | kStrokeTexture | kStrokeSource | kStrokeSourceTexture;
    if (IsDirty(kFillVerticesDropped)) {
        return true;
    }
    if (!fFillGeometry || IsProperty(kKeepsFillGeometry)) {
        return false;
    }
    const Geometry& fill = *fFillGeometry;
    const VertexCache& source = FillCache();
    // These tests exclude pending updates and state that WriteFillQuad could not rebuild from the
    // tesselator, the paint and the texture box. Owed positions are allowed, because the quad is
    // computed from the matrix anyway.
    if (!fFill || fStroke || fFill->GetEffect()
        || (GetDirtyFlags() & (U16)~(kFillPositionsOwed | kStrokeFlags)) != 0
        || fFill->IsDirty(Paint::PaintDirtyTextureTransform | Paint::PaintDirtyVertexData) || fRect.IsOffset()
        || fill.GetStoredOnGPU() || fill.GetGPUResource() || fill.GetPrimitiveType() != Geometry::kTriangleStrip
        || fill.GetVerticesUsed() != 4 || fill.GetPerVertexColorData() || source.colors
        || HasFillTextureScale()
        || source.vertices.Length() != 4 || source.texVertices.Length() != 4) {
        return false;
    }
    const Vertex2* t = source.texVertices.ReadAccess();
    // In strip order TL, BL, TR, BR the texture box must be upright, so that two u and two v
    // values describe it. Coordinates (0,0), (0,1), (1,0), (1,1) pass and are kept as u 0 and 1, v
    // 0 and 1; the same box turned by 90 degrees fails.
    if (t[1].x != t[0].x || t[2].y != t[0].y || t[3].x != t[2].x || t[3].y != t[1].y) {
        return false;
    }
    // Copied out before ReleaseFill, which frees the array that t points into.
    fDroppedU[0] = t[0].x;
    fDroppedU[1] = t[3].x;
    fDroppedV[0] = t[0].y;
    fDroppedV[1] = t[3].y;
    ReleaseFill();
    return true;
}

void RectPath::RestoreDroppedFill() const
{
    VertexCache& source = FillCache();
    source.vertices.Empty();
    source.vertices.Reserve(4);
    Vertex2 corners[4];
    fRect.GetFillQuad(corners);
    source.texVertices.Empty();
    source.texVertices.Reserve(4);
    for (S32 i = 0; i < 4; ++i) {
        source.vertices.Append(corners[i]);
        source.texVertices.Append(DroppedTexture(i));
    }
    fFillGeometry = NewFillGeometry();
    fFillGeometry->Resize(4, false);
    fFillGeometry->SetVerticesUsed(4);
    const Matrix identity;
    // Without an observer the quad is placed by the identity matrix with full alpha.
    WriteFillQuad(fFillGeometry->GetVertexData(), fObserver ? fObserver->GetSrcToDstMatrix() : identity,
        fObserver ? fObserver->GetAlphaCumulative() : 0xFF);
}

Vertex2 RectPath::DroppedTexture(int i) const
{
    // Bit 1 of i picks left or right, bit 0 top or bottom: i = 2 gives fDroppedU[1] and
    // fDroppedV[0], the top right corner.
    return Vertex2{fDroppedU[i >> 1], fDroppedV[i & 1]};
}

void RectPath::WriteFillQuad(Geometry::Vertex* out, const Matrix& srcToDst, U8 alpha) const
{
    // What the updates write: positions, texture coordinates (q = 1), the
    // fill's colour and per-vertex values.
    const RGBA c = RGBA::Unpack(fFill ? fFill->GetVertexColor(alpha) : 0u);
    float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if (fFill) {
        fFill->GetVertexValues(values);
    }
    for (U32 i = 0; i < 4; ++i) {
        Geometry::Vertex& v = out[i];
        v.Zero();
        const Vertex2 t = DroppedTexture((int)i);
        v.u = t.x;
        v.v = t.y;
        v.q = 1.0f;
        v.rs = c.r;
        v.gs = c.g;
        v.bs = c.b;
        v.as = c.a;
        v.ux = values[0];
        v.uy = values[1];
        v.uz = values[2];
        v.uw = values[3];
    }
    Vertex2 corners[4];
    fRect.GetFillQuad(corners);
    // Positions are written after the loop, because the loop starts each vertex with Zero.
    Geometry::Vertex::WritePositions(out, corners, 4, srcToDst);
}

void RectPath::Update(RenderData& data, const Matrix& srcToDst)
{
    // Offset corners bypass UpdateClosed and go straight to the fill and stroke steps, which
    // return at once when their paint is missing.
    if (!GetRectTesselator()->IsOffset()) {
        ShapePath::Update(data, srcToDst);
        return;
    }
    UpdateFill(data, srcToDst);
    UpdateStroke(srcToDst);
}

bool RectPath::WriteGeometry(Geometry& destination, const VertexCache& source, const Matrix& srcToDst, U32 mask,
                             const Array<U16>* indices)
{
    // The texture bit is masked off because this method writes u, v and q itself, and a rectangle
    // passes no indices. This call comes first since it may reallocate; the vertex pointer is read
    // afterwards.
    const bool reallocated = UpdateGeometry(destination, source, srcToDst, mask & ~kTexVerticesMask, nullptr);
    if (!(mask & kTexVerticesMask)) {
        return reallocated;
    }
    TesselatorRect* tesselator = GetRectTesselator();
    // Only the fill of an offset rectangle has corner factors; its stroke, and vertices from 4 on,
    // get q = 1.
    const bool offset = tesselator->IsOffset() && &destination == fFillGeometry;
    const Real* q = tesselator->GetQ();
    Geometry::Vertex* v = destination.GetVertexData();
    const U32 n = (U32)source.vertices.Length();
    // The loop reads one texture coordinate for each vertex, so a shorter array is not used at
    // all.
    if ((U32)source.texVertices.Length() < n) {
        return reallocated;
    }
    for (U32 i = 0; v && i < n; ++i) {
        const Vertex2& t = source.texVertices[(S32)i];
        const Real qi = (offset && i < 4) ? q[i] : 1.0f;
        // u and v are stored multiplied by q, so that dividing by the interpolated q gives
        // perspective-correct coordinates. With q = 2, (0.5, 1) is stored as u = 1, v = 2, q = 2.
        v[i].u = qi * t.x;
        v[i].v = qi * t.y;
        v[i].q = qi;
    }
    return reallocated;
}

} // namespace Vex
