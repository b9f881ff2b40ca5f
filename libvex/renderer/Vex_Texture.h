// CPU-side textures (bitmap, volatile and video) and frame-buffer objects.
#pragma once

#include "Vex_CPUResource.h"

namespace Vex {

class Texture : public CPUResource {
public:
    // Pixel formats. Rows are tightly packed; four-byte formats differ in byte order.
    typedef enum _Format {
        kUnknownFormat = 0,
        kAlpha = 1,          // 1 byte: masks and alpha-only images
        kRGB = 2,            // 3 bytes r, g, b
        kRGBA = 3,           // 4 bytes r, g, b, a
        kARGB = 4,           // 4 bytes a, r, g, b
        kRGBAOrdered = 5,    // 4 bytes r, g, b, a (the bitmap order with alpha last)
        kBGRA = 6,           // 4 bytes b, g, r, a
        kLuminanceAlpha = 7, // 2 bytes; no storage in a TextureBitmap

        kNumFormats
    } Format;

    typedef enum _Filter {
        kNearest = 0,
        kLinear,

        kNumFilterTypes
    } Filter;

    typedef enum _Wrap {
        kClampToEdgeWrap = 0,
        kRepeatWrap,
        kMirroredRepeatWrap,

        kNumWrapTypes
    } Wrap;

    // Bytes per pixel of the format table (0 for format 0, 7 and others).
    static U32 SizeOfFormat(Format format);

    explicit Texture(Vex_Allocator* allocator);

    ResourceType GetType() const override { return kTexture; }

    virtual U32 GetWidth() const = 0;
    virtual U32 GetHeight() const = 0;
    virtual Format GetFormat() const = 0;
    virtual Filter GetFilter() const = 0;
    virtual Wrap GetWrapX() const { return kClampToEdgeWrap; }
    virtual Wrap GetWrapY() const { return kClampToEdgeWrap; }
    virtual U32 GetSizeInBytes() const;
    virtual U8 GetByteAlignment() const { return 4; }
    virtual const U8* GetData() const { return nullptr; }
    virtual void ReleaseData() {}
    virtual void SetFilter(Filter) {}
    virtual void SetWrapX(Wrap) {}
    virtual void SetWrapY(Wrap) {}

    bool IsRetina() const { return fIsRetina; }
    void SetRetina(bool value) { fIsRetina = value; }

private:
    bool fIsRetina;
};

// A texture that owns its pixels.
class TextureBitmap : public Texture {
public:
    TextureBitmap(Vex_Allocator* allocator, U32 width, U32 height, Format format, Filter filter);
    ~TextureBitmap() override;

    void Allocate() override;
    void Deallocate() override;

    U32 GetWidth() const override { return fWidth; }
    U32 GetHeight() const override { return fHeight; }
    Format GetFormat() const override { return fFormat; }
    Filter GetFilter() const override { return fFilter; }
    const U8* GetData() const override { return fData; }
    U8* WriteAccess() { return fData; }
    void ReleaseData() override {}

private:
    U32 fWidth;
    U32 fHeight;
    Format fFormat;
    Filter fFilter;
    U8* fData;
};

// A texture without pixels that exists to be rendered into.
class TextureVolatile : public Texture {
public:
    TextureVolatile(Vex_Allocator* allocator, U32 width, U32 height, Format format, Filter filter,
        Wrap wrapX, Wrap wrapY);

    U32 GetWidth() const override { return fWidth; }
    U32 GetHeight() const override { return fHeight; }
    Format GetFormat() const override { return fFormat; }
    Filter GetFilter() const override { return fFilter; }
    Wrap GetWrapX() const override { return fWrapX; }
    Wrap GetWrapY() const override { return fWrapY; }
    void SetFilter(Filter filter) override;
    void SetWrapX(Wrap wrap) override;
    void SetWrapY(Wrap wrap) override;

private:
    U32 fWidth;
    U32 fHeight;
    Format fFormat;
    Filter fFilter;
    Wrap fWrapX;
    Wrap fWrapY;
};

// The camera texture. Its pixels come from the platform's camera object.
class VideoTexture : public Texture {
public:
    typedef enum _Source {
        kCamera = 0,
        kFrontCamera,
    } Source;

    explicit VideoTexture(Vex_Allocator* allocator);

    ResourceType GetType() const override { return kVideoTexture; }
    U32 GetWidth() const override { return 100; }
    U32 GetHeight() const override { return 100; }
    Format GetFormat() const override { return kAlpha; }
    Filter GetFilter() const override { return kLinear; }

    Source GetSource() const { return fSource; }
    void SetSource(Source source);

private:
    Source fSource;
};

// Names a texture as a render target.
class FrameBufferObject : public CPUResource {
public:
    FrameBufferObject(Vex_Allocator* allocator, Texture* texture);

    ResourceType GetType() const override { return kFrameBufferObject; }
    Texture* GetTexture() const { return fTexture; }

private:
    Texture* fTexture;
};

} // namespace Vex
