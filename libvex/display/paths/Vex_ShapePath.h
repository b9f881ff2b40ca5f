// The closed paths whose geometry comes from a tesselator (circles, rounded
// rectangles, polygons, meshes) and the rectangle path with its per-corner
// offsets and projective texture coordinates.
#pragma once

#include "Vex_DisplayPath.h"
#include "Vex_Geometry.h"
#include "Vex_Tesselator.h"

namespace Vex {

class ShapePath : public ClosedPath {
public:
    static ShapePath* NewCircle(Vex_Allocator* allocator, Real radius);
    static ShapePath* NewRoundedRect(Vex_Allocator* allocator, Real width, Real height, Real radius);
    // The caller fills the polygon tesselator's contour and invalidates it.
    static ShapePath* NewPolygon(Vex_Allocator* allocator);
    static ShapePath* NewMesh(Vex_Allocator* allocator, Geometry::Mode mode);

    // Takes the tesselator. The parts made on demand take no allocator handle
    // (the handle is never consulted for memory).
    explicit ShapePath(TesselatorShape* tesselator);
    ~ShapePath() override;

    void Update(RenderData& data, const Matrix& srcToDst) override;
    void UpdateResources(Renderer& renderer) const override;
    void Translate(Real dx, Real dy) override;
    // The tesselator's bounds, grown by the outer stroke width when stroked.
    void GetSelfBounds(Rect& rect) const override;
    // Forwards to the tesselator; on acceptance the outlines are regenerated.
    bool SetSelfBounds(Real width, Real height) override;
    // The adapter of the tesselator's kind.
    const MLuaUserdataAdapter* GetAdapter() const override;

    void UpdateFill(RenderData& data, const Matrix& srcToDst);
    void UpdateStroke(const Matrix& srcToDst);

    // The fill texture coordinates the current fill paint would give.
    void CalculateUV(Array<Vertex2>& out) const;
    // The bounds of points (empty when there are none).
    static void ComputeVertexBounds(const Array<Vertex2>& points, Rect& bounds);

    // Sets one vertex colour (per-vertex colours are attached on first use);
    // true when the colour changed.
    bool SetFillVertexColor(U32 index, U32 color);
    bool SetStrokeVertexColor(U32 index, U32 color);
    U32 GetFillVertexCount() const;
    U32 GetStrokeVertexCount() const;

    TesselatorShape* GetTesselator() const { return fTesselator; }
    // The fill geometry, its positions written when they are owed.
    Geometry* GetFillGeometry() const;
    // After a move alone: leaves the fill's positions owed when the fill is a
    // plain four-vertex strip with nothing else to update (no stroke, no new
    // outline, texture or indices); true when it did.
    bool DeferFillPositions();
    bool IsFillPositionsOwed() const { return IsDirty(kFillPositionsOwed); }
    // Frees the fill geometry and the fill's CPU copy of a plain rectangle
    // (see Vex::RectPath); true when they are dropped. Other shapes keep them.
    virtual bool DropFillVertices();
    bool AreFillVerticesDropped() const { return IsDirty(kFillVerticesDropped); }
    // What a draw of the fill names as its geometry: the fill geometry, or
    // while it is dropped one shared four-vertex strip holding no vertices.
    Geometry* GetFillDrawGeometry() const { return fFillGeometry ? fFillGeometry : &DroppedQuadGeometry(); }
    // The stroke's geometry and source are made on first use: most shapes
    // never have a stroke.
    Geometry* GetStrokeGeometry() const { return StrokeParts().geometry; }
    // The fill's CPU copy, made again when it was dropped.
    const VertexCache& GetFillSource() const;
    const VertexCache& GetStrokeSource() const { return StrokeParts().source; }

protected:
    // Writes a cache into a geometry (the rectangle path writes projective
    // texture coordinates); returns true when the geometry was reallocated.
    virtual bool WriteGeometry(Geometry& destination, const VertexCache& source, const Matrix& srcToDst, U32 mask,
                               const Array<U16>* indices);
    // Makes the fill geometry and the fill's CPU copy of a dropped fill again
    // (only paths that drop them implement it).
    virtual void RestoreDroppedFill() const;
    // A geometry of the fill's primitive holding no vertices.
    Geometry* NewFillGeometry() const;
    // The fill's CPU copy as it is (made when there is none).
    VertexCache& FillCache() const;
    // Whether the last fill bitmap had normalisation factors.
    bool HasFillTextureScale() const;
    // Frees the fill geometry and the fill's CPU copy and marks the fill dropped.
    void ReleaseFill();
    // For a path that holds its tesselator as a member: it sets the pointer
    // once the member is constructed and clears it in its destructor (what
    // the pointer names when the path is destroyed is deleted).
    void SetTesselator(TesselatorShape* tesselator) { fTesselator = tesselator; }

    static Geometry& DroppedQuadGeometry();

    // Made when first updated or read; none while dropped.
    mutable Geometry* fFillGeometry;

private:
    // Regenerates the fill texture coordinates into the fill cache.
    void GenerateFillTexture();
    void ComputeFillTexture(Array<Vertex2>& out) const;

    // The fill's CPU copy, and the indices of indexed fills (meshes).
    struct Fill {
        Fill(Vex_Allocator* allocator, bool indexed)
            : source(allocator), indices(indexed ? new Array<U16>(allocator) : nullptr)
        {
        }
        ~Fill() { delete indices; }

        VertexCache source;
        Array<U16>* indices;
        // The normalisation factors of the last fill bitmap: kept while the
        // fill is a paint without a bitmap.
        Vertex2 textureScale = {0.0f, 0.0f};
    };
    // Made on first use; none while the fill is dropped.
    Fill& FillParts() const;

    struct Stroke {
        Stroke(Vex_Allocator* allocator, Geometry* strokeGeometry) : geometry(strokeGeometry), source(allocator) {}

        Geometry* geometry;
        VertexCache source;
    };
    Stroke& StrokeParts() const;

    mutable Fill* fFillParts;
    mutable Stroke* fStrokeParts;
    TesselatorShape* fTesselator;
};

// A rectangle with per-corner offsets and projective texture coordinates. Its
// tesselator is a member. A plain one (one fill with no effect, per-vertex
// colours or stroke, corners not offset, texture coordinates an upright box,
// nothing left to update) drops its fill geometry and the fill's CPU copy
// after its update and keeps only the texture box: its corners come from the
// tesselator.
class RectPath : public ShapePath {
public:
    RectPath(Real width, Real height);
    ~RectPath() override;

    void Update(RenderData& data, const Matrix& srcToDst) override;
    bool DropFillVertices() override;

    // The four vertices the dropped fill geometry would hold, for the given
    // placement and cumulative alpha.
    void WriteFillQuad(Geometry::Vertex* out, const Matrix& srcToDst, U8 alpha) const;

    TesselatorRect* GetRectTesselator() const { return const_cast<TesselatorRect*>(&fRect); }

protected:
    bool WriteGeometry(Geometry& destination, const VertexCache& source, const Matrix& srcToDst, U32 mask,
                       const Array<U16>* indices) override;
    void RestoreDroppedFill() const override;

private:
    TesselatorRect fRect;
    // The texture coordinate of strip vertex i (TL, BL, TR, BR) of a dropped
    // fill: u is fDroppedU[0] for TL and BL, v is fDroppedV[0] for TL and TR.
    Vertex2 DroppedTexture(int i) const;

    // The fill's texture box while the fill is dropped.
    Real fDroppedU[2];
    Real fDroppedV[2];
};

} // namespace Vex
