// Tesselators turn the parameters of one shape (a radius, a size, corner
// offsets, a contour, a polyline) into vertex lists in the shape's local space:
// the fill outline, the stroke outline, their texture coordinates and, for
// meshes, indices. Fills are triangle strips except the polygon's and the
// mesh's; every stroke is a strip of (inner, outer) vertex pairs. Every
// Generate operation appends to the array it is given.
#pragma once

#include "Vex_Array.h"
#include "Vex_Geometry.h"
#include "Vex_Rect.h"

namespace Vex {

class Transform;

class Tesselator {
public:
    enum Type {
        kTypeShape = 0,
        kTypeLine = 1,
        kTypeCircle = 2,
        kTypePolygon = 3,
        kTypeRect = 4,
        kTypeRoundedRect = 5,
        kTypeMesh = 6,
    };

    // The deepest arc subdivision (radii of 512 and more).
    enum { kMaxSubdivideDepth = 8 };

    Tesselator();
    virtual ~Tesselator();

    Tesselator(const Tesselator&) = delete;
    Tesselator& operator=(const Tesselator&) = delete;

    virtual void GenerateStroke(Array<Vertex2>& vertices) = 0;
    // (0.5, 1) for the inner and (0.5, 0) for the outer vertex of every pair.
    virtual void GenerateStrokeTexture(Array<Vertex2>& texCoords, int numVertices);
    virtual void GetSelfBounds(Rect& rect) const = 0;
    virtual Geometry::Mode GetStrokePrimitive() const { return Geometry::kTriangleStrip; }
    virtual U32 GetStrokeVertexCount() const = 0;
    virtual Type GetType() const = 0;

    // A width above 0 (or of magnitude below 2^-23) is stored; a negative
    // one is ignored. SetWidth gives half to each side.
    void SetInnerWidth(Real width);
    void SetOuterWidth(Real width);
    void SetWidth(Real width);
    Real GetInnerWidth() const { return fInnerWidth; }
    Real GetOuterWidth() const { return fOuterWidth; }

    // The subdivision depth of a radius: 1 to 8 (r = 10 gives 2, r = 16 gives 3).
    static int SubdivisionDepth(Real radius);
    // True when a paint transform leaves texture coordinates alone.
    static bool IsIdentityTransform(const Transform& transform);

protected:
    // Fill strip of the unit arc (q, r) at level k of depth levels: outline
    // points alternating with the centre.
    static void AppendArcFill(Array<Vertex2>& out, const Vertex2& q, const Vertex2& r, int k, int depth);
    // Outline points of the unit arc from q up to (excluding) r.
    static void AppendArcOutline(Array<Vertex2>& out, const Vertex2& q, const Vertex2& r, int k, int depth);
    // The unit outline of a circle (or, with corners, of a rounded
    // rectangle: P1, P2, P3 repeated and P4 twice at the end) at depth.
    void AppendUnitOutline(Array<Vertex2>& out, int depth, bool corners);
    // Each outline point twice: scaled by inner, then by outer.
    static void AppendStrokePairs(Array<Vertex2>& out, const Array<Vertex2>& outline, Real inner, Real outer);

    Real fInnerWidth;
    Real fOuterWidth;
};

// The base of fill-generating tesselators.
class TesselatorShape : public Tesselator {
public:
    TesselatorShape();

    virtual void GenerateFill(Array<Vertex2>& vertices) = 0;
    // textureScale: the normalisation factors of the fill paint's bitmap; a
    // factor of 0 leaves that axis unscaled.
    virtual void GenerateFillTexture(Array<Vertex2>& texCoords, const Transform& transform,
        const Vertex2& textureScale) = 0;
    // Only meshes generate indices.
    virtual void GenerateFillIndices(Array<U16>& indices);
    virtual Geometry::Mode GetFillPrimitive() const { return Geometry::kTriangleStrip; }
    virtual U32 GetFillVertexCount() const = 0;
    // Only rectangles and rounded rectangles accept a new size.
    virtual bool SetSelfBounds(Real width, Real height);

protected:
    static bool HasTextureScale(const Vertex2& scale) { return scale.x != 0.0f || scale.y != 0.0f; }
    // Scales points by the normalisation factors (a zero factor counts as 1).
    static void ApplyTextureScale(Vertex2* points, S32 count, const Vertex2& scale);
};

class TesselatorCircle : public TesselatorShape {
public:
    explicit TesselatorCircle(Real radius);

    void GenerateFill(Array<Vertex2>& vertices) override;
    void GenerateFillTexture(Array<Vertex2>& texCoords, const Transform& transform,
        const Vertex2& textureScale) override;
    void GenerateStroke(Array<Vertex2>& vertices) override;
    void GetSelfBounds(Rect& rect) const override;
    U32 GetFillVertexCount() const override;
    U32 GetStrokeVertexCount() const override;
    Type GetType() const override { return kTypeCircle; }

    Real GetRadius() const { return fRadius; }
    void SetRadius(Real radius) { fRadius = radius; }

private:
    // The fill on the unit circle at the depth of the radius.
    void AppendUnitFill(Array<Vertex2>& out);

    Real fRadius;
};

class TesselatorRoundedRect : public TesselatorShape {
public:
    TesselatorRoundedRect(Real width, Real height, Real radius);

    void GenerateFill(Array<Vertex2>& vertices) override;
    void GenerateFillTexture(Array<Vertex2>& texCoords, const Transform& transform,
        const Vertex2& textureScale) override;
    void GenerateStroke(Array<Vertex2>& vertices) override;
    void GetSelfBounds(Rect& rect) const override;
    U32 GetFillVertexCount() const override;
    U32 GetStrokeVertexCount() const override;
    Type GetType() const override { return kTypeRoundedRect; }
    bool SetSelfBounds(Real width, Real height) override;

    Real GetWidth() const { return 2.0f * fHalfW; }
    Real GetHeight() const { return 2.0f * fHalfH; }
    Real GetHalfWidth() const { return fHalfW; }
    Real GetHalfHeight() const { return fHalfH; }
    Real GetRadius() const { return fRadius; }
    void SetRadius(Real radius) { fRadius = radius; }
    void SetHalfWidth(Real value) { fHalfW = value; }
    void SetHalfHeight(Real value) { fHalfH = value; }

private:
    // min(max(r, 0), min(halfW, halfH)).
    Real ClampedRadius() const;

    Real fHalfW;
    Real fHalfH;
    Real fRadius;
};

class TesselatorRect : public TesselatorShape {
public:
    // Offsets x1, y1 ... x4, y4 of the corners 1 top left, 2 bottom left,
    // 3 bottom right, 4 top right (y grows downwards).
    enum { kNumOffsets = 8 };

    TesselatorRect(Real width, Real height);
    ~TesselatorRect() override;

    TesselatorRect(const TesselatorRect&) = delete;
    TesselatorRect& operator=(const TesselatorRect&) = delete;

    void GenerateFill(Array<Vertex2>& vertices) override;
    void GenerateFillTexture(Array<Vertex2>& texCoords, const Transform& transform,
        const Vertex2& textureScale) override;
    void GenerateStroke(Array<Vertex2>& vertices) override;
    void GetSelfBounds(Rect& rect) const override;
    U32 GetFillVertexCount() const override { return 4; }
    U32 GetStrokeVertexCount() const override { return 10; }
    Type GetType() const override { return kTypeRect; }
    bool SetSelfBounds(Real width, Real height) override;
    // The rectangle without its corner offsets.
    virtual void GetSelfBoundsForAnchor(Rect& rect) const;

    Real GetWidth() const { return 2.0f * fHalfW; }
    Real GetHeight() const { return 2.0f * fHalfH; }
    Real GetHalfWidth() const { return fHalfW; }
    Real GetHalfHeight() const { return fHalfH; }
    void SetHalfWidth(Real value) { fHalfW = value; }
    void SetHalfHeight(Real value) { fHalfH = value; }

    // Stores an offset (index 0..7) and records whether it is non-zero.
    void SetOffset(int index, Real value);
    Real GetOffset(int index) const {
        return (fCorners && index >= 0 && index < kNumOffsets) ? fCorners->offsets[index] : 0.0f;
    }
    bool IsOffset() const { return fCorners && fCorners->mask != 0; }
    // The fill strip's four corners (TL, BL, TR, BR), offsets applied.
    void GetFillQuad(Vertex2 out[4]) const;
    // Projective factors of the strip vertices (1 without offsets).
    const Real* GetQ() const;

private:
    // The corner offsets and the projective factors they give, made when an
    // offset is first set (most rectangles never have one).
    struct Corners {
        Real offsets[kNumOffsets] = {};
        Real q[4] = {1, 1, 1, 1};
        // Bit i: offset i is not zero.
        U8 mask = 0;
    };

    // The moved corners TL, BL, BR, TR.
    void GetCorners(Vertex2 corners[4]) const;
    void ComputeQ();
    void ResetQ();

    Real fHalfW;
    Real fHalfH;
    Corners* fCorners;
};

} // namespace Vex
