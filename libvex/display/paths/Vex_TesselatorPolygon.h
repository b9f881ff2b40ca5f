// Fills a simple polygon by ear clipping and strokes it as a closed line. The
// triangulation runs on demand and is kept until Invalidate.
#pragma once

#include "Vex_Tesselator.h"

namespace Vex {

class TesselatorPolygon : public TesselatorShape {
public:
    explicit TesselatorPolygon(Vex_Allocator* allocator);

    void GenerateFill(Array<Vertex2>& vertices) override;
    void GenerateFillTexture(Array<Vertex2>& texCoords, const Transform& transform,
        const Vertex2& textureScale) override;
    void GenerateStroke(Array<Vertex2>& vertices) override;
    // The bounds of the triangulation (triangulating first when needed).
    void GetSelfBounds(Rect& rect) const override;
    Geometry::Mode GetFillPrimitive() const override { return Geometry::kTriangles; }
    // 3 x triangles, counted once on a copy and cached.
    U32 GetFillVertexCount() const override;
    // The estimate 2 x points + 2.
    U32 GetStrokeVertexCount() const override;
    Type GetType() const override { return kTypePolygon; }

    Array<Vertex2>& GetContour() { return fContour; }
    const Array<Vertex2>& GetContour() const { return fContour; }
    // The next request triangulates again.
    void Invalidate();
    // Triangulates when needed; false for a bad polygon (no fill).
    bool Update() const;
    bool IsBadPolygon() const { return fIsBadPolygon != 0; }
    const Array<Vertex2>& GetFillVertices() const { return fFillVertices; }

    // Ear clipping of contour into triangles (three vertices each), growing
    // bounds by each emitted vertex; false for fewer than 3 points or a
    // contour without ears (collinear or self-intersecting).
    static bool Triangulate(const Array<Vertex2>& contour, Array<Vertex2>& triangles, Rect& bounds);

private:
    Array<Vertex2> fContour;
    mutable Array<Vertex2> fFillVertices;
    mutable Rect fSelfBounds;
    mutable Vertex2 fCenter;
    mutable U8 fIsValid;
    mutable U8 fIsBadPolygon;
    mutable int fFillCount;
};

} // namespace Vex
