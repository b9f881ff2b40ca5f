// The paint base without a display: what each change forwards to the object
// that owns the paint, the blend state copied into render data, the colours
// written into vertices (modulated, premultiplied, multiplied into per-vertex
// colours) and the colour bytes made of any Lua number.
#include "Vex_Geometry.h"
#include "Vex_Paint.h"
#include "Vex_Renderer.h"
#include "Vex_ShapeObject.h"
#include "Vex_ShapePath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using Vex::DisplayObject;
using Vex::Paint;

namespace {

// A shape outside any scene observing its colour fill; its dirty bits can
// be cleared to see what a paint change forwards.
struct TestShape : public Vex::ShapeObject {
    TestShape()
        : Vex::ShapeObject(Vex::ShapePath::NewCircle(nullptr, 10)),
          paint(Paint::NewColorPacked(nullptr, Vex::SharedPtr<Vex::TextureResource>(), 0xFFFFFFFFu))
    {
        SetFill(paint);
        ClearDirty(0xffff);
    }
    Paint* paint;
};

} // namespace

TEST(Paint, ChangesReachTheOwnerOnlyWhenSomethingChanged)
{
    Paint paint(Vex::SharedPtr<Vex::TextureResource>(), 0xFF0000FFu);
    EXPECT_EQ(Paint::PaintTypeColor, paint.GetType());
    EXPECT_FALSE(paint.IsTexturedPaint());
    EXPECT_EQ(Paint::PaintDirtyBlend, paint.GetDirtyFlags());
    EXPECT_TRUE(paint.IsVisible());
    EXPECT_EQ(&paint, paint.AsPaint(Paint::PaintTypeColor));
    EXPECT_EQ(nullptr, paint.AsPaint(Paint::PaintTypeBitmap));
    Vex::Real dx = 0, dy = 0;
    EXPECT_FALSE(paint.GetTrimmedFrameOffset(dx, dy, true));

    // Without an owner nothing is forwarded, and nothing breaks.
    paint.SetColor(0x00FFFFFFu);
    EXPECT_FALSE(paint.IsVisible());
    paint.Invalidate(Paint::PaintDirtyTextureTransform);
    EXPECT_TRUE(paint.IsDirty(Paint::PaintDirtyTextureTransform));

    TestShape o;
    // The same colour, blend type, mode or equation again: no bit.
    o.paint->SetColor(0xFFFFFFFFu);
    o.paint->SetBlendType(Vex::RenderTypes::kNormal);
    o.paint->SetBlendMode(Vex::BlendMode());
    o.paint->SetBlendEquation(Vex::RenderTypes::kAddEquation);
    EXPECT_EQ(0, o.GetDirtyFlags());

    struct Case {
        const char* what;
        void (*change)(Paint&);
        U16 bits;
    };
    const Case cases[] = {
        {"colour", [](Paint& p) { p.SetColor(0xFF00FF00u); }, DisplayObject::DirtyColor},
        {"blend type", [](Paint& p) { p.SetBlendType(Vex::RenderTypes::kAdditive); }, DisplayObject::DirtyPaint},
        {"blend mode", [](Paint& p) { p.SetBlendMode(Vex::BlendMode(Vex::RenderTypes::kScreen, true)); },
         DisplayObject::DirtyPaint},
        {"blend equation", [](Paint& p) { p.SetBlendEquation(Vex::RenderTypes::kSubtractEquation); },
         DisplayObject::DirtyPaint},
        {"vertex data", [](Paint& p) { p.Invalidate(Paint::PaintDirtyVertexData); }, DisplayObject::DirtyColor},
        {"uniforms", [](Paint& p) { p.Invalidate(Paint::PaintDirtyUniforms); }, DisplayObject::DirtyPaint},
        {"texture transform", [](Paint& p) { p.Invalidate(Paint::PaintDirtyTextureTransform); },
         DisplayObject::DirtyGeometry},
        {"nothing forwarded", [](Paint& p) { p.Invalidate(0x40); }, 0},
    };
    for (const Case& c : cases) {
        TestShape fresh;
        c.change(*fresh.paint);
        // A geometry bit also marks the stage bounds.
        EXPECT_EQ(c.bits, fresh.GetDirtyFlags() & ~DisplayObject::DirtyStageBounds) << c.what;
    }
    EXPECT_EQ(Vex::RenderTypes::kAdditive, [] {
        Paint p(Vex::SharedPtr<Vex::TextureResource>(), 0xFFFFFFFFu);
        p.SetBlendType(Vex::RenderTypes::kAdditive);
        return p.GetBlendType();
    }());
}

TEST(Paint, RenderDataGetsTheBlendStateOnce)
{
    Paint paint(Vex::SharedPtr<Vex::TextureResource>(), 0xFFFFFFFFu);
    paint.SetBlendType(Vex::RenderTypes::kMultiply);
    Vex::RenderData data;
    paint.UpdateRenderData(data);
    EXPECT_EQ(Vex::BlendMode(Vex::RenderTypes::kMultiply, true), data.fBlendMode);
    EXPECT_FALSE(paint.IsDirty(Paint::PaintDirtyBlend));
    EXPECT_EQ(nullptr, data.fFillTexture0);

    // A later copy without a change leaves what the render data holds.
    data.fBlendMode = Vex::BlendMode();
    paint.UpdateRenderData(data);
    EXPECT_EQ(Vex::BlendMode(), data.fBlendMode);
    paint.SetBlendEquation(Vex::RenderTypes::kDisabledEquation);
    paint.UpdateRenderData(data);
    EXPECT_EQ(Vex::RenderTypes::kDisabledEquation, data.fBlendEquation);
    EXPECT_EQ(Vex::BlendMode(Vex::RenderTypes::kMultiply, true), data.fBlendMode);

    // Uniform changes null the user uniforms (there is no effect to give any).
    Vex::Uniform* marker = reinterpret_cast<Vex::Uniform*>(&data);
    data.fUserUniform0 = marker;
    paint.UpdateRenderData(data);
    EXPECT_EQ(marker, data.fUserUniform0);
    paint.Invalidate(Paint::PaintDirtyUniforms);
    paint.UpdateRenderData(data);
    EXPECT_EQ(nullptr, data.fUserUniform0);
}

TEST(Paint, VertexColorsAreModulatedPremultipliedAndMultiplied)
{
    Vex::Geometry geometry(nullptr, Vex::Geometry::kTriangleStrip, 4, 0, false);
    geometry.SetVerticesUsed(4);
    Vex::Geometry::Vertex* v = geometry.GetVertexData();
    for (int i = 0; i < 4; ++i) {
        v[i].Zero();
        v[i].ux = 7;
    }

    Paint red(Vex::SharedPtr<Vex::TextureResource>(), Vex::RGBA::Make(255, 0, 0, 255).Packed());
    red.WriteVertexColors(&geometry, 255);
    EXPECT_EQ(255, v[0].rs);
    EXPECT_EQ(255, v[3].as);
    EXPECT_EQ(7, v[0].ux);  // no effect values to write
    // Alpha 128 on 255 gives 127; premultiplied red 255 x 127 >> 8 = 126.
    red.WriteVertexColors(&geometry, 128);
    EXPECT_EQ(126, v[1].rs);
    EXPECT_EQ(127, v[1].as);
    // Half alpha in the colour: the same bytes.
    Paint halfRed(Vex::SharedPtr<Vex::TextureResource>(), Vex::RGBA::Make(255, 0, 0, 127).Packed());
    halfRed.WriteVertexColors(&geometry, 255);
    EXPECT_EQ(126, v[2].rs);
    EXPECT_EQ(127, v[2].as);
    // Marked vertex data (new vertices) gets its effect values written.
    halfRed.Invalidate(Paint::PaintDirtyVertexData);
    halfRed.WriteVertexColors(&geometry, 255);
    EXPECT_EQ(0, v[0].ux);
    EXPECT_FALSE(halfRed.IsDirty(Paint::PaintDirtyVertexData));

    // Per-vertex colours: copied under white, multiplied (shift by 8) otherwise.
    Vex::Array<U32> colors(nullptr);
    geometry.AttachPerVertexColors(&colors, 4);
    geometry.SetVertexColor(1, Vex::RGBA::Make(255, 128, 0, 255).Packed());
    Paint white(Vex::SharedPtr<Vex::TextureResource>(), 0xFFFFFFFFu);
    white.WriteVertexColors(&geometry, 255);
    EXPECT_EQ(255, v[1].rs);
    EXPECT_EQ(128, v[1].gs);
    EXPECT_EQ(255, v[0].gs);
    Paint gray(Vex::SharedPtr<Vex::TextureResource>(), Vex::RGBA::Make(255, 255, 255, 254).Packed());
    gray.WriteVertexColors(&geometry, 255);
    EXPECT_EQ(252, v[1].rs);  // 255 premultiplied by 254 is 253; 255 x 253 >> 8
    EXPECT_EQ(126, v[1].gs);
    Paint blue(Vex::SharedPtr<Vex::TextureResource>(), Vex::RGBA::Make(0, 0, 255, 255).Packed());
    blue.WriteVertexColors(&geometry, 255);
    EXPECT_EQ(254, v[0].bs);
    EXPECT_EQ(0, v[0].rs);
}

TEST(Paint, ColorBytesFromAnyNumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        U8 unit;
        U8 integer;
    } cases[] = {
        {0, 0, 0},      {1, 255, 1},      {0.5, 127, 0},     {-0.5, 0, 0},      {2, 255, 2},
        {255, 255, 255}, {256, 255, 0},   {300, 255, 44},    {-1, 0, 255},      {-256, 0, 0},
        {nan, 0, 0},    {inf, 255, 0},    {-inf, 0, 0},      {1e300, 255, 0},   {-1e300, 0, 0},
        {4294967551.0, 255, 255},         {1.9, 255, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.unit, Paint::ByteForUnit(c.value)) << c.value;
        EXPECT_EQ(c.integer, Paint::ByteForInteger(c.value)) << c.value;
    }
    EXPECT_TRUE(Paint::ColorsDiffer(nullptr, nullptr));
    Paint a(Vex::SharedPtr<Vex::TextureResource>(), 1u);
    Paint b(Vex::SharedPtr<Vex::TextureResource>(), 1u);
    EXPECT_TRUE(Paint::ColorsDiffer(&a, nullptr));
    EXPECT_FALSE(Paint::ColorsDiffer(&a, &b));
    b.SetColor(2u);
    EXPECT_TRUE(Paint::ColorsDiffer(&a, &b));
}
