/*
 * Keeps a path's paints, dirty bits and Lua proxy, and copies cached outlines into geometries.
 * Setters on a closed path take over paints and raise source bits; UpdateClosed adds bits for
 * changed texture transforms. UpdateGeometry then writes the parts its mask names, while
 * UpdatePaint and UpdateColor let the paints fill in the render data. The observer, the display
 * object that owns the path, is passed on to the paints and takes geometries and proxies for
 * deferred release.
 */
#include "Vex_DisplayPath.h"
#include "Vex_BitmapPaint.h"

#include "Vex_DisplayObject.h"
#include "Vex_Geometry.h"
#include "Vex_LuaUserdataProxy.h"
#include "Vex_Matrix.h"
#include "Vex_Paint.h"
#include "Vex_Renderer.h"

namespace Vex {

// ----------------------------------------------------------------------------
// DisplayPath

DisplayPath::DisplayPath() : fObserver(nullptr), fProxy(nullptr) {}

// With an observer the proxy is queued for release before it is detached; without one it is only
// detached.
DisplayPath::~DisplayPath()
{
    if (fProxy) {
        if (fObserver) {
            fObserver->QueueReleaseProxy(fProxy);
        }
        LuaUserdataProxy* proxy = fProxy;
        fProxy = nullptr;
        proxy->Detach();
    }
}

// Null is accepted, so a caller may pass a geometry it never made.
void DisplayPath::ReleaseGeometry(Geometry* geometry)
{
    if (!geometry) {
        return;
    }
    if (fObserver) {
        fObserver->QueueRelease(geometry);
    } else {
        delete geometry;
    }
}

const MLuaUserdataAdapter* DisplayPath::GetAdapter() const
{
    return nullptr;
}

// The adapter is chosen once, when the proxy is made, through the virtual GetAdapter; the base
// class supplies none.
void DisplayPath::PushProxy(lua_State* L)
{
    if (!fProxy) {
        fProxy = LuaUserdataProxy::New(L, this);
        fProxy->SetAdapter(GetAdapter());
    }
    fProxy->Push(L);
}

// Either count alone is enough: room for 4 vertices and 0 indices fits a 4-vertex source without
// indices, but not one with 6 indices. Extra room never counts as a reason, so geometries do not
// shrink here.
bool DisplayPath::NeedsReallocation(const Geometry& destination, const VertexCache& source,
                                    const Array<U16>* indices)
{
    const U32 n = (U32)source.vertices.Length();
    const U32 k = indices ? (U32)indices->Length() : 0;
    return destination.GetVerticesAllocated() < n || destination.GetIndicesAllocated() < k;
}

bool DisplayPath::UpdateGeometry(Geometry& destination, const VertexCache& source, const Matrix& srcToDst, U32 mask,
                                 const Array<U16>* indices)
{
    // Leaves before the size check, so an empty mask never reallocates.
    if (!mask) {
        return false;
    }
    const U32 n = (U32)source.vertices.Length();
    const U32 k = indices ? (U32)indices->Length() : 0;
    bool reallocated = false;
    // Reallocation resets every vertex, but only the parts in the mask are refilled below. With
    // mask 0x1 the new vertices get positions while u and v stay 0, and the true result tells the
    // caller so.
    if (NeedsReallocation(destination, source, indices)) {
        destination.Resize(n, k, false);
        Geometry::Vertex* v = destination.GetVertexData();
        for (U32 i = 0; v && i < n; ++i) {
            v[i].Zero();
            v[i].q = 1.0f;
        }
        reallocated = true;
    }
    Geometry::Vertex* v = destination.GetVertexData();
    const bool writePositions = (mask & kVerticesMask) != 0;
    // A texture array shorter than the outline is skipped, because the loop below reads n entries
    // and would run past its end.
    const bool writeTexture = (mask & kTexVerticesMask) != 0 && (U32)source.texVertices.Length() >= n;
    if (v && writePositions) {
        Geometry::Vertex::WritePositions(v, source.vertices.ReadAccess(), n, srcToDst);
    }
    if (v && writeTexture) {
        const Vertex2* t = source.texVertices.ReadAccess();
        for (U32 i = 0; i < n; ++i) {
            v[i].u = t[i].x;
            v[i].v = t[i].y;
            v[i].q = 1.0f;
        }
    }
    destination.SetVerticesUsed(n);
    if (mask & kIndicesMask) {
        if (indices && k) {
            Geometry::Index* out = destination.GetIndexData();
            for (U32 i = 0; out && i < k; ++i) {
                out[i] = (*indices)[(S32)i];
            }
            destination.Invalidate();
        }
        // With no index list k is 0, which leaves the geometry without used indices.
        destination.SetIndicesUsed(k);
    }
    return reallocated;
}

// ----------------------------------------------------------------------------
// ClosedPath

ClosedPath::ClosedPath()
    : fFill(nullptr),
      fStroke(nullptr),
      fProperties(0),
      fDirtyFlags(kFillSource),
      fInnerStrokeWidth(0),
      fOuterStrokeWidth(0)
{
}

// The weak-reference property decides who frees the fill, so it must match the real ownership
// whenever the fill is replaced or the path dies. The stroke is always owned.
ClosedPath::~ClosedPath()
{
    if (!IsProperty(kIsFillWeakReference)) {
        Paint::Release(fFill);
    }
    fFill = nullptr;
    delete fStroke;
    fStroke = nullptr;
}

bool ClosedPath::SetSelfBounds(Real, Real)
{
    return false;
}

// Clearing 0x4 from 0x5 leaves 0x1; other bits are untouched.
void ClosedPath::SetProperty(U8 mask, bool value)
{
    if (value) {
        fProperties |= mask;
    } else {
        fProperties &= (U8)~mask;
    }
}

void ClosedPath::SetObserver(DisplayObject* observer)
{
    DisplayPath::SetObserver(observer);
    if (fFill) {
        fFill->SetObserver(observer);
    }
    if (fStroke) {
        fStroke->SetObserver(observer);
    }
}

// The private copy takes the place of fFill, so a pointer got earlier from GetDrawnFill may no
// longer be this path's fill. The copy gets the observer and is marked so that its vertex data is
// written again.
Paint* ClosedPath::GetFill() const
{
    if (fFill && fFill->IsShared()) {
        // Unsharing changes nothing that is drawn.
        ClosedPath* self = const_cast<ClosedPath*>(this);
        self->fFill = BitmapPaint::Unshare(*fFill);
        self->fFill->SetObserver(fObserver);
        self->fFill->Invalidate(Paint::PaintDirtyVertexData);
    }
    return fFill;
}

void ClosedPath::SetFill(Paint* paint)
{
    // Has to come before the lock test: a locked path handed its own unshared fill would otherwise
    // release the paint it keeps using.
    if (paint == fFill) {
        // A shared paint comes with a use of its own.
        if (paint && paint->IsShared()) {
            Paint::Release(paint);
        }
        return;
    }
    if (IsProperty(kIsFillLocked)) {
        Paint::Release(paint);
        return;
    }
    // Source bits are raised only when there was no fill; replacing one paint by another does not
    // ask for a new outline. Setting null and then a paint does raise them.
    if (fFill) {
        if (!IsProperty(kIsFillWeakReference)) {
            Paint::Release(fFill);
        }
    } else {
        Invalidate(kFillSource | kFillSourceTexture);
    }
    fFill = paint;
    if (fFill) {
        fFill->SetObserver(fObserver);
        // Its own per-vertex values replace the previous paint's.
        fFill->InvalidateFor(fObserver, Paint::PaintDirtyVertexData);
    }
}

// Strokes are owned outright, with no sharing, lock or weak reference, so the old one is simply
// deleted. Null removes the stroke.
void ClosedPath::SetStroke(Paint* paint)
{
    if (paint == fStroke) {
        return;
    }
    if (fStroke) {
        delete fStroke;
    } else {
        Invalidate(kStrokeSource | kStrokeSourceTexture);
    }
    fStroke = paint;
    if (fStroke) {
        fStroke->SetObserver(fObserver);
        fStroke->Invalidate(Paint::PaintDirtyVertexData);
    }
}

// The width shapes the outline, so only the stroke's source positions are marked, not its texture
// coordinates.
void ClosedPath::SetInnerStrokeWidth(U8 width)
{
    fInnerStrokeWidth = width;
    Invalidate(kStrokeSource);
}

void ClosedPath::SetOuterStrokeWidth(U8 width)
{
    fOuterStrokeWidth = width;
    Invalidate(kStrokeSource);
}

bool ClosedPath::IsFillVisible() const
{
    return fFill && fFill->IsVisible();
}

// A visible paint is not enough: with inner and outer widths both 0 there is nothing to draw.
bool ClosedPath::IsStrokeVisible() const
{
    return fStroke && fStroke->IsVisible() && GetStrokeWidth() != 0;
}

// Uses fFill directly, since going through GetFill would give each shared paint a private copy
// merely for being drawn.
void ClosedPath::UpdatePaint(RenderData& fillData, RenderData* strokeData)
{
    if (fFill) {
        fFill->UpdateRenderData(fillData);
    }
    if (fStroke && strokeData) {
        fStroke->UpdateRenderData(*strokeData);
    }
}

void ClosedPath::UpdateColor(RenderData& fillData, RenderData* strokeData, U8 alpha)
{
    if (fFill) {
        fFill->WriteVertexColors(fillData.fGeometry, alpha);
    }
    if (fStroke && strokeData) {
        fStroke->WriteVertexColors(strokeData->fGeometry, alpha);
    }
}

// Has to run before the source-texture bits are tested in an update, or a moved texture would go
// unnoticed. The paints' own dirty bits are only read here, not cleared.
void ClosedPath::UpdateClosed()
{
    if (fFill && fFill->IsDirty(Paint::PaintDirtyTextureTransform)) {
        Invalidate(kFillSourceTexture);
    }
    if (fStroke && fStroke->IsDirty(Paint::PaintDirtyTextureTransform)) {
        Invalidate(kStrokeSourceTexture);
    }
}

void ClosedPath::Translate(Real dx, Real dy)
{
    if (fFill) {
        fFill->Translate(dx, dy);
    }
    if (fStroke) {
        fStroke->Translate(dx, dy);
    }
}

} // namespace Vex
