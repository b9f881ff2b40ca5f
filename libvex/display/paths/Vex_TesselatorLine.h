// Strokes a polyline, open (line objects) or closed (polygon strokes, offset
// rectangles, mesh outlines), joining segments with miter joins and two
// fallbacks for sharp turns. Made on the stack over the caller's points.
#pragma once

#include "Vex_Tesselator.h"

namespace Vex {

class TesselatorLine : public Tesselator {
public:
    enum Mode {
        kOpen = 0,
        kLoop = 1,
    };

    TesselatorLine(const Array<Vertex2>& points, Mode mode);

    void GenerateStroke(Array<Vertex2>& vertices) override;
    // Leaves rect unchanged: the path keeps the bounds of its points.
    void GetSelfBounds(Rect& rect) const override;
    // The estimate 2 x points + 2.
    U32 GetStrokeVertexCount() const override;
    Type GetType() const override { return kTypeLine; }

    Mode GetMode() const { return fMode; }

private:
    // The state of the walk: direction and normal of the last segment.
    struct Walk {
        Real dx, dy;
    };

    // p + n x inner, then p - n x outer.
    void AppendPair(Array<Vertex2>& out, const Vertex2& p, Real nx, Real ny) const;
    // Joins at p toward next; returns the number of vertices emitted.
    int AppendJoin(Array<Vertex2>& out, const Vertex2& p, const Vertex2& next, Walk& walk) const;
    void GenerateOpen(const Array<Vertex2>& points, Array<Vertex2>& out) const;
    void GenerateLoop(const Array<Vertex2>& points, Array<Vertex2>& out) const;

    const Array<Vertex2>& fPoints;
    Mode fMode;
};

} // namespace Vex
