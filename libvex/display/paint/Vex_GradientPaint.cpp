/*
 * Builds two-colour ramp textures for gradients, and lets a pair of paints or the camera texture
 * act as one paint. GradientPaint::New premultiplies both colours, fills a bitmap with the ramp
 * and wraps the texture made from it. The colour accessors later work on the end pixels of that
 * bitmap, and a write goes on to DidChangePixels so that it gets drawn. CompositePaint owns two
 * paints and answers queries through them, while CameraPaint only sets its type and adds a quarter
 * turn.
 */
#include "Vex_GradientPaint.h"

#include "Vex_DisplayObject.h"
#include "Vex_GradientPaintAdapter.h"
#include "Vex_PaintAdapter.h"
#include "Vex_PlatformBitmap.h"
#include "Vex_Renderer.h"
#include "Vex_Texture.h"
#include "Vex_TextureFactory.h"
#include "Vex_TextureResource.h"

#include <cmath>
#include <cstring>

namespace Vex {

namespace {

// The 31s in the blend and the 0.96875 in New (31 steps of 32 pixels) follow from this length, so
// they have to change with it.
const U32 kRampLength = 32;

// The bitmap orientation that turns the ramp (pixel 31 the start colour) to
// run in the direction.
PlatformBitmap::Orientation OrientationFor(int direction)
{
    // The default takes kDown and also a number outside the enum, so any int yields an
    // orientation.
    switch (direction) {
    case GradientPaint::kUp: return PlatformBitmap::kUp;
    case GradientPaint::kRight: return PlatformBitmap::kRight;
    case GradientPaint::kLeft: return PlatformBitmap::kLeft;
    default: return PlatformBitmap::kDown;
    }
}

U32 Premultiplied(U32 color)
{
    // Alpha is the top byte. The products are truncated, not rounded: with alpha 128, a red of 200
    // becomes 200 * 128 / 255 = 100.39, stored as 100.
    const U32 a = color >> 24;
    const float f = (float)a / 255.0f;
    const U32 r = (U32)(f * (float)(color & 0xff));
    const U32 g = (U32)(f * (float)((color >> 8) & 0xff));
    const U32 b = (U32)(f * (float)((color >> 16) & 0xff));
    return r | (g << 8) | (b << 16) | (a << 24);
}

} // namespace

// ----------------------------------------------------------------------------
// GradientPaint

GradientPaint::Direction GradientPaint::StringToDirection(const char* name)
{
    // strcmp must not be given null, so a null name goes straight to the default. The match is
    // case-sensitive: "Up" gives kDown.
    if (name) {
        if (std::strcmp(name, "up") == 0) {
            return kUp;
        }
        if (std::strcmp(name, "right") == 0) {
            return kRight;
        }
        if (std::strcmp(name, "left") == 0) {
            return kLeft;
        }
    }
    return kDown;
}

GradientPaint* GradientPaint::New(TextureFactory& factory, U32 color1, U32 color2, int direction, Real angle)
{
    BufferBitmap* bitmap = new BufferBitmap(factory.GetAllocator(), 1, kRampLength, PlatformBitmap::kRGBA,
        direction > kLeft ? PlatformBitmap::kDown : OrientationFor(direction));
    bitmap->SetProperty(PlatformBitmap::kPropertyPassThrough, true);
    // The fill samples from the centre of pixel 0 to the centre of pixel 31.
    bitmap->SetNormalizationScaleY(0.96875f);

    // Premultiplying before the blend makes the pixels in between premultiplied too.
    const U32 start = Premultiplied(color1);
    const U32 end = Premultiplied(color2);
    U32* pixels = reinterpret_cast<U32*>(bitmap->WriteAccess());
    pixels[kRampLength - 1] = start;
    pixels[0] = end;
    for (U32 k = 1; k < kRampLength - 1; ++k) {
        // Pixel k takes k/31 of the start colour and the rest from the end colour. With a start
        // channel of 255 and an end channel of 0, pixel 15 gets 255 * 15 / 31 = 123.4, stored as
        // 123.
        const float t1 = (float)k / 31.0f;
        const float t2 = (float)(31 - k) / 31.0f;
        U32 packed = 0;
        for (U32 shift = 0; shift < 32; shift += 8) {
            const float c1 = (float)((start >> shift) & 0xff);
            const float c2 = (float)((end >> shift) & 0xff);
            packed |= ((U32)std::fma(c1, t1, c2 * t2) & 0xff) << shift;
        }
        pixels[k] = packed;
    }

    SharedPtr<TextureResource> texture = factory.FindOrCreateFromBitmap(bitmap, true);
    if (texture.IsNull()) {
        return nullptr;
    }
    GradientPaint* paint = new GradientPaint(texture);
    // A negligible angle is skipped so that the paint keeps no transform of its own and
    // HasIdentityTransform stays true.
    if (std::fabs(angle) >= 1.1920929e-7f) {
        paint->GetTransform().SetProperty(Transform::kRotation, angle);
    }
    return paint;
}

GradientPaint::GradientPaint(const SharedPtr<TextureResource>& texture) : BitmapPaint(texture)
{
    SetType(PaintTypeGradient);
    Invalidate(PaintDirtyTextureTransform);
}

// Answers to the bitmap type as well, so code that asks for a bitmap paint can use a gradient
// through that interface.
Paint* GradientPaint::AsPaint(Type type)
{
    return (type == PaintTypeBitmap || type == PaintTypeGradient) ? this : nullptr;
}

const Paint* GradientPaint::AsPaint(Type type) const
{
    return const_cast<GradientPaint*>(this)->AsPaint(type);
}

const MLuaUserdataAdapter& GradientPaint::GetAdapter() const
{
    return GradientPaintAdapter::Instance();
}

// The const is cast away because the colour setters write into the bitmap in place. Null without a
// bitmap; the getters then return 0 and the setters do nothing.
U32* GradientPaint::Pixels() const
{
    PlatformBitmap* bitmap = GetBitmap();
    return bitmap ? reinterpret_cast<U32*>(const_cast<void*>(bitmap->Bits(nullptr))) : nullptr;
}

U32 GradientPaint::GetStartColor() const
{
    const U32* pixels = Pixels();
    return pixels ? pixels[kRampLength - 1] : 0;
}

U32 GradientPaint::GetEndColor() const
{
    const U32* pixels = Pixels();
    return pixels ? pixels[0] : 0;
}

void GradientPaint::SetStartColor(U32 color)
{
    if (U32* pixels = Pixels()) {
        // Stored as given, with none of the premultiplying that New does, so GetStartColor returns
        // exactly this value.
        pixels[kRampLength - 1] = color;
        DidChangePixels();
    }
}

void GradientPaint::SetEndColor(U32 color)
{
    if (U32* pixels = Pixels()) {
        pixels[0] = color;
        DidChangePixels();
    }
}

// The setters write through a plain pointer, which tells nobody. Both the texture and the
// observing display object therefore have to be invalidated here, and either may be absent.
void GradientPaint::DidChangePixels()
{
    if (Texture* texture = GetTexture()) {
        texture->Invalidate();
    }
    if (DisplayObject* observer = GetObserver()) {
        observer->InvalidateDisplay();
    }
}

// ----------------------------------------------------------------------------
// CompositePaint

CompositePaint::CompositePaint(Paint* paint1, Paint* paint2) : Paint(), fPaint1(paint1), fPaint2(paint2)
{
    SetType(PaintTypeComposite);
}

CompositePaint::~CompositePaint()
{
    delete fPaint2;
    fPaint2 = nullptr;
    delete fPaint1;
    fPaint1 = nullptr;
}

void CompositePaint::UpdateRenderData(RenderData& data)
{
    // The base call comes first so that the two fill textures set below have the last word.
    Paint::UpdateRenderData(data);
    data.fFillTexture0 = fPaint1 ? fPaint1->GetTexture() : nullptr;
    data.fFillTexture1 = fPaint2 ? fPaint2->GetTexture() : nullptr;
}

Texture* CompositePaint::GetTexture() const
{
    return fPaint1 ? fPaint1->GetTexture() : nullptr;
}

Paint* CompositePaint::AsPaint(Type type)
{
    // A colour request stops at the composite itself. Other types go to the first paint and then
    // the second: with a gradient first and a camera second, PaintTypeCamera finds the second.
    if (type == PaintTypeColor) {
        return this;
    }
    Paint* p = fPaint1 ? fPaint1->AsPaint(type) : nullptr;
    return p ? p : (fPaint2 ? fPaint2->AsPaint(type) : nullptr);
}

const Paint* CompositePaint::AsPaint(Type type) const
{
    return const_cast<CompositePaint*>(this)->AsPaint(type);
}

void CompositePaint::ApplyPaintUVTransformations(Array<Vertex2>& vertices) const
{
    // There is one set of vertices for both textures, so only the first paint maps it; mapping it
    // again for the second would compound the two.
    if (fPaint1) {
        fPaint1->ApplyPaintUVTransformations(vertices);
    }
}

// ----------------------------------------------------------------------------
// CameraPaint

CameraPaint::CameraPaint(const SharedPtr<TextureResource>& cameraTexture) : Paint(cameraTexture)
{
    SetType(PaintTypeCamera);
    Invalidate(PaintDirtyTextureTransform);
}

Paint* CameraPaint::AsPaint(Type type)
{
    // Unlike a gradient, this is no bitmap paint: a request for PaintTypeBitmap gives null.
    return type == PaintTypeCamera ? this : nullptr;
}

const Paint* CameraPaint::AsPaint(Type type) const
{
    return const_cast<CameraPaint*>(this)->AsPaint(type);
}

void CameraPaint::ApplyTransform(Transform& transform) const
{
    transform.Rotate(90.0f);
}

} // namespace Vex
