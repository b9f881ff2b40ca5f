// The geometry source of a drawable display object. The object owns one path;
// the path owns the fill and stroke paints, the CPU-side vertex caches and the
// geometries that the object's render data point at, and regenerates only
// what its dirty bits name: the outline from the tesselator, the texture
// coordinates from the fill paint, the indices, and last the transformed
// positions written into the geometry. Lua reaches a path as the object's
// "path" through a userdata proxy whose adapter depends on the path kind.
#pragma once

#include "Vex_Array.h"
#include "Vex_Rect.h"

struct lua_State;

namespace Vex {

class DisplayObject;
class Geometry;
class LuaUserdataProxy;
class MLuaUserdataAdapter;
class Matrix;
class Paint;
class Renderer;
struct RenderData;

// The CPU copy of one geometry: outline positions in the object's local
// space, texture coordinates (one per vertex) and the per-vertex colours that
// are attached to the geometry once one is set.
struct VertexCache {
    explicit VertexCache(Vex_Allocator* allocator) : vertices(allocator), texVertices(allocator) {}
    ~VertexCache() { delete colors; }

    VertexCache(const VertexCache&) = delete;
    VertexCache& operator=(const VertexCache&) = delete;

    // The per-vertex colours, made when first asked for (few paths have any).
    Array<U32>& Colors() {
        if (!colors) {
            colors = new Array<U32>(vertices.Allocator());
        }
        return *colors;
    }

    Array<Vertex2> vertices;
    Array<Vertex2> texVertices;
    Array<U32>* colors = nullptr;
};

class DisplayPath {
public:
    // What UpdateGeometry writes.
    enum GeometryMask : U32 {
        kVerticesMask = 0x1,
        kTexVerticesMask = 0x2,
        kIndicesMask = 0x4,
    };

    DisplayPath();
    virtual ~DisplayPath();

    DisplayPath(const DisplayPath&) = delete;
    DisplayPath& operator=(const DisplayPath&) = delete;

    virtual void Update(RenderData& data, const Matrix& srcToDst) = 0;
    virtual void UpdateResources(Renderer& renderer) const = 0;
    virtual void Translate(Real dx, Real dy) = 0;
    virtual void GetSelfBounds(Rect& rect) const = 0;

    // Writes source into destination through srcToDst: positions (mask
    // 0x1), texture coordinates (0x2) and indices (0x4). A destination with
    // too little room is reallocated; its new vertices start zeroed (q = 1),
    // so nothing undefined reaches the GPU. Returns true when it reallocated.
    static bool UpdateGeometry(Geometry& destination, const VertexCache& source, const Matrix& srcToDst, U32 mask,
                               const Array<U16>* indices);
    // True when writing source (and indices) would reallocate destination.
    static bool NeedsReallocation(const Geometry& destination, const VertexCache& source,
                                  const Array<U16>* indices);

    // Pushes the path's userdata proxy, creating it on first use.
    void PushProxy(lua_State* L);
    LuaUserdataProxy* GetProxy() const { return fProxy; }
    // Forgets the proxy (the adapter calls it when Lua finalises it).
    void DetachProxy() { fProxy = nullptr; }

    DisplayObject* GetObserver() const { return fObserver; }
    virtual void SetObserver(DisplayObject* observer) { fObserver = observer; }
    // The adapter of the path's Lua proxy (none by default).
    virtual const MLuaUserdataAdapter* GetAdapter() const;

protected:
    // Hands a geometry to the observer's scene (deleted at once without one).
    void ReleaseGeometry(Geometry* geometry);

    DisplayObject* fObserver;
    LuaUserdataProxy* fProxy;
};

// A closed outline with a fill and a stroke.
class ClosedPath : public DisplayPath {
public:
    enum Properties : U8 {
        kIsRectPath = 0x1,
        // The fill is not owned (sprites own their image-sheet paint).
        kIsFillWeakReference = 0x2,
        // A paint offered to SetFill is deleted and the old fill stays.
        kIsFillLocked = 0x4,
        // The fill geometry was made again after a drop: it is kept from then
        // on, so objects read or changed often do not remake it every frame.
        kKeepsFillGeometry = 0x8,
    };

    enum DirtyFlags : U16 {
        kStroke = 0x1,
        kStrokeTexture = 0x2,
        kStrokeSource = 0x4,
        kStrokeSourceTexture = 0x8,
        kFill = 0x10,
        kFillTexture = 0x20,
        kFillSource = 0x40,
        kFillSourceTexture = 0x80,
        kFillIndices = 0x100,
        kFillSourceIndices = 0x200,
        // The fill's stage-space positions are not in its geometry: a quad
        // that only moved is written straight into the batch when drawn, and
        // anything reading the geometry writes them first.
        kFillPositionsOwed = 0x400,
        // A plain rectangle has no fill geometry: the quad is written
        // straight into the batch when drawn, and the geometry is made again
        // when anything reads it.
        kFillVerticesDropped = 0x800,
    };

    ClosedPath();
    ~ClosedPath() override;

    // False: closed paths do not change size unless their kind says so.
    virtual bool SetSelfBounds(Real width, Real height);

    // The fill to read or change: a shared paint is first replaced by a
    // private copy (which draws the same).
    Paint* GetFill() const;
    // The fill as drawn, possibly a shared paint: only reads and the drawing
    // steps (UpdateRenderData, WriteVertexColors) may be used on it.
    Paint* GetDrawnFill() const { return fFill; }
    Paint* GetStroke() const { return fStroke; }
    void SetFill(Paint* paint);
    void SetStroke(Paint* paint);

    U8 GetInnerStrokeWidth() const { return fInnerStrokeWidth; }
    U8 GetOuterStrokeWidth() const { return fOuterStrokeWidth; }
    // Inner plus outer as a byte.
    U8 GetStrokeWidth() const { return (U8)(fInnerStrokeWidth + fOuterStrokeWidth); }
    void SetInnerStrokeWidth(U8 width);
    void SetOuterStrokeWidth(U8 width);

    bool IsFillVisible() const;
    bool IsStrokeVisible() const;

    // strokeData (the owner's, null when it has none) gets the stroke's.
    void UpdatePaint(RenderData& fillData, RenderData* strokeData);
    void UpdateColor(RenderData& fillData, RenderData* strokeData, U8 alpha);

    U16 GetDirtyFlags() const { return fDirtyFlags; }
    bool IsDirty(U16 flags) const { return (fDirtyFlags & flags) != 0; }
    void Invalidate(U16 flags) { fDirtyFlags |= flags; }
    void ClearDirty(U16 flags) { fDirtyFlags &= (U16)~flags; }

    bool IsProperty(U8 mask) const { return (fProperties & mask) != 0; }
    void SetProperty(U8 mask, bool value);

    void SetObserver(DisplayObject* observer) override;
    void Translate(Real dx, Real dy) override;

protected:
    // The closed-path part of Update: texture-transform changes of the paints
    // become source-texture bits.
    void UpdateClosed();

    Paint* fFill;
    Paint* fStroke;
    U8 fProperties;
    U16 fDirtyFlags;
    U8 fInnerStrokeWidth;
    U8 fOuterStrokeWidth;
};

} // namespace Vex
