// The polyline of a line object: its points (relative to the line's
// position), stroke paint and stroke width, and the strip the line
// tesselator makes of them.
#pragma once

#include "Vex_DisplayPath.h"

namespace Vex {

class OpenPath : public DisplayPath {
public:
    enum DirtyFlags : U8 {
        kStroke = 0x1,
        kStrokeTexture = 0x2,
        kStrokeSource = 0x4,
        kStrokeSourceTexture = 0x8,
    };

    explicit OpenPath(Vex_Allocator* allocator);
    ~OpenPath() override;

    void Update(RenderData& data, const Matrix& srcToDst) override;
    // Nothing: the strip is copied into the frame's batch.
    void UpdateResources(Renderer& renderer) const override;
    void Translate(Real dx, Real dy) override;
    // The bounds of the points grown by width + 1 on every side.
    void GetSelfBounds(Rect& rect) const override;
    void SetObserver(DisplayObject* observer) override;

    // Index -1 appends; any other index inserts before it.
    void Append(S32 index, const Vertex2& point);
    const Array<Vertex2>& GetPoints() const { return fPoints; }

    Paint* GetStroke() const { return fStroke; }
    void SetStroke(Paint* paint);
    Real GetWidth() const { return fWidth; }
    // A width of 0 or below (or NaN) becomes 0.
    void SetWidth(Real width);
    bool IsStrokeVisible() const;

    void UpdatePaint(RenderData& data);
    void UpdateColor(RenderData& data, U8 alpha);

    bool SetStrokeVertexColor(U32 index, U32 color);
    // 2 x points + 2 while the outline is stale, else the geometry's size.
    U32 GetStrokeVertexCount() const;

    Geometry* GetStrokeGeometry() const { return fStrokeGeometry; }
    const VertexCache& GetStrokeSource() const { return fStrokeSource; }
    U8 GetDirtyFlags() const { return fDirtyFlags; }
    void Invalidate(U8 flags) { fDirtyFlags |= flags; }

private:
    Paint* fStroke;
    Geometry* fStrokeGeometry;
    VertexCache fStrokeSource;
    Array<Vertex2> fPoints;
    Rect fBounds;
    Real fWidth;
    U8 fProperties;
    U8 fDirtyFlags;
};

} // namespace Vex
