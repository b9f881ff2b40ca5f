// Rectangles, matrices, transforms and the vertex and number helpers.
#include "Vex_Matrix.h"
#include "Vex_Rect.h"
#include "Vex_Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using Vex::Matrix;
using Vex::Real;
using Vex::Rect;
using Vex::Transform;
using Vex::Vertex2;

namespace {

::testing::AssertionResult SameRect(const Rect& got, const Rect& want)
{
    // Two empty rectangles count as equal whatever their other fields hold, since emptiness is a
    // marker and not a size.
    if (got.IsEmpty() && want.IsEmpty()) {
        return ::testing::AssertionSuccess();
    }
    // The comparison is exact and by field, so a rectangle with swapped edges differs from the
    // sorted one.
    if (got.IsEmpty() != want.IsEmpty() || got.xMin != want.xMin || got.yMin != want.yMin ||
        got.xMax != want.xMax || got.yMax != want.yMax) {
        auto show = [](const Rect& r) {
            return r.IsEmpty() ? std::string("empty")
                               : "{" + std::to_string(r.xMin) + ", " + std::to_string(r.yMin) + ", " +
                                     std::to_string(r.xMax) + ", " + std::to_string(r.yMax) + "}";
        };
        return ::testing::AssertionFailure() << "got " << show(got) << ", want " << show(want);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult SameMatrix(const Matrix& got, const Matrix& want, Real tolerance = 0)
{
    // Two marked identities match without looking at their fields. A marked identity never matches
    // an explicit unit matrix, because the flags are compared as well.
    if (got.IsIdentity() && want.IsIdentity()) {
        return ::testing::AssertionSuccess();
    }
    // The fields are listed row by row, in the order the constructor takes them, so a printed
    // failure can be compared directly with the tables below.
    const Real g[6] = {got.a, got.b, got.tx, got.c, got.d, got.ty};
    const Real w[6] = {want.a, want.b, want.tx, want.c, want.d, want.ty};
    bool same = got.IsIdentity() == want.IsIdentity();
    for (int i = 0; same && i < 6; ++i) {
        // The tolerance is absolute for each element, and the default of 0 demands exact values. A
        // result that is not a number fails the comparison.
        same = std::fabs(g[i] - w[i]) <= tolerance;
    }
    if (same) {
        return ::testing::AssertionSuccess();
    }
    auto out = ::testing::AssertionFailure() << "got {";
    for (Real v : g) out << v << " ";
    out << "} want {";
    for (Real v : w) out << v << " ";
    return out << "}";
}

const Rect kEmpty;

TEST(FoundationRect, EmptyMarkerAndConstruction)
{
    Rect r;
    EXPECT_FALSE(r.NotEmpty());
    uint32_t bits;
    // The marker is checked as a bit pattern; memcpy reads the bits of a float without breaking
    // the aliasing rules.
    std::memcpy(&bits, &r.xMin, 4);
    EXPECT_EQ(bits, 0x4f000000u);

    // Growing an empty rectangle treats it as a point at the origin, while any other one moves
    // each edge outwards by the amount.
    EXPECT_TRUE(SameRect(Rect(kEmpty, 2), Rect(-2, -2, 2, 2)));
    EXPECT_TRUE(SameRect(Rect(Rect(0, 1, 4, 5), 1), Rect(-1, 0, 5, 6)));
    r.SetHalfSize(3, 2);
    EXPECT_TRUE(SameRect(r, Rect(-3, -2, 3, 2)));
    // The sizes are full sizes, so 4 and 6 put the edges at 10 - 2, 10 + 2, 20 - 3 and 20 + 3.
    r.SetCenterAndSize(10, 20, 4, 6);
    EXPECT_TRUE(SameRect(r, Rect(8, 17, 12, 23)));
    // Zero width is enough to be degenerate, yet such a rectangle is not the same thing as the
    // empty marker.
    EXPECT_TRUE(Rect(1, 1, 1, 5).IsDegenerate());
    EXPECT_FALSE(Rect(1, 1, 2, 5).IsDegenerate());
    r = Rect(2, 4, 6, 10);
    // The center is (4, 7), and subtracting it leaves half the size, 2 and 3, on each side.
    r.MoveCenterToOrigin();
    EXPECT_TRUE(SameRect(r, Rect(-2, -3, 2, 3)));
    EXPECT_EQ(Rect(0, 0, 4, 2).GetCenter().x, 2);
    EXPECT_EQ(Rect(0, 0, 4, 2).GetCenter().y, 1);
    Vertex2 quad[4];
    Rect(1, 2, 3, 4).GetQuad(quad);
    // x changes slowest: both left corners come first, then both right ones. This is
    // triangle-strip order and not a walk around the outline.
    const Vertex2 expected[4] = {{1, 2}, {1, 4}, {3, 2}, {3, 4}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(quad[i].x, expected[i].x);
        EXPECT_EQ(quad[i].y, expected[i].y);
    }
}

TEST(FoundationRect, EmptyRectanglesAreNeverMovedOrScaled)
{
    Rect r;
    // Moving or scaling the stored numbers would destroy the marker and turn an empty rectangle
    // into a real one, so each of these calls has to check for it first.
    r.Translate(5, 5);
    r.Scale(2, 2);
    r.MoveCenterToOrigin();
    EXPECT_TRUE(r.IsEmpty());
    Rect s(1, 2, 3, 4);
    s.Translate(1, -1);
    EXPECT_TRUE(SameRect(s, Rect(2, 1, 4, 3)));
    // Each edge is multiplied where it stands and the edges are not sorted again: 1 and 3 become
    // -1 and -3, so yMin ends above yMax. Matrix::Apply behaves differently and sorts.
    s.Scale(2, -1);
    EXPECT_TRUE(SameRect(s, Rect(4, -1, 8, -3)));
}

TEST(FoundationRect, UnionTable)
{
    struct Case {
        Rect a;
        Rect b;
        Rect expected;
    };
    const Case cases[] = {
        {kEmpty, Rect(1, 2, 3, 4), Rect(1, 2, 3, 4)},
        {Rect(1, 2, 3, 4), kEmpty, Rect(1, 2, 3, 4)},
        {kEmpty, kEmpty, kEmpty},
        {Rect(0, 0, 1, 1), Rect(5, -2, 6, 0), Rect(0, -2, 6, 1)},
        {Rect(0, 0, 10, 10), Rect(2, 2, 3, 3), Rect(0, 0, 10, 10)},
    };
    for (const Case& c : cases) {
        Rect r = c.a;
        r.Union(c.b);
        EXPECT_TRUE(SameRect(r, c.expected));
    }
    Rect p;
    // A point added to an empty rectangle gives one with no size that is not empty, so the next
    // point can extend it.
    p.Union(Vertex2{3, 4});
    EXPECT_TRUE(SameRect(p, Rect(3, 4, 3, 4)));
    p.Union(Vertex2{-1, 10});
    EXPECT_TRUE(SameRect(p, Rect(-1, 4, 3, 10)));
}

TEST(FoundationRect, IntersectTable)
{
    struct Case {
        Rect a;
        Rect b;
        Rect expected;
    };
    const Case cases[] = {
        {Rect(0, 0, 10, 10), Rect(10, 0, 20, 10), kEmpty},   // touching edges
        {Rect(0, 0, 10, 10), Rect(0, 10, 10, 20), kEmpty},
        {Rect(0, 0, 10, 10), Rect(-5, 0, 0, 10), kEmpty},
        {Rect(0, 0, 10, 10), Rect(0, -5, 10, 0), kEmpty},
        {Rect(0, 0, 10, 10), Rect(5, 5, 20, 20), Rect(5, 5, 10, 10)},
        {Rect(0, 0, 10, 10), Rect(2, 3, 4, 5), Rect(2, 3, 4, 5)},
        {Rect(0, 0, 10, 10), kEmpty, kEmpty},
        {kEmpty, Rect(0, 0, 10, 10), kEmpty},
        {Rect(0, 0, 10, 10), Rect(20, 20, 30, 30), kEmpty},
    };
    for (const Case& c : cases) {
        Rect r = c.a;
        // The yes-or-no query and the clipping must agree for each row. Rectangles that share just
        // an edge do not intersect, which avoids results without area.
        EXPECT_EQ(c.a.Intersects(c.b), c.expected.NotEmpty());
        r.Intersect(c.b);
        EXPECT_TRUE(SameRect(r, c.expected));
    }
}

TEST(FoundationRect, HitTestsAndContainment)
{
    const Rect r(0, 0, 10, 10);
    // The two overloads differ only on the border: (0, 5) lies on the left edge and is hit by the
    // x, y form but not by the vertex form.
    struct Case {
        Real x, y;
        bool open;    // HitTest(Vertex2): edges excluded
        bool closed;  // HitTest(x, y): edges included
    };
    const Case cases[] = {
        {5, 5, true, true}, {0, 5, false, true}, {10, 10, false, true},
        {5, 0, false, true}, {-0.5f, 5, false, false}, {5, 10.5f, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.HitTest(Vertex2{c.x, c.y}), c.open) << c.x << "," << c.y;
        EXPECT_EQ(r.HitTest(c.x, c.y), c.closed) << c.x << "," << c.y;
        EXPECT_FALSE(kEmpty.HitTest(c.x, c.y));
    }
    EXPECT_TRUE(r.Contains(Rect(0, 0, 10, 10)));
    EXPECT_TRUE(r.Contains(Rect(1, 1, 2, 2)));
    EXPECT_FALSE(r.Contains(Rect(1, 1, 11, 2)));
    // The empty rectangle is neither contained nor a container, so a caller cannot treat "nothing"
    // as lying inside.
    EXPECT_FALSE(r.Contains(kEmpty));
    EXPECT_FALSE(kEmpty.Contains(r));
}

TEST(FoundationMatrix, IdentityMarker)
{
    Matrix m;
    EXPECT_TRUE(m.IsIdentity());
    uint32_t bits;
    // The marker sits in the first coefficient, so a is no usable factor until the matrix has been
    // changed. Code that multiplies with the fields has to ask IsIdentity first.
    std::memcpy(&bits, &m.a, 4);
    EXPECT_EQ(bits, 0x7f800000u);
    EXPECT_TRUE(m == m);
    // An explicit unit matrix is not the marked identity.
    EXPECT_FALSE(Matrix(1, 0, 0, 0, 1, 0).IsIdentity());

    Vertex2 p{3, 4};
    // Each of these has to notice the marker and leave its argument alone; multiplying by the
    // marker would ruin the values.
    m.Apply(p);
    m.ApplyTranslation(p);
    Real length = 2;
    m.ApplyXScale(length);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 4);
    EXPECT_EQ(length, 2);
    // Operations that change nothing leave the marker in place.
    m.Translate(0, 0);
    m.Scale(1, 1);
    m.Rotate(0);
    EXPECT_TRUE(m.IsIdentity());
}

TEST(FoundationMatrix, BuildingOperations)
{
    struct Case {
        const char* name;
        // Lambdas without captures convert to plain function pointers, so a row can carry its own
        // steps.
        void (*build)(Matrix&);
        Matrix expected;
    };
    const Case cases[] = {
        {"rotate 450", [](Matrix& m) { m.Rotate(450); }, Matrix(0, -1, 0, 1, 0, 0)},
        {"rotate -90", [](Matrix& m) { m.Rotate(-90); }, Matrix(0, 1, 0, -1, 0, 0)},
        {"rotate 180", [](Matrix& m) { m.Rotate(180); }, Matrix(-1, 0, 0, 0, -1, 0)},
        {"rotate 720", [](Matrix& m) { m.Rotate(720); }, Matrix(1, 0, 0, 0, 1, 0)},
        {"translate", [](Matrix& m) { m.Translate(3, 4); }, Matrix(1, 0, 3, 0, 1, 4)},
        {"scale", [](Matrix& m) { m.Scale(2, 3); }, Matrix(2, 0, 0, 0, 3, 0)},
        {"translate scale", [](Matrix& m) { m.Translate(3, 4); m.Scale(2, 1); }, Matrix(2, 0, 6, 0, 1, 4)},
        {"translate then rotate 90", [](Matrix& m) { m.Translate(5, 0); m.Rotate(90); }, Matrix(0, -1, 0, 1, 0, 5)},
    };
    for (const Case& c : cases) {
        Matrix m;
        c.build(m);
        // No tolerance is given, so quarter turns have to yield exact zeros and ones; a sine or
        // cosine computed in floating point would leave a small remainder. The 720 degree row also
        // shows that a full turn drops the identity marker, though the result is a unit matrix.
        EXPECT_TRUE(SameMatrix(m, c.expected)) << c.name;
    }

    Matrix m;
    // Later calls act after earlier ones: the origin moves to (5, 0) and is then turned to (0, 5).
    // In the opposite order it would end at (5, 0).
    m.Translate(5, 0);
    m.Rotate(90);
    Vertex2 origin{0, 0};
    m.Apply(origin);
    EXPECT_EQ(origin.x, 0);
    EXPECT_EQ(origin.y, 5);

    Matrix r;
    r.Rotate(30);
    // A positive angle turns x towards y: a holds the cosine, c the sine and b the negative sine.
    EXPECT_NEAR(r.a, std::cos(3.14159265358979 / 6), 1e-6);
    EXPECT_NEAR(r.c, std::sin(3.14159265358979 / 6), 1e-6);
    EXPECT_NEAR(r.b, -std::sin(3.14159265358979 / 6), 1e-6);
}

TEST(FoundationMatrix, ConcatAndPrepend)
{
    Matrix translate;
    translate.Translate(10, 0);
    Matrix scale;
    scale.Scale(2, 2);

    // Concat: the other applies after this.
    Matrix m = translate;
    // The point (1, 1) moves to (11, 1) first and is then doubled to (22, 2).
    m.Concat(scale);
    Vertex2 p{1, 1};
    m.Apply(p);
    EXPECT_EQ(p.x, 22);
    EXPECT_EQ(p.y, 2);

    // Prepend: the other applies before this.
    Matrix n = translate;
    // Here (1, 1) is doubled to (2, 2) and then moved to (12, 2), so the offset itself is not
    // scaled.
    n.Prepend(scale);
    Vertex2 q{1, 1};
    n.Apply(q);
    EXPECT_EQ(q.x, 12);
    EXPECT_EQ(q.y, 2);

    Matrix identity;
    Matrix k = scale;
    // A marked identity may stand on either side, and the result must be the other matrix with no
    // trace of the marker.
    k.Concat(identity);
    EXPECT_TRUE(SameMatrix(k, scale));
    identity.Concat(scale);
    EXPECT_TRUE(SameMatrix(identity, scale));
    Matrix j;
    j.Prepend(translate);
    EXPECT_TRUE(SameMatrix(j, translate));

    // Composing with itself reads the old values.
    Matrix twice = translate;
    // Both operands are the same object, so no field may be overwritten while it is still needed.
    // The offsets add up to 10 + 10 = 20.
    twice.Concat(twice);
    EXPECT_TRUE(SameMatrix(twice, Matrix(1, 0, 20, 0, 1, 0)));
}

TEST(FoundationMatrix, InvertTable)
{
    struct Case {
        Matrix m;
        Matrix expected;
    };
    // The result for a matrix that has no usable inverse. It sends each point to the origin, and
    // it is not the identity, so a caller can tell the two apart.
    const Matrix zeros(0, 0, 0, 0, 0, 0);
    // In the first row the scales become 1/2 and 1/4 and the offsets -4/2 and -8/4. In the second,
    // 1 * 4 - 2 * 2 is 0. The last has a determinant of about 1e-10, which is not zero but too
    // small to divide by.
    const Case cases[] = {
        {Matrix(2, 0, 4, 0, 4, 8), Matrix(0.5f, 0, -2, 0, 0.25f, -2)},
        {Matrix(1, 2, 0, 2, 4, 0), zeros},
        {Matrix(0, 0, 1, 0, 4, 0), zeros},
        {Matrix(0, -1, 0, 1, 0, 5), Matrix(0, 1, -5, -1, 0, 0)},
        {Matrix(1e-4f, 1e-4f, 0, 1e-4f, 1e-4f + 1e-6f, 0), zeros},   // determinant below 2^-23
    };
    for (const Case& c : cases) {
        Matrix out;
        c.m.Invert(out);
        EXPECT_TRUE(SameMatrix(out, c.expected, 1e-6f));
        EXPECT_FALSE(out.IsIdentity());
    }
    // Filled with other numbers first, so the check passes only if the call really writes the
    // marker.
    Matrix out(1, 2, 3, 4, 5, 6);
    Matrix().Invert(out);
    EXPECT_TRUE(out.IsIdentity());

    // Inverting in place.
    Matrix self(2, 0, 4, 0, 4, 8);
    // Source and target are one object, so the inverse has to be worked out from the old values
    // before they are replaced.
    self.Invert(self);
    EXPECT_TRUE(SameMatrix(self, Matrix(0.5f, 0, -2, 0, 0.25f, -2)));
}

TEST(FoundationMatrix, ApplyToRectangles)
{
    Matrix rotate;
    rotate.Rotate(90);
    // A quarter turn maps (x, y) to (-y, x): x now spans -1 to 0 and y spans 0 to 2.
    Rect r(0, 0, 2, 1);
    rotate.Apply(r);
    EXPECT_TRUE(SameRect(r, Rect(-1, 0, 0, 2)));

    Rect empty;
    // With the identity, an empty rectangle stays empty. With any other matrix it is handled as
    // the origin, so the move below yields a rectangle without size at (7, 9) that is no longer
    // empty.
    Matrix().Apply(empty);
    EXPECT_TRUE(empty.IsEmpty());
    Matrix moved(1, 0, 7, 0, 1, 9);
    moved.Apply(empty);
    EXPECT_TRUE(SameRect(empty, Rect(7, 9, 7, 9)));

    // Axis-aligned with a negative scale: corners are sorted.
    Matrix flip(-2, 0, 1, 0, 3, 0);
    Rect f(0, 0, 1, 1);
    flip.Apply(f);
    EXPECT_TRUE(SameRect(f, Rect(-1, 0, 1, 3)));

    // Rotation by 45 degrees: the bounds of the four corners.
    Matrix turn;
    turn.Rotate(45);
    Rect t(-1, -1, 1, 1);
    turn.Apply(t);
    // The corners lie at a distance of the square root of 2 from the center, and after 45 degrees
    // each of them sits on an axis.
    const Real h = std::sqrt(2.0f);
    EXPECT_NEAR(t.xMin, -h, 1e-5);
    EXPECT_NEAR(t.xMax, h, 1e-5);
    EXPECT_NEAR(t.yMin, -h, 1e-5);
    EXPECT_NEAR(t.yMax, h, 1e-5);
}

TEST(FoundationMatrix, ApplyToPointsAndVertexData)
{
    Matrix m(2, 0, 1, 0, 3, -1);
    // Each x equals its index, so the expected result is simply 2 * i + 1. The odd count leaves a
    // remainder for a loop that handles several points at a time.
    std::vector<Vertex2> points = {{0, 0}, {1, 1}, {2, -1}, {3, 3}, {4, 0}, {5, 5}, {6, 1}};
    m.Apply(points.data(), S32(points.size()));
    for (size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].x, 2 * Real(i) + 1);
    }
    EXPECT_EQ(points[1].y, 2);
    m.Apply(points.data(), 0);

    // Vertices 11 floats apart: only x and y of the used ones change.
    struct FakeGeometry {
        float data[3 * 11];
        float* GetVertexData() { return data; }
        U32 GetVerticesUsed() { return 2; }
    } geometry;
    for (int i = 0; i < 33; ++i) {
        geometry.data[i] = 1;
    }
    m.ApplyToGeometry(geometry);
    // With all floats at 1, x becomes 2 + 1 = 3 and y becomes 3 - 1 = 2. Index 11 starts the
    // second vertex; index 22 starts the unused third one, which has to stay at 1.
    EXPECT_EQ(geometry.data[0], 3);
    EXPECT_EQ(geometry.data[1], 2);
    EXPECT_EQ(geometry.data[2], 1);
    EXPECT_EQ(geometry.data[11], 3);
    EXPECT_EQ(geometry.data[12], 2);
    EXPECT_EQ(geometry.data[22], 1);
    EXPECT_EQ(geometry.data[23], 1);
}

TEST(FoundationMatrix, OpenGLLayouts)
{
    float m4[16];
    float m3[9];
    Matrix(1, 2, 3, 4, 5, 6).ToGLMatrix4(m4);
    Matrix(1, 2, 3, 4, 5, 6).ToGLMatrix3(m3);
    // OpenGL reads matrices column by column, so a and c come first, then b and d, and the offsets
    // 3 and 6 stand in the last column.
    const float want4[16] = {1, 4, 0, 0, 2, 5, 0, 0, 0, 0, 1, 0, 3, 6, 0, 1};
    const float want3[9] = {1, 4, 0, 2, 5, 0, 3, 6, 1};
    EXPECT_EQ(0, std::memcmp(m4, want4, sizeof m4));
    EXPECT_EQ(0, std::memcmp(m3, want3, sizeof m3));
    // The marker must not reach OpenGL: an identity has to be written out with real ones and
    // zeros. memcmp is strict enough to reject even a negative zero.
    Matrix().ToGLMatrix4(m4);
    Matrix().ToGLMatrix3(m3);
    const float id4[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float id3[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    EXPECT_EQ(0, std::memcmp(m4, id4, sizeof m4));
    EXPECT_EQ(0, std::memcmp(m3, id3, sizeof m3));
}

TEST(FoundationTransform, NewTransformIsTheValidIdentity)
{
    Transform t;
    EXPECT_TRUE(t.IsIdentity());
    EXPECT_TRUE(t.GetMatrix(nullptr, nullptr).IsIdentity());
    // Properties 2 and 3 are scales and start at 1, while an unknown id reads as 0 and is not an
    // error.
    EXPECT_EQ(t.GetProperty(2), 1);
    EXPECT_EQ(t.GetProperty(3), 1);
    EXPECT_EQ(t.GetProperty(99), 0);
    t.Translate(1, 1);
    EXPECT_FALSE(t.IsIdentity());
    t.SetIdentity();
    EXPECT_TRUE(t.IsIdentity());
    EXPECT_EQ(t.GetProperty(0), 0);
}

TEST(FoundationTransform, SetPropertyTolerance)
{
    struct Case {
        int id;
        Real value;
        Real expected;
        bool invalidates;
    };
    const Case cases[] = {
        {2, 0, 1, false},             // a zero scale is ignored
        {3, 1e-8f, 1, false},
        {2, -2, -2, true},
        {0, 1e-8f, 0, false},         // below the tolerance
        {0, 5, 5, true},
        {1, -3, -3, true},
        {4, 90, 90, true},
        {4, 1e-9f, 0, false},
        {7, 5, 0, false},             // unknown id
    };
    for (const Case& c : cases) {
        Transform t;
        // Building the matrix first makes the cache valid, so an invalid state afterwards can come
        // only from SetProperty.
        t.GetMatrix(nullptr, nullptr);
        t.SetProperty(c.id, c.value);
        // A value too close to zero is dropped for a scale, which keeps the matrix invertible.
        // Ignored values must leave the cache valid, so that no needless rebuild follows.
        EXPECT_EQ(t.GetProperty(c.id), c.expected) << "id " << c.id;
        EXPECT_EQ(!t.IsValid(), c.invalidates) << "id " << c.id;
    }
}

TEST(FoundationTransform, MatrixIsCachedUntilTheNextChange)
{
    Transform t;
    t.Translate(10, 20);
    t.Rotate(90);
    t.Scale(2, 3, true);
    EXPECT_FALSE(t.IsValid());
    // Taken as a copy so that it can be compared with what later calls return.
    Matrix m = t.GetMatrix(nullptr, nullptr);
    EXPECT_TRUE(t.IsValid());
    // Scale, then rotate, then move: (1, 0) -> (2, 0) -> (0, 2) -> (10, 22).
    Vertex2 p{1, 0};
    m.Apply(p);
    EXPECT_NEAR(p.x, 10, 1e-5);
    EXPECT_NEAR(p.y, 22, 1e-5);

    // A cached matrix is returned as it is, even for other offsets.
    const Vertex2 offset{5, 5};
    // Offsets are used only while the matrix is being built. New offsets on a valid transform have
    // no effect until something invalidates it.
    EXPECT_TRUE(SameMatrix(t.GetMatrix(&offset, nullptr), m));

    // With false the factors multiply the current scales: 2 * 0.5 = 1 and 3 * 1 = 3.
    t.Scale(0.5f, 1, false);
    EXPECT_EQ(t.GetXScale(), 1);
    EXPECT_EQ(t.GetYScale(), 3);
}

TEST(FoundationTransform, AnchorAndReferenceOffsets)
{
    const Vertex2 anchor{-2, -1};
    const Vertex2 reference{3, 4};
    struct Case {
        // The anchor p is (-2, -1). Without the mode, (1, 1) lands at 1 + 10 - 2 = 9 and 1 + 10 -
        // 1 = 10. With it, the position becomes (12, 11) first and p brings the point back to (11,
        // 11). The reference q cancels out because these rows neither rotate nor scale.
        bool anchorMode;
        bool withAnchor;
        bool withReference;
        Vertex2 expected;   // where the local point (1, 1) lands, object at (10, 10)
    };
    const Case cases[] = {
        {false, false, false, {11, 11}},
        {false, true, false, {9, 10}},     // translated by p only
        {true, true, false, {11, 11}},     // position minus p cancels it
        {false, false, true, {11, 11}},    // -q then +q
        {true, true, true, {11, 11}},
    };
    for (const Case& c : cases) {
        Transform t;
        t.Translate(10, 10);
        t.SetAnchorOffsetFlag(c.anchorMode);
        EXPECT_EQ(t.GetAnchorOffsetFlag(), c.anchorMode);
        Matrix m = t.GetMatrix(c.withAnchor ? &anchor : nullptr, c.withReference ? &reference : nullptr);
        Vertex2 p{1, 1};
        m.Apply(p);
        EXPECT_EQ(p.x, c.expected.x) << c.anchorMode << c.withAnchor << c.withReference;
        EXPECT_EQ(p.y, c.expected.y) << c.anchorMode << c.withAnchor << c.withReference;
    }

    // The anchor mode survives a reset to identity.
    Transform t;
    t.SetAnchorOffsetFlag(true);
    t.SetIdentity();
    EXPECT_TRUE(t.GetAnchorOffsetFlag());
}

TEST(FoundationTransform, ExtraMatrixIsComposedAndOwned)
{
    Transform t;
    t.Translate(1, 0);
    t.SetAnchorOffsetFlag(true);
    // The transform takes ownership, so the matrix has to come from new and must not be deleted
    // here. Setting it also switches the anchor mode off.
    t.SetExtraMatrix(new Matrix(2, 0, 0, 0, 2, 0));
    EXPECT_FALSE(t.IsValid());
    EXPECT_FALSE(t.GetAnchorOffsetFlag());
    ASSERT_NE(t.GetExtraMatrix(), nullptr);
    Vertex2 p{1, 1};
    // The extra matrix acts first: (1, 1) is doubled to (2, 2), and the position then moves it to
    // (3, 2).
    t.GetMatrix(nullptr, nullptr).Apply(p);
    EXPECT_EQ(p.x, 3);
    EXPECT_EQ(p.y, 2);

    // A copy gets its own extra matrix. If both shared one pointer, it would be deleted twice.
    Transform copy(t);
    EXPECT_NE(copy.GetExtraMatrix(), t.GetExtraMatrix());
    // Passing null removes the extra matrix; SetIdentity below drops it as well, unlike the anchor
    // mode, which survives a reset.
    t.SetExtraMatrix(nullptr);
    EXPECT_EQ(t.GetExtraMatrix(), nullptr);
    copy.SetIdentity();
    EXPECT_EQ(copy.GetExtraMatrix(), nullptr);
    EXPECT_TRUE(copy.IsIdentity());
}

TEST(FoundationTransform, MatrixAroundAPivot)
{
    Transform t;
    t.Translate(10, 0);
    t.Rotate(90);
    Matrix withoutPivot;
    // Without a pivot the matrix moves first and rotates afterwards, so the offset is turned too.
    // GetMatrix uses the other order and moves last.
    t.GetMatrixAround(nullptr, withoutPivot);
    Matrix expected;
    expected.Translate(10, 0);
    expected.Rotate(90);
    EXPECT_TRUE(SameMatrix(withoutPivot, expected));

    const Vertex2 pivot{1, 2};
    Matrix around;
    t.GetMatrixAround(&pivot, around);
    Matrix built;
    // The position plus the pivot, (10 + 1, 0 + 2), is applied first, then the rotation, then the
    // pivot is taken off again. The origin goes to (11, 2), then (-2, 11), and ends at (-3, 9).
    built.Translate(11, 2);
    built.Rotate(90);
    built.Translate(-1, -2);
    EXPECT_TRUE(SameMatrix(around, built));
    // The result goes to the caller's matrix alone, so the transform still has to build its own on
    // the next GetMatrix.
    EXPECT_TRUE(t.IsValid() == false);   // the cache is untouched
}

TEST(FoundationVertexHelpers, VertexFunctionsAndPowersOfTwo)
{
    Vertex2 v[5] = {{0, 0}, {1, 2}, {3, 4}, {5, 6}, {7, 8}};
    // The calls build on one another. The vertex (1, 2) goes to (2, 1), then (4, 3), then (12, 3)
    // and at last (2, 4). The combined function scales before it moves: 4 * 0.5 + 10 = 12.
    Vex_TranslateVertices(v, 5, 1, -1);
    EXPECT_EQ(v[4].x, 8);
    EXPECT_EQ(v[4].y, 7);
    Vex_ScaleVertices(v, 5, 2, 3);
    EXPECT_EQ(v[1].x, 4);
    EXPECT_EQ(v[1].y, 3);
    Vex_ScaleTranslateVertices(v, 5, 0.5f, 1, 10, 0);
    EXPECT_EQ(v[1].x, 12);
    EXPECT_EQ(v[1].y, 3);
    Vex_ScaleTranslateVertices(v, 5, 1, 1, -10, 1);
    EXPECT_EQ(v[1].x, 2);
    EXPECT_EQ(v[1].y, 4);
    // A negative count does nothing, so the first vertex keeps the x of 1 that the earlier steps
    // gave it.
    Vex_TranslateVertices(v, -1, 100, 100);
    EXPECT_EQ(v[0].x, 1);

    struct Case {
        U32 n;
        U32 next;
        bool power;
    };
    // A power of two is returned unchanged and 0 stays 0. Above 0x80000000 the next power does not
    // fit into 32 bits, so the result is 0, and a caller that allocates by it has to expect that.
    const Case cases[] = {
        {0, 0, false}, {1, 1, true}, {2, 2, true}, {3, 4, false}, {5, 8, false},
        {8, 8, true}, {1023, 1024, false}, {0x80000000u, 0x80000000u, true}, {0x80000001u, 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Vex_NextPowerOf2(c.n), c.next) << c.n;
        EXPECT_EQ(Vex_IsPowerOf2(c.n), c.power) << c.n;
    }
    // The second argument has to be a power of two. 48 is 3 * 16 and stays as it is; 50 is rounded
    // up to 64.
    EXPECT_TRUE(Vex_IsMultipleOfPowerOf2(48, 16));
    EXPECT_FALSE(Vex_IsMultipleOfPowerOf2(50, 16));
    EXPECT_EQ(Vex_RoundUpToMultipleOfPowerOf2(50, 16), 64u);
    EXPECT_EQ(Vex_RoundUpToMultipleOfPowerOf2(48, 16), 48u);
    EXPECT_EQ(Vex_Clamp(0, 5, 10), 5);
    EXPECT_EQ(Vex_Clamp(7, 5, 10), 7);
    // The bounds are reversed here, and the upper one wins: 0 is raised to 12 and then cut to 10.
    EXPECT_EQ(Vex_Clamp(0, 12, 10), 10);

    // The corners run around the square. Each moves one unit away from the center on both axes, so
    // a side from 0 to 2 becomes one from -1 to 3.
    Vertex2 quad[4] = {{0, 0}, {0, 2}, {2, 2}, {2, 0}};
    Vex_OutsetQuad(quad);
    EXPECT_EQ(quad[0].x, -1);
    EXPECT_EQ(quad[0].y, -1);
    EXPECT_EQ(quad[2].x, 3);
    EXPECT_EQ(quad[2].y, 3);
    EXPECT_EQ(quad[1].y, 3);
    EXPECT_EQ(quad[3].x, 3);
}

} // namespace
