// Tesselators without a display: vertex counts of circles, rounded rectangles
// and rectangles (formulas and generated lists agree), line joins, polygon
// triangulation and the outline a mesh strokes.
#include "Vex_Tesselator.h"
#include "Vex_TesselatorLine.h"
#include "Vex_TesselatorMesh.h"
#include "Vex_TesselatorPolygon.h"
#include "Vex_Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using Vex::Array;
using Vex::Vertex2;

namespace {

// The copy lets a range-for walk the result of Points. The temporary Array may be gone once the
// loop has evaluated its range, while the returned vector lives until the loop ends.
std::vector<Vertex2> ToVector(const Array<Vertex2>& a)
{
    return std::vector<Vertex2>(a.ReadAccess(), a.ReadAccess() + a.Length());
}

// An empty array counts as finite, so a caller that expects output must check the length as well.
bool Finite(const Array<Vertex2>& a)
{
    for (S32 i = 0; i < a.Length(); ++i) {
        if (!std::isfinite(a[i].x) || !std::isfinite(a[i].y)) {
            return false;
        }
    }
    return true;
}

// Twice the signed area of the triangles of a triangle list.
double TriangleArea(const Array<Vertex2>& t)
{
    double area = 0;
    // The bound i + 2 skips an incomplete last triangle instead of reading past the end.
    for (S32 i = 0; i + 2 < t.Length(); i += 3) {
        // The cross product of two edges is twice the triangle's signed area, and its sign follows
        // the winding. Triangles wound in opposite directions would therefore cancel in the sum.
        area += (t[i + 1].x - t[i].x) * (t[i + 2].y - t[i].y) - (t[i + 1].y - t[i].y) * (t[i + 2].x - t[i].x);
    }
    // Halving the sum gives the signed area itself: the 20 by 20 square below is two triangles of
    // 200 and returns 400.
    return area / 2;
}

// Builds an array from a flat list x0, y0, x1, y1 and so on. The list must hold an even number of
// values: the iterator moves by two and would step over end() with an odd count.
Array<Vertex2> Points(std::initializer_list<float> xy)
{
    Array<Vertex2> a(nullptr);
    for (auto it = xy.begin(); it != xy.end(); it += 2) {
        a.Append(Vertex2{*it, *(it + 1)});
    }
    return a;
}

} // namespace

TEST(ShapesTesselators, SubdivisionDepthOfRadii)
{
    // The expected depths stay between 1 and 8. Zero, negative and NaN radii give the lowest and
    // huge or infinite ones the highest. The depth does not simply grow with the radius: 7 gives 2
    // but 7.5 gives 1.
    const struct {
        float radius;
        int depth;
    } cases[] = {{0, 1}, {-5, 1}, {1, 1}, {7, 2}, {7.5f, 1}, {10, 2}, {16, 3}, {50, 4}, {100, 5},
                 {511, 7}, {512, 8}, {1e6f, 8}, {NAN, 1}, {INFINITY, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.depth, Vex::Tesselator::SubdivisionDepth(c.radius)) << c.radius;
    }
}

TEST(ShapesTesselators, CircleCountsMatchWhatIsGenerated)
{
    // With depth d the fill has 16 * (2^d - 1) + 2 vertices and the stroke 8 * 2^d + 2. Radius 10
    // has d = 2, so 16 * 3 + 2 = 50 and 8 * 4 + 2 = 34. Radius 2000 reaches the top depth 8, so 16
    // * 255 + 2 = 4082 and 8 * 256 + 2 = 2050.
    const struct {
        float radius;
        float inner, outer;
        U32 fill, stroke;
    } cases[] = {
        {10, 0, 0, 50, 34},   // d = 2
        {7.5f, 0, 0, 18, 18}, // d = 1
        {10, 6, 6, 50, 66},   // strokeWidth 12: the stroke's radius 16 gives d = 3
        {100, 1, 0, 16 * 31 + 2, 8 * 32 + 2},
        {2000, 0, 0, 4082, 2050},
    };
    for (const auto& c : cases) {
        Vex::TesselatorCircle circle(c.radius);
        circle.SetInnerWidth(c.inner);
        circle.SetOuterWidth(c.outer);
        // Both counts are asked for before anything is generated, so they cannot depend on an
        // earlier generate call. The lists made below must then have exactly these lengths.
        EXPECT_EQ(c.fill, circle.GetFillVertexCount()) << c.radius;
        EXPECT_EQ(c.stroke, circle.GetStrokeVertexCount()) << c.radius;
        Array<Vertex2> fill(nullptr), stroke(nullptr), uv(nullptr);
        circle.GenerateFill(fill);
        circle.GenerateStroke(stroke);
        circle.GenerateFillTexture(uv, Vex::Transform(), Vex::Vertex2{0, 0});
        EXPECT_EQ(c.fill, (U32)fill.Length()) << c.radius;
        EXPECT_EQ(c.stroke, (U32)stroke.Length()) << c.radius;
        // Texture coordinates are matched to fill vertices by index, so the two lists must be
        // equally long.
        EXPECT_EQ(fill.Length(), uv.Length());
        // Outline points lie on the circle; pairs are inner then outer.
        EXPECT_NEAR(c.radius, std::hypot(fill[0].x, fill[0].y), c.radius * 1e-5);
        // For radius 10 with widths 6 and 6 the first pair lies at distances 4 and 16 from the
        // centre. The odd index holds the outer point.
        EXPECT_NEAR(c.radius + c.outer, std::hypot(stroke[1].x, stroke[1].y), 1e-3);
        EXPECT_NEAR(c.radius - c.inner, std::hypot(stroke[0].x, stroke[0].y), 1e-3);
        EXPECT_NEAR(1.0f, uv[0].x, 1e-6);
        EXPECT_NEAR(0.5f, uv[1].x, 1e-6);
    }
}

TEST(ShapesTesselators, RoundedRectangleAndRectangleCounts)
{
    // A rounded fill has 16 * (2^d - 1) + 14 vertices and a stroke 8 * (2^d + 1) + 2. The two
    // depths can differ: in the second case the fill uses radius 20 and d = 3, while the stroke's
    // 8 * 17 + 2 is that of d = 4, the depth of radius 50. Radius 0 leaves a plain fill of 4
    // vertices, but its stroke still has the count of d = 1.
    const struct {
        float w, h, r, outer;
        U32 fill, stroke;
    } cases[] = {
        {100, 40, 10, 0, 16 * 3 + 14, 8 * 5 + 2},
        {100, 40, 50, 0, 16 * 7 + 14, 8 * 17 + 2},   // the fill's radius clamped to 20: d = 3
        {100, 40, 0, 0, 4, 8 * 3 + 2},
        {100, 40, 10, 6, 16 * 3 + 14, 8 * 9 + 2},     // the stroke's radius 16: d = 3
    };
    for (const auto& c : cases) {
        Vex::TesselatorRoundedRect rounded(c.w, c.h, c.r);
        rounded.SetOuterWidth(c.outer);
        EXPECT_EQ(c.fill, rounded.GetFillVertexCount()) << c.r;
        EXPECT_EQ(c.stroke, rounded.GetStrokeVertexCount()) << c.r;
        Array<Vertex2> fill(nullptr), stroke(nullptr);
        rounded.GenerateFill(fill);
        rounded.GenerateStroke(stroke);
        EXPECT_EQ(c.fill, (U32)fill.Length()) << c.r;
        EXPECT_EQ(c.stroke, (U32)stroke.Length()) << c.r;
        // The shape is centred on the origin, so no fill point may lie beyond half the width or
        // height. This holds for radius 50 in a height of 40 too, where an unclamped corner would
        // not fit.
        for (S32 i = 0; i < fill.Length(); ++i) {
            EXPECT_LE(std::fabs(fill[i].x), c.w / 2 + 1e-3) << i;
            EXPECT_LE(std::fabs(fill[i].y), c.h / 2 + 1e-3) << i;
        }
    }

    Vex::TesselatorRect rect(40, 20);
    rect.SetWidth(4);
    Array<Vertex2> fill(nullptr), stroke(nullptr);
    rect.GenerateFill(fill);
    rect.GenerateStroke(stroke);
    EXPECT_EQ(4, fill.Length());
    // Two vertices for each of the four corners and one more pair to close the outline: 4 * 2 + 2.
    EXPECT_EQ(10, stroke.Length());
    EXPECT_FALSE(rect.IsOffset());
    // An offset below 2^-23 does not make the rectangle offset.
    rect.SetOffset(0, 1e-8f);
    EXPECT_FALSE(rect.IsOffset());
    rect.SetOffset(0, 10);
    EXPECT_TRUE(rect.IsOffset());
    Vex::Rect bounds;
    rect.GetSelfBounds(bounds);
    // This offset leaves the bounds as they were, although the rectangle now counts as offset.
    EXPECT_EQ(Vex::Rect(-20, -10, 20, 10), bounds);
    rect.SetOffset(1, -15);
    rect.GetSelfBounds(bounds);
    // The second offset moves the smallest y from -10 to -10 - 15 = -25. The other three sides
    // stay.
    EXPECT_EQ(Vex::Rect(-20, -25, 20, 10), bounds);
    rect.GetSelfBoundsForAnchor(bounds);
    // The anchor bounds leave the offsets out and remain those of the plain 40 by 20 rectangle.
    EXPECT_EQ(Vex::Rect(-20, -10, 20, 10), bounds);
    // Offset rectangles are stroked as closed lines; texture coordinates get q.
    stroke.Empty();
    rect.GenerateStroke(stroke);
    EXPECT_GT(stroke.Length(), 0);
    EXPECT_TRUE(Finite(stroke));
    Array<Vertex2> uv(nullptr);
    rect.GenerateFillTexture(uv, Vex::Transform(), Vex::Vertex2{0, 0});
    // Read after GenerateFillTexture, since q is produced along with the texture coordinates.
    EXPECT_NE(1.0f, rect.GetQ()[0]);
    // A negative extent keeps the current one: the width stays 40 while the height goes from 20 to
    // 30.
    EXPECT_TRUE(rect.SetSelfBounds(-1, 30));
    EXPECT_EQ(40, rect.GetWidth());
    EXPECT_EQ(30, rect.GetHeight());
}

TEST(ShapesTesselators, LineJoinsMiterOrFallBackToPairs)
{
    // A right angle, width 10 (5 and 5): a miter join of two vertices when the
    // next segment is at least 5 sqrt 2 long, two pairs otherwise.
    const struct {
        // The limit 5 sqrt 2 is about 7.07, so 7.1 and 7.0 test both sides of it.
        float next;
        // Start pair, join, end pair: the join takes 2 vertices when mitered and 4 otherwise.
        S32 vertices;
    } cases[] = {{20, 2 + 2 + 2}, {7.1f, 2 + 2 + 2}, {7.0f, 2 + 4 + 2}, {3, 2 + 4 + 2}};
    for (const auto& c : cases) {
        Array<Vertex2> points = Points({0, 0, 50, 0, 50, c.next});
        Vex::TesselatorLine line(points, Vex::TesselatorLine::kOpen);
        line.SetWidth(10);
        Array<Vertex2> out(nullptr);
        line.GenerateStroke(out);
        EXPECT_EQ(c.vertices, out.Length()) << c.next;
        // The inner side is the side of the normal (dy, -dx): above the first segment.
        EXPECT_FLOAT_EQ(-5, out[0].y);
        EXPECT_FLOAT_EQ(5, out[1].y);
        // The miter points are where the offset edges meet. The first segment's edges are y = -5
        // and y = 5, the second's x = 55 and x = 45, which gives (55, -5) and (45, 5) around the
        // corner (50, 0).
        if (c.vertices == 6) {
            EXPECT_NEAR(55, out[2].x, 1e-4);
            EXPECT_NEAR(-5, out[2].y, 1e-4);
            EXPECT_NEAR(45, out[3].x, 1e-4);
            EXPECT_NEAR(5, out[3].y, 1e-4);
        }
    }

    // Straight on: no join; a sharp turn (160 degrees) gives four vertices.
    Array<Vertex2> straight = Points({0, 0, 10, 0, 20, 0});
    Vex::TesselatorLine a(straight, Vex::TesselatorLine::kOpen);
    a.SetWidth(2);
    Array<Vertex2> out(nullptr);
    a.GenerateStroke(out);
    // Only the start and end pairs remain; the middle point adds nothing because the direction
    // does not change there.
    EXPECT_EQ(4, out.Length());
    const float angle = 160.0f * (float)M_PI / 180.0f;
    Array<Vertex2> sharp = Points({0, 0, 100, 0, 100 + 100 * std::cos(angle), 100 * std::sin(angle)});
    Vex::TesselatorLine b(sharp, Vex::TesselatorLine::kOpen);
    b.SetWidth(2);
    out.Empty();
    b.GenerateStroke(out);
    // Start pair, four vertices at the turn and end pair: 2 + 4 + 2. Segments of length 100 are
    // far longer than the half width 1, so the angle causes the fallback, not the length.
    EXPECT_EQ(8, out.Length());

    // Repeated points, a single point and a closed loop stay finite.
    Array<Vertex2> repeated = Points({5, 5, 5, 5, 5, 5});
    Vex::TesselatorLine c(repeated, Vex::TesselatorLine::kOpen);
    c.SetWidth(2);
    out.Empty();
    c.GenerateStroke(out);
    // Every segment has zero length and so no direction to offset along; nothing is emitted.
    EXPECT_EQ(0, out.Length());
    Array<Vertex2> withRepeat = Points({0, 0, 10, 0, 10, 0, 10, 10});
    Vex::TesselatorLine d(withRepeat, Vex::TesselatorLine::kOpen);
    d.SetWidth(2);
    out.Empty();
    d.GenerateStroke(out);
    // The repeated point is passed over and the line strokes like a plain right angle: 2 + 2 + 2.
    // Its segments of 10 are well above the miter limit of about 1.41 for half width 1.
    EXPECT_EQ(6, out.Length());
    EXPECT_TRUE(Finite(out));
    Array<Vertex2> square = Points({0, 0, 0, 10, 10, 10, 10, 0});
    Vex::TesselatorLine loop(square, Vex::TesselatorLine::kLoop);
    loop.SetWidth(2);
    out.Empty();
    loop.GenerateStroke(out);
    // The first corner's pair, three more corner pairs, then the first pair again, so that the
    // strip closes without a gap. The next two checks compare vertex 8 with vertex 0.
    EXPECT_EQ(2 + 3 * 2 + 2, out.Length());
    EXPECT_FLOAT_EQ(out[0].x, out[out.Length() - 2].x);
    EXPECT_FLOAT_EQ(out[0].y, out[out.Length() - 2].y);
}

TEST(ShapesTesselators, PolygonsTriangulateByEarClipping)
{
    // Clockwise and counter-clockwise squares give the same triangles with
    // the same winding.
    Vex::TesselatorPolygon ccw(nullptr), cw(nullptr);
    for (const Vertex2& p : ToVector(Points({-10, -10, 10, -10, 10, 10, -10, 10}))) {
        ccw.GetContour().Append(p);
    }
    for (const Vertex2& p : ToVector(Points({-10, 10, 10, 10, 10, -10, -10, -10}))) {
        cw.GetContour().Append(p);
    }
    Array<Vertex2> a(nullptr), b(nullptr);
    ccw.GenerateFill(a);
    cw.GenerateFill(b);
    ASSERT_EQ(6, a.Length());
    ASSERT_EQ(6u, cw.GetFillVertexCount());
    ASSERT_EQ(6, b.Length());
    // No fabs here: the sign is part of the check, since both point orders must come out with the
    // same winding.
    EXPECT_DOUBLE_EQ(400, TriangleArea(a));
    EXPECT_DOUBLE_EQ(400, TriangleArea(b));

    // A concave L-shape: n - 2 triangles covering exactly its area.
    Vex::TesselatorPolygon l(nullptr);
    for (const Vertex2& p : ToVector(Points({0, 0, 30, 0, 30, 10, 10, 10, 10, 30, 0, 30}))) {
        l.GetContour().Append(p);
    }
    // Asked for before GenerateFill, so the count has to triangulate on demand: 6 points give 4
    // triangles, or 12 vertices.
    EXPECT_EQ(12u, l.GetFillVertexCount());
    Array<Vertex2> t(nullptr);
    l.GenerateFill(t);
    EXPECT_EQ(12, t.Length());
    // The L is a 30 by 10 bar plus a 10 by 20 one, 300 + 200. A triangle across the notch would
    // make the sum larger.
    EXPECT_DOUBLE_EQ(500, std::fabs(TriangleArea(t)));
    Vex::Rect bounds;
    l.GetSelfBounds(bounds);
    EXPECT_EQ(Vex::Rect(0, 0, 30, 30), bounds);
    Array<Vertex2> uv(nullptr);
    l.GenerateFillTexture(uv, Vex::Transform(), Vex::Vertex2{0, 0});
    EXPECT_EQ(12, uv.Length());

    // Collinear points and fewer than three: a bad polygon, no fill.
    Vex::TesselatorPolygon line(nullptr);
    for (const Vertex2& p : ToVector(Points({0, 0, 5, 5, 10, 10}))) {
        line.GetContour().Append(p);
    }
    Array<Vertex2> none(nullptr);
    line.GenerateFill(none);
    EXPECT_EQ(0, none.Length());
    EXPECT_TRUE(line.IsBadPolygon());
    EXPECT_EQ(0u, line.GetFillVertexCount());
    // Its bounds are still those of its points, which its stroke covers.
    line.GetSelfBounds(bounds);
    EXPECT_EQ(Vex::Rect(0, 0, 10, 10), bounds);
    // Invalidated after a good point is added, it triangulates again.
    line.GetContour()[1] = Vertex2{10, 0};
    // The contours above were filled before their first use and needed no such call. This one has
    // already been triangulated and found bad, so that result must be discarded.
    line.Invalidate();
    line.GenerateFill(none);
    EXPECT_EQ(3, none.Length());
    // A closed stroke with a pair for each of the three points and a closing pair.
    EXPECT_EQ(2u * 3 + 2, line.GetStrokeVertexCount());
}

TEST(ShapesTesselators, MeshStrokesFollowTheOuterBoundary)
{
    struct Case {
        const char* name;
        Vex::Geometry::Mode mode;
        std::vector<float> xy;
        std::vector<U16> indices;
        std::vector<S32> loops;  // points per outline
    };
    // An edge shared by two triangles is inside the mesh and drops out of the outline. In the
    // first case the corners (10, 0) and (0, 10) are separate vertices at equal positions, so the
    // edge must be matched by position, not by index. Triangles that share no edge give a loop
    // each, and the line mode gives none.
    const Case cases[] = {
        {"quad of two triangles", Vex::Geometry::kTriangles, {0, 0, 10, 0, 0, 10, 10, 0, 10, 10, 0, 10}, {}, {4}},
        {"two separate triangles", Vex::Geometry::kTriangles, {0, 0, 10, 0, 0, 10, 20, 0, 30, 0, 30, 10}, {}, {3, 3}},
        {"indexed quad", Vex::Geometry::kIndexedTriangles, {0, 0, 10, 0, 10, 10, 0, 10}, {0, 1, 2, 0, 2, 3}, {4}},
        {"strip of 4", Vex::Geometry::kTriangleStrip, {0, 0, 0, 10, 10, 0, 10, 10}, {}, {4}},
        {"fan", Vex::Geometry::kTriangleFan, {0, 0, 10, 0, 10, 10, 0, 10, -5, 5}, {}, {5}},
        {"lines", Vex::Geometry::kLines, {0, 0, 10, 0, 10, 10, 0, 10}, {}, {}},
    };
    for (const Case& c : cases) {
        Vex::TesselatorMesh mesh(nullptr, c.mode);
        for (size_t i = 0; i + 1 < c.xy.size(); i += 2) {
            mesh.GetVertices().Append(Vertex2{c.xy[i], c.xy[i + 1]});
        }
        for (U16 index : c.indices) {
            mesh.GetIndices().Append(index);
        }
        Array<Vertex2> points(nullptr);
        Array<S32> lengths(nullptr);
        Array<U8> closed(nullptr);
        mesh.GetOutlines(points, lengths, closed);
        // An assertion that stops the test, because the loop below indexes lengths and closed by
        // the expected number of outlines.
        ASSERT_EQ((S32)c.loops.size(), lengths.Length()) << c.name;
        for (size_t k = 0; k < c.loops.size(); ++k) {
            EXPECT_EQ(c.loops[k], lengths[(S32)k]) << c.name;
            EXPECT_EQ(1, closed[(S32)k]) << c.name;
        }
        // Width 1 split evenly strokes; with inner 0 (stroke width 1 on a shape) nothing.
        mesh.SetWidth(2);
        Array<Vertex2> stroke(nullptr);
        mesh.GenerateStroke(stroke);
        // Vertices must appear exactly when the mesh has an outline, so the line mode strokes
        // nothing.
        EXPECT_EQ(c.loops.empty(), stroke.Length() == 0) << c.name;
        EXPECT_TRUE(Finite(stroke)) << c.name;
        mesh.SetInnerWidth(0);
        stroke.Empty();
        mesh.GenerateStroke(stroke);
        EXPECT_EQ(0, stroke.Length()) << c.name;
    }

    // The strip 0 1 3 2 outline, in that order.
    Vex::TesselatorMesh strip(nullptr, Vex::Geometry::kTriangleStrip);
    for (const Vertex2& p : ToVector(Points({0, 0, 0, 10, 10, 0, 10, 10, 20, 0}))) {
        strip.GetVertices().Append(p);
    }
    Array<Vertex2> points(nullptr);
    Array<S32> lengths(nullptr);
    Array<U8> closed(nullptr);
    strip.GetOutlines(points, lengths, closed);
    ASSERT_EQ(5, points.Length());
    const float order[] = {0, 0, 0, 10, 10, 10, 20, 0, 10, 0};  // 0 1 3 4 2
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(order[2 * i], points[i].x) << i;
        EXPECT_EQ(order[2 * i + 1], points[i].y) << i;
    }
}

TEST(ShapesTesselators, MeshTextureCoordinatesAndRefreshedBounds)
{
    Vex::TesselatorMesh mesh(nullptr, Vex::Geometry::kTriangles);
    for (const Vertex2& p : ToVector(Points({0, 0, 100, 0, 0, 100}))) {
        mesh.GetVertices().Append(p);
    }
    mesh.Invalidate();
    Array<Vertex2> uv(nullptr);
    mesh.GenerateFillTexture(uv, Vex::Transform(), Vex::Vertex2{0, 0});
    ASSERT_EQ(3, uv.Length());
    // The coordinates are positions relative to the bounds: x = 100 in a width of 100 gives u = 1,
    // and y = 100 gives v = 1.
    EXPECT_EQ(0, uv[0].x);
    EXPECT_EQ(1, uv[1].x);
    EXPECT_EQ(1, uv[2].y);
    const U32 count = mesh.GetStrokeVertexCount();
    EXPECT_GT(count, 0u);

    // Moving the vertices refreshes the bounds and the stroke count; the
    // generated texture coordinates stay with their vertices.
    mesh.GetVertices()[1] = Vertex2{300, 0};
    mesh.GetVertices()[2] = Vertex2{0, 0.5f};
    mesh.VerticesChanged();
    Vex::Rect bounds;
    mesh.GetSelfBounds(bounds);
    EXPECT_EQ(Vex::Rect(0, 0, 300, 0.5f), bounds);
    uv.Empty();
    mesh.GenerateFillTexture(uv, Vex::Transform(), Vex::Vertex2{0, 0});
    EXPECT_EQ(1, uv[1].x);
    // The mesh is now a long sliver with a sharp corner at (300, 0) and an edge of only 0.5. Joins
    // depend on angles and edge lengths, so an unchanged count would be a stale one.
    EXPECT_NE(count, mesh.GetStrokeVertexCount());

    // All vertices on a vertical line: u is 0 for each.
    Vex::TesselatorMesh flat(nullptr, Vex::Geometry::kTriangles);
    for (const Vertex2& p : ToVector(Points({5, 0, 5, 10, 5, 20}))) {
        flat.GetVertices().Append(p);
    }
    uv.Empty();
    flat.GenerateFillTexture(uv, Vex::Transform(), Vex::Vertex2{0, 0});
    for (S32 i = 0; i < uv.Length(); ++i) {
        // The bounds have zero width here, and dividing by it would give 0 / 0, which is NaN.
        EXPECT_EQ(0, uv[i].x);
        EXPECT_TRUE(std::isfinite(uv[i].y));
    }
}
