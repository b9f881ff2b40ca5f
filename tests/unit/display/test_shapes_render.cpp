// Shapes, lines, meshes and containers made through the display library and
// drawn by a running Runtime into the 64 x 64 GL test surface: the pixels,
// the batching of draws, and the geometry a path writes after it grows.
#include "test_display_support.h"

#include "Vex_ContainerObject.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_Geometry.h"
#include "Vex_LuaProxy.h"
#include "Vex_ShapeObject.h"
#include "Vex_ShapePath.h"

#include <cmath>

using namespace vexdisplaytest;

namespace {

const char kConfig[] = "application = { content = { width = 64, height = 64 } }\n";

typedef std::vector<int> Rgba;

// RGBA of the pixel at (x, y) counted from the top-left corner.
Rgba PixelAt(int x, int y)
{
    U8 p[4] = {0, 0, 0, 0};
    vextest::GLTestContext::ReadPixel(x, 63 - y, p);
    return {p[0], p[1], p[2], p[3]};
}

const Rgba kBlack = {0, 0, 0, 255};
const Rgba kRed = {255, 0, 0, 255};
const Rgba kGreen = {0, 255, 0, 255};
const Rgba kBlue = {0, 0, 255, 255};
const Rgba kWhite = {255, 255, 255, 255};

// The engine object of a global proxy table.
template <typename T>
T* Object(DisplayRuntime& r, const char* name)
{
    lua_getglobal(r.L, name);
    Vex::MLuaProxyable* object = Vex::LuaProxy::IsProxy(r.L, -1) ? Vex::LuaProxy::GetProxyableObject(r.L, -1)
                                                                   : nullptr;
    lua_pop(r.L, 1);
    return static_cast<T*>(static_cast<Vex::DisplayObject*>(object));
}

U32 DrawCalls(DisplayRuntime& r)
{
    return r.Display().GetRenderer()->GetFrameStatistics().fDrawCallCount;
}

} // namespace

TEST(ShapesRender, FilledAndStrokedShapesAtKnownPixels)
{
    DisplayRuntime r("shapes-pixels", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    struct Case {
        const char* code;
        std::vector<std::pair<std::pair<int, int>, Rgba>> pixels;
    };
    const Case cases[] = {
        // A rectangle centred on its position.
        {"o = display.newRect(20, 20, 20, 10) o:setFillColor(1, 0, 0)",
         {{{20, 20}, kRed}, {{11, 16}, kRed}, {{28, 24}, kRed}, {{20, 27}, kBlack}, {{31, 20}, kBlack}}},
        // A circle with a stroke 4 wide: 2 inside the radius, 2 outside.
        {"o = display.newCircle(32, 32, 10) o:setFillColor(0, 1, 0)"
         " o.strokeWidth = 4 o:setStrokeColor(0, 0, 1)",
         {{{32, 32}, kGreen}, {{32 + 6, 32}, kGreen}, {{32 + 10, 32}, kBlue}, {{32, 32 - 11}, kBlue},
          {{32 + 14, 32}, kBlack}, {{32 + 9, 32 + 9}, kBlack}}},
        // A rounded rectangle: 40 x 30 (12..52, 17..47) with corners of radius 10.
        {"o = display.newRoundedRect(32, 32, 40, 30, 10) o:setFillColor(1, 1, 1)",
         {{{32, 18}, kWhite}, {{13, 32}, kWhite}, {{13, 18}, kBlack}, {{51, 46}, kBlack}, {{16, 21}, kWhite}}},
        // A polygon centred on its bounds: the triangle (12, 12), (52, 12), (12, 52).
        {"o = display.newPolygon(32, 32, {0, 0, 40, 0, 0, 40}) o:setFillColor(0, 0, 1)",
         {{{14, 14}, kBlue}, {{40, 14}, kBlue}, {{14, 40}, kBlue}, {{40, 40}, kBlack}, {{34, 34}, kBlack}}},
        // A line 6 wide with a miter join at (50, 10).
        {"o = display.newLine(10, 10, 50, 10, 50, 50) o.strokeWidth = 6 o:setStrokeColor(1, 0, 0)",
         {{{30, 10}, kRed}, {{30, 12}, kRed}, {{50, 30}, kRed}, {{52, 8}, kRed}, {{30, 20}, kBlack},
          {{50, 56}, kBlack}}},
        // A mesh of two triangles (a 30 x 20 quad at 17..47, 22..42) with a stroke.
        {"o = display.newMesh(32, 32, {vertices = {0, 0, 30, 0, 0, 20, 30, 0, 30, 20, 0, 20}})"
         " o:setFillColor(0, 1, 0) o.strokeWidth = 4 o:setStrokeColor(1, 0, 0)",
         {{{32, 32}, kGreen}, {{20, 38}, kGreen}, {{44, 25}, kGreen}, {{32, 21}, kRed}, {{48, 32}, kRed},
          {{32, 46}, kBlack}, {{10, 32}, kBlack}}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ("", r.Run(c.code)) << c.code;
        r.Frame();
        for (const auto& p : c.pixels) {
            EXPECT_EQ(p.second, PixelAt(p.first.first, p.first.second))
                << c.code << " at " << p.first.first << ", " << p.first.second;
        }
        ASSERT_EQ("", r.Run("o:removeSelf() o = nil"));
    }
}

TEST(ShapesRender, AContainerClipsItsChildren)
{
    DisplayRuntime r("shapes-container", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    // A 20 x 20 container at (32, 32) (22..42) holding a 40 x 40 rectangle.
    ASSERT_EQ("", r.Run("c = display.newContainer(20, 20) c.x, c.y = 32, 32\n"
                        "big = display.newRect(c, 0, 0, 40, 40) big:setFillColor(1, 0, 0)\n"));
    r.Frame();
    EXPECT_EQ(kRed, PixelAt(32, 32));
    EXPECT_EQ(kRed, PixelAt(23, 23));
    EXPECT_EQ(kRed, PixelAt(41, 41));
    EXPECT_EQ(kBlack, PixelAt(20, 32));
    EXPECT_EQ(kBlack, PixelAt(32, 44));
    EXPECT_EQ(kBlack, PixelAt(14, 14));

    // Resized to 40 x 10 the clip follows: 12..52 x 27..37.
    ASSERT_EQ("", r.Run("c.width = 40 c.height = 10"));
    r.Frame();
    EXPECT_EQ(kRed, PixelAt(14, 32));
    EXPECT_EQ(kBlack, PixelAt(32, 24));

    // The container's own bounds, not its children's.
    Vex::ContainerObject* container = Object<Vex::ContainerObject>(r, "c");
    ASSERT_NE(nullptr, container);
    EXPECT_EQ(Vex::Rect(12, 27, 52, 37), container->GetStageBounds());

    // Width 0 draws nothing.
    ASSERT_EQ("", r.Run("c.width = 0"));
    r.Frame();
    EXPECT_EQ(kBlack, PixelAt(32, 32));
}

TEST(ShapesRender, HalfTransparentRedOverBlackIsPremultiplied)
{
    DisplayRuntime r("shapes-premultiplied", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run("o = display.newRect(32, 32, 20, 20) o:setFillColor(1, 0, 0, 0.5)"));
    r.Frame();
    // Alpha 0.5 is 127; premultiplied red is 255 x 127 >> 8 = 126.
    const Rgba pixel = PixelAt(32, 32);
    EXPECT_EQ(126, pixel[0]);
    EXPECT_EQ(0, pixel[1]);
    EXPECT_EQ(0, pixel[2]);

    // The object's alpha modulates the paint's: 128 on 255 gives 127.
    ASSERT_EQ("", r.Run("o:setFillColor(1, 0, 0) o.alpha = 128 / 255"));
    r.Frame();
    EXPECT_EQ(126, PixelAt(32, 32)[0]);
}

TEST(ShapesRender, ShapesOfOneStateShareADrawCall)
{
    DisplayRuntime r("shapes-batching", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    r.Display().GetRenderer()->SetStatisticsEnabled(true);
    ASSERT_EQ("", r.Run("a = display.newRect(16, 32, 20, 20) a:setFillColor(1, 0, 0)\n"
                        "b = display.newRect(48, 32, 20, 20) b:setFillColor(0, 1, 0)\n"));
    r.Frame();
    EXPECT_EQ(1u, DrawCalls(r));
    EXPECT_EQ(kRed, PixelAt(16, 32));
    EXPECT_EQ(kGreen, PixelAt(48, 32));

    // Another blend mode on the second: a second draw.
    ASSERT_EQ("", r.Run("b.blendMode = 'add' assert(b.blendMode == 'add' and b.fill.blendMode == 'add')"));
    r.Frame();
    EXPECT_EQ(2u, DrawCalls(r));
    EXPECT_EQ(kGreen, PixelAt(48, 32));

    // Back to normal: one again; strokes of the same colour program join in.
    ASSERT_EQ("", r.Run("b.blendMode = 'normal' a.strokeWidth = 2 b.strokeWidth = 2"));
    r.Frame();
    EXPECT_EQ(1u, DrawCalls(r));
}

TEST(ShapesRender, APathThatGrowsRewritesTextureCoordinatesAndEffectValues)
{
    DisplayRuntime r("shapes-regrow", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run("o = display.newCircle(32, 32, 10) o:setFillColor(0, 0, 1)"));
    r.Frame();
    Vex::ShapeObject* shape = Object<Vex::ShapeObject>(r, "o");
    ASSERT_NE(nullptr, shape);
    Vex::Geometry* fill = shape->GetShapePath().GetFillGeometry();
    EXPECT_EQ(50u, fill->GetVerticesUsed());

    // Radius 40 crosses two subdivision steps: 16 x (2^4 - 1) + 2 vertices.
    ASSERT_EQ("", r.Run("o.path.radius = 40 assert(o.path.radius == 40)"));
    r.Frame();
    ASSERT_EQ(242u, fill->GetVerticesUsed());
    const Vex::Geometry::Vertex* v = fill->GetVertexData();
    for (U32 i = 0; i < fill->GetVerticesUsed(); ++i) {
        // Texture coordinates follow the positions over the circle's square.
        EXPECT_NEAR(((v[i].x - 32.0f) / 40.0f + 1.0f) * 0.5f, v[i].u, 1e-4) << i;
        EXPECT_NEAR(((v[i].y - 32.0f) / 40.0f + 1.0f) * 0.5f, v[i].v, 1e-4) << i;
        EXPECT_EQ(1.0f, v[i].q) << i;
        EXPECT_EQ(0.0f, v[i].ux) << i;
        EXPECT_EQ(0.0f, v[i].uw) << i;
        EXPECT_EQ(255, v[i].bs) << i;
    }
    EXPECT_EQ(kBlue, PixelAt(32 - 28, 32));
    EXPECT_EQ(kBlue, PixelAt(32, 32 + 30));
}

TEST(ShapesRender, MeshIndicesOutsideTheVertexListAreLuaErrors)
{
    DisplayRuntime r("shapes-mesh-indices", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    const int children = r.Stage().NumChildren();
    const std::string error = r.Run("display.newMesh{mode = 'indexed', vertices = {0, 0, 20, 0, 0, 20}, "
                                    "indices = {1, 2, 4}}");
    EXPECT_NE(std::string::npos, error.find("display.newMesh() index 4 of 'indices' (entry #3) is out of bounds"))
        << error;
    EXPECT_EQ(children, r.Stage().NumChildren());
    EXPECT_NE("", r.Run("display.newMesh{mode = 'indexed', vertices = {0, 0, 20, 0, 0, 20}, "
                        "indices = {0, 1, 2}}"));
    EXPECT_EQ("", r.Run("display.newMesh{mode = 'indexed', vertices = {0, 0, 20, 0, 0, 20}, "
                        "indices = {0, 1, 2}, zeroBasedIndices = true}:removeSelf()"));

    // A valid indexed mesh draws; a bad update raises and changes nothing.
    ASSERT_EQ("", r.Run("m = display.newMesh{x = 32, y = 32, mode = 'indexed', "
                        "vertices = {-20, -20, 20, -20, 20, 20, -20, 20}, indices = {1, 2, 3, 1, 3, 4}}\n"
                        "m:setFillColor(0, 1, 0)"));
    r.Frame();
    EXPECT_EQ(kGreen, PixelAt(32, 32));
    EXPECT_EQ(kGreen, PixelAt(15, 45));
    const std::string updateError = r.Run("m.path:update{indices = {1, 2, 3, 1, 3, 70000}}");
    EXPECT_NE(std::string::npos, updateError.find("mesh:update() index 70000 of 'indices' (entry #6) is out of bounds"))
        << updateError;
    EXPECT_NE("", r.Run("m.path:update{indices = {1, 2, 3, 1, 3, 0}}"));
    EXPECT_NE("", r.Run("m.path:update{indices = {1, 2, 3, 1, 3, 0/0}}"));
    r.Frame();
    EXPECT_EQ(kGreen, PixelAt(15, 45));
    // A good update takes effect: only the first triangle is left twice.
    ASSERT_EQ("", r.Run("m.path:update{indices = {1, 2, 3, 1, 2, 3}}"));
    r.Frame();
    EXPECT_EQ(kBlack, PixelAt(15, 45));
    EXPECT_EQ(kGreen, PixelAt(45, 40));
}

TEST(ShapesRender, AMeshUpdateRefreshesItsBoundsAndStrokeCount)
{
    DisplayRuntime r("shapes-mesh-update", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    // Two triangles sharing an edge: one loop around the quad.
    ASSERT_EQ("", r.Run("m = display.newMesh{vertices = {0, 0, 10, 0, 0, 10, 10, 0, 10, 10, 0, 10}}\n"
                        "quadCount = m.strokeVertexCount\n"
                        "assert(m.width == 10 and m.height == 10, m.width)\n"
                        "m.path:update{vertices = {0, 0, 10, 0, 0, 10, 20, 0, 30, 0, 30, 20}}\n"
                        "assert(m.width == 30 and m.height == 20, m.width .. ' ' .. m.height)\n"
                        "twoCount = m.strokeVertexCount\n"
                        "assert(twoCount > quadCount, quadCount .. ' ' .. twoCount)\n"
                        "local ox, oy = m.path:getVertexOffset()\n"
                        "assert(ox == 15 and oy == 10)\n"
                        "local x, y = m.path:getVertex(5)\n"
                        "assert(x == 30 and y == 0)\n"
                        "m.path:setVertex(5, 60, 0)\n"
                        "assert(m.width == 60, m.width)\n"));
}

TEST(ShapesRender, LargeOutlinesAndOffsetCornersDraw)
{
    DisplayRuntime r("shapes-large", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    // The deepest subdivision: 4082 fill and 2050 stroke vertices in one draw each.
    ASSERT_EQ("", r.Run("o = display.newCircle(32, 32, 1000) o:setFillColor(0, 1, 0)\n"
                        "o.strokeWidth = 2 o:setStrokeColor(1, 0, 0)\n"
                        "assert(o.fillVertexCount == 4082)\n"));
    r.Frame();
    EXPECT_EQ(kGreen, PixelAt(0, 0));
    EXPECT_EQ(kGreen, PixelAt(63, 63));
    EXPECT_EQ(kGreen, PixelAt(32, 32));
    EXPECT_EQ("", r.Run("assert(o.strokeVertexCount == 2050, o.strokeVertexCount) o:removeSelf()"));

    // A rectangle with its top-left corner pulled in to (22, 22): drawn with
    // projective texture coordinates (program mode 1), as a quadrilateral.
    ASSERT_EQ("", r.Run("q = display.newRect(32, 32, 40, 40) q:setFillColor(0, 0, 1)\n"
                        "q.path.x1 = 10 q.path.y1 = 10\n"));
    r.Frame();
    Vex::RectObject* rect = Object<Vex::RectObject>(r, "q");
    ASSERT_NE(nullptr, rect);
    EXPECT_EQ(1, rect->GetProgramMode());
    EXPECT_EQ(kBlue, PixelAt(48, 48));
    EXPECT_EQ(kBlue, PixelAt(14, 48));
    EXPECT_EQ(kBlue, PixelAt(48, 14));
    EXPECT_EQ(kBlack, PixelAt(14, 14));
    EXPECT_EQ(kBlack, PixelAt(20, 20));
    // The diagonals cross at the centre: q of the moved corner is 14.1 / 28.3 + 1.
    const Vex::Geometry::Vertex* v = rect->GetShapePath().GetFillGeometry()->GetVertexData();
    EXPECT_NEAR(1.5f, v[0].q, 1e-5);
    EXPECT_NEAR(3.0f, v[3].q, 1e-5);  // the opposite corner: 28.3 / 14.1 + 1
    EXPECT_NEAR(3.0f, v[3].u, 1e-5);  // u, v of (1, 1) times q
    ASSERT_EQ("", r.Run("q.path.x1 = 0 q.path.y1 = 0"));
    r.Frame();
    EXPECT_EQ(0, rect->GetProgramMode());
    EXPECT_EQ(kBlue, PixelAt(14, 14));
    EXPECT_EQ(1.0f, rect->GetShapePath().GetFillGeometry()->GetVertexData()[0].q);
}

TEST(ShapesRender, AContainerWithoutAnchoredChildrenClipsFromItsAnchor)
{
    DisplayRuntime r("shapes-container-anchor", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    // Children not anchored, anchor (0, 0): the clip starts at the container's position.
    ASSERT_EQ("", r.Run("c = display.newContainer(20, 20)\n"
                        "c.anchorChildren = false c.anchorX, c.anchorY = 0, 0 c.x, c.y = 32, 32\n"
                        "child = display.newRect(c, 0, 0, 40, 40) child:setFillColor(1, 0, 0)\n"
                        "local b = c.contentBounds\n"
                        "assert(b.xMin == 32 and b.yMin == 32 and b.xMax == 52 and b.yMax == 52,\n"
                        "  b.xMin .. ' ' .. b.yMin .. ' ' .. b.xMax .. ' ' .. b.yMax)\n"));
    r.Frame();
    EXPECT_EQ(kRed, PixelAt(40, 40));
    EXPECT_EQ(kRed, PixelAt(33, 50));
    EXPECT_EQ(kBlack, PixelAt(25, 25));
    EXPECT_EQ(kBlack, PixelAt(40, 55));
    // Moved off the screen, it is culled like a leaf.
    ASSERT_EQ("", r.Run("c.x = 200"));
    r.Frame();
    Vex::ContainerObject* container = Object<Vex::ContainerObject>(r, "c");
    ASSERT_NE(nullptr, container);
    EXPECT_TRUE(container->IsOffscreen());
}

TEST(ShapesRender, TouchesHitShapesByTheirGeometryAndContainersByTheirRectangle)
{
    DisplayRuntime r("shapes-hits", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run("log = {}\n"
                        "local function listen(o, name) o:addEventListener('touch', function()\n"
                        "  log[#log + 1] = name return true end) end\n"
                        "circle = display.newCircle(16, 16, 10) listen(circle, 'circle')\n"
                        "c = display.newContainer(20, 20) c.x, c.y = 44, 44\n"
                        "inner = display.newRect(c, 0, 0, 40, 40) listen(inner, 'inner')\n"
                        "ring = display.newCircle(16, 48, 8) ring.fill = nil ring.strokeWidth = 4 listen(ring, 'ring')\n"));
    r.Frame();
    auto touch = [&r](float x, float y) {
        r.Run("log = {}");
        TestHitEvent event("touch", x, y, Vex::DisplayObject::kTouchListener);
        r.runtime->DispatchEvent(event);
        r.Run("heard = table.concat(log, ',')");
        return r.Global("heard");
    };
    EXPECT_EQ("circle", touch(16, 16));
    EXPECT_EQ("circle", touch(24, 16));
    EXPECT_EQ("", touch(24, 24));   // inside the bounds, outside the circle
    EXPECT_EQ("inner", touch(44, 44));
    EXPECT_EQ("inner", touch(53, 53));
    EXPECT_EQ("", touch(60, 44));   // on the child, outside the container
    EXPECT_EQ("ring", touch(16 + 8, 48));  // a stroke without a fill is hit on the stroke
    EXPECT_EQ("", touch(16, 48));
}
