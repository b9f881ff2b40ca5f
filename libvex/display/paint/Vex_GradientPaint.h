// Gradient, composite and camera paints. A gradient paint is a bitmap paint
// over a generated 1 x 32 texture holding a premultiplied two-colour ramp
// (pixel 31 the start colour, pixel 0 the end colour), turned to its
// direction. A composite paint draws two paints together: their textures are
// fill textures 0 and 1, the inputs of composite effects. A camera paint
// shows the shared camera texture.
#pragma once

#include "Vex_BitmapPaint.h"

namespace Vex {

class BufferBitmap;
class TextureFactory;

class GradientPaint : public BitmapPaint {
public:
    enum Direction {
        kUp = 0,
        kRight = 1,
        kDown = 2,
        kLeft = 3,
    };

    // "up", "right", "left"; anything else (null too) is down.
    static Direction StringToDirection(const char* name);
    // Colours packed R | G<<8 | B<<16 | A<<24, not premultiplied; an angle
    // (degrees) of at least 2^-23 in magnitude turns the paint.
    static GradientPaint* New(TextureFactory& factory, U32 color1, U32 color2, int direction, Real angle);

    explicit GradientPaint(const SharedPtr<TextureResource>& texture);

    Paint* AsPaint(Type type) override;
    const Paint* AsPaint(Type type) const override;
    const MLuaUserdataAdapter& GetAdapter() const override;

    // Pixel 31 and pixel 0, as stored (premultiplied).
    U32 GetStartColor() const;
    U32 GetEndColor() const;
    // Store the value unchanged; the ramp between keeps its pixels.
    void SetStartColor(U32 color);
    void SetEndColor(U32 color);

private:
    U32* Pixels() const;
    void DidChangePixels();
};

class CompositePaint : public Paint {
public:
    // Takes both paints.
    CompositePaint(Paint* paint1, Paint* paint2);
    ~CompositePaint() override;

    void UpdateRenderData(RenderData& data) override;
    Texture* GetTexture() const override;
    Paint* AsPaint(Type type) override;
    const Paint* AsPaint(Type type) const override;
    void ApplyTransform(Transform& transform) const override {}
    void ApplyPaintUVTransformations(Array<Vertex2>& vertices) const override;
    PlatformBitmap* GetBitmap() const override { return nullptr; }

    Paint* GetPaint1() const { return fPaint1; }
    Paint* GetPaint2() const { return fPaint2; }

private:
    Paint* fPaint1;
    Paint* fPaint2;
};

class CameraPaint : public Paint {
public:
    explicit CameraPaint(const SharedPtr<TextureResource>& cameraTexture);

    Paint* AsPaint(Type type) override;
    const Paint* AsPaint(Type type) const override;
    // The camera image arrives turned: 90 degrees more.
    void ApplyTransform(Transform& transform) const override;
    PlatformBitmap* GetBitmap() const override { return nullptr; }
};

} // namespace Vex
