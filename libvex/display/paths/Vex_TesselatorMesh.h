// The geometry behind mesh shapes: vertices, optional texture coordinates and
// optional indices given by the game, drawn in one of six primitive modes.
// Texture coordinates missing from the data are derived from the vertices'
// bounds; the stroke follows the outer boundary of the mesh.
#pragma once

#include "Vex_Tesselator.h"

namespace Vex {

class TesselatorMesh : public TesselatorShape {
public:
    TesselatorMesh(Vex_Allocator* allocator, Geometry::Mode mode);

    void GenerateFill(Array<Vertex2>& vertices) override;
    void GenerateFillTexture(Array<Vertex2>& texCoords, const Transform& transform,
        const Vertex2& textureScale) override;
    void GenerateFillIndices(Array<U16>& indices) override;
    void GenerateStroke(Array<Vertex2>& vertices) override;
    void GetSelfBounds(Rect& rect) const override;
    Geometry::Mode GetFillPrimitive() const override { return fMode; }
    U32 GetFillVertexCount() const override { return (U32)fVertices.Length(); }
    // Counted once with a stroke width of 1 and cached until the data changes.
    U32 GetStrokeVertexCount() const override;
    Type GetType() const override { return kTypeMesh; }

    Geometry::Mode GetMode() const { return fMode; }
    Array<Vertex2>& GetVertices() { return fVertices; }
    const Array<Vertex2>& GetVertices() const { return fVertices; }
    Array<Vertex2>& GetUV() { return fUV; }
    const Array<Vertex2>& GetUV() const { return fUV; }
    Array<U16>& GetIndices() { return fIndices; }
    const Array<U16>& GetIndices() const { return fIndices; }
    const Vertex2& GetVertexOffset() const { return fVertexOffset; }
    void SetVertexOffset(const Vertex2& offset) { fVertexOffset = offset; }

    // Bounds, generated texture coordinates and the stroke count are stale.
    void Invalidate();
    // Brings the bounds and (when the data has none of its own) the
    // generated texture coordinates up to date.
    void Update() const;
    // The vertices changed after creation: the bounds and the cached stroke
    // count are recomputed; generated texture coordinates stay attached to
    // their vertices.
    void VerticesChanged();
    // The indices changed: the cached stroke count is recomputed.
    void IndicesChanged() { fStrokeVertexCount = -1; }

    // The boundary of the mesh as polylines (closed loops and open lines).
    void GetOutlines(Array<Vertex2>& points, Array<S32>& lengths, Array<U8>& closed) const;

private:
    void ComputeBounds() const;
    void StrokeOutline(const Array<Vertex2>& outline, bool closed, Array<Vertex2>& out) const;

    Geometry::Mode fMode;
    Array<Vertex2> fVertices;
    mutable Array<Vertex2> fUV;
    Array<U16> fIndices;
    Vertex2 fVertexOffset;
    mutable Rect fBounds;
    mutable bool fIsUpdated;
    mutable int fStrokeVertexCount;
};

} // namespace Vex
