// The closed paths whose geometry comes from a tesselator (circles, rounded
// rectangles, polygons, meshes) and the rectangle path with its per-corner
// offsets and projective texture coordinates.
#pragma once

#include "Vex_DisplayPath.h"
#include "Vex_Geometry.h"

namespace Vex {

class TesselatorShape;
class TesselatorRect;

class ShapePath : public ClosedPath {
public:
    static ShapePath* NewCircle(Vex_Allocator* allocator, Real radius);
    static ShapePath* NewRoundedRect(Vex_Allocator* allocator, Real width, Real height, Real radius);
    // The caller fills the polygon tesselator's contour and invalidates it.
    static ShapePath* NewPolygon(Vex_Allocator* allocator);
    static ShapePath* NewMesh(Vex_Allocator* allocator, Geometry::Mode mode);

    // Takes the tesselator.
    ShapePath(Vex_Allocator* allocator, TesselatorShape* tesselator);
    ~ShapePath() override;

    void Update(RenderData& data, const Matrix& srcToDst) override;
    void UpdateResources(Renderer& renderer) const override;
    void Translate(Real dx, Real dy) override;
    // The tesselator's bounds, grown by the outer stroke width when stroked.
    void GetSelfBounds(Rect& rect) const override;
    // Forwards to the tesselator; on acceptance the outlines are regenerated.
    bool SetSelfBounds(Real width, Real height) override;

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
    // Frees the fill geometry of a plain rectangle (one fill with no effect,
    // per-vertex colours or stroke, corners not offset, nothing left to
    // update); true when it is dropped.
    bool DropFillVertices();
    bool AreFillVerticesDropped() const { return IsDirty(kFillVerticesDropped); }
    // The four vertices a dropped fill geometry would hold, for the given
    // placement and cumulative alpha.
    void WriteFillQuad(Geometry::Vertex* out, const Matrix& srcToDst, U8 alpha) const;
    // What a draw of the fill names as its geometry: the fill geometry, or
    // while it is dropped one shared four-vertex strip holding no vertices.
    Geometry* GetFillDrawGeometry() const { return fFillGeometry ? fFillGeometry : &DroppedQuadGeometry(); }
    // The stroke's geometry and source are made on first use: most shapes
    // never have a stroke.
    Geometry* GetStrokeGeometry() const { return StrokeParts().geometry; }
    const VertexCache& GetFillSource() const { return fFillSource; }
    const VertexCache& GetStrokeSource() const { return StrokeParts().source; }

protected:
    // Writes a cache into a geometry (the rectangle path writes projective
    // texture coordinates); returns true when the geometry was reallocated.
    virtual bool WriteGeometry(Geometry& destination, const VertexCache& source, const Matrix& srcToDst, U32 mask,
                               const Array<U16>* indices);

private:
    // Regenerates the fill texture coordinates into the fill cache.
    void GenerateFillTexture();
    void ComputeFillTexture(Array<Vertex2>& out) const;

    struct Stroke {
        Stroke(Vex_Allocator* allocator, Geometry* strokeGeometry) : geometry(strokeGeometry), source(allocator) {}

        Geometry* geometry;
        VertexCache source;
    };
    Stroke& StrokeParts() const;

    static Geometry& DroppedQuadGeometry();

    // Made when first updated or read; none while dropped.
    mutable Geometry* fFillGeometry;
    // Only for indexed fills.
    Array<U16>* fIndices;
    VertexCache fFillSource;
    mutable Stroke* fStrokeParts;
    TesselatorShape* fTesselator;
};

class RectPath : public ShapePath {
public:
    static RectPath* New(Vex_Allocator* allocator, Real width, Real height);

    RectPath(Vex_Allocator* allocator, TesselatorRect* tesselator);

    void Update(RenderData& data, const Matrix& srcToDst) override;

    TesselatorRect* GetRectTesselator() const;

protected:
    bool WriteGeometry(Geometry& destination, const VertexCache& source, const Matrix& srcToDst, U32 mask,
                       const Array<U16>* indices) override;
};

} // namespace Vex
