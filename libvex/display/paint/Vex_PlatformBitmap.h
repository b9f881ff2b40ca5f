// Blocks of pixels made outside the renderer: decoded images and text from the
// platform, screen read-backs, generated masks and plug-in pixels. A
// PlatformBitmapTexture reads its size, format and pixels from a bitmap; the
// pixels are requested only while the texture is uploaded and released after.
#pragma once

#include "Vex_Allocator.h"
#include "Vex_Rect.h"
#include "Vex_Texture.h"

struct lua_State;

namespace Vex {

class PlatformBitmap {
public:
    // Pixel formats of GetFormat (bytes per pixel in brackets).
    enum Format {
        kUndefined = 0,
        kMask = 1,         // [1] one coverage byte
        kRGB = 2,          // [3] no alpha
        kRGBA = 3,         // [4] alpha byte 0 in the table, texture format 3
        kARGB = 4,         // [4]
        kRGBAOrdered = 5,  // [4] r, g, b, a premultiplied (decoded images)
        kBGRA = 6,         // [4]
        kLuminanceAlpha = 7, // [2]
        kNumFormats
    };

    // Orientations: 1 upright; 2, 3, 4 must be turned by -90, 180, 90 degrees.
    enum Orientation {
        kUp = 1,
        kLeft = 2,
        kDown = 3,
        kRight = 4,
    };

    // Property bits set from the image request flags.
    enum PropertyMask {
        kPropertyPassThrough = 0x1,
        kIsBitsFullResolution = 0x2,
        kIsBitsAutoRotated = 0x4,
        kIsDynamicSelection = 0x8,
    };

    PlatformBitmap();
    virtual ~PlatformBitmap();

    PlatformBitmap(const PlatformBitmap&) = delete;
    PlatformBitmap& operator=(const PlatformBitmap&) = delete;

    virtual const void* Bits(Vex_Allocator* allocator) const = 0;
    virtual void FreeBits() const = 0;
    virtual U32 Width() const = 0;
    virtual U32 Height() const = 0;
    virtual Format GetFormat() const = 0;
    virtual U32 UprightWidth() const { return Width(); }
    virtual U32 UprightHeight() const { return Height(); }
    virtual bool WasScaled() const;
    virtual Real GetScale() const { return 1.0f; }
    virtual bool IsProperty(U32 mask) const { return false; }
    virtual void SetProperty(U32 mask, bool value) {}
    virtual int GetOrientation() const { return kUp; }
    virtual U8 GetByteAlignment() const { return 4; }
    virtual void BeginAccess() const {}
    virtual void EndAccess() const {}

    static U32 BytesPerPixel(int format);
    // Texture format of a bitmap format (1->1, 2->2, 3..6->3 or 4 or 6, ...).
    static Texture::Format ConvertFormat(int format);
    // Bitmap format of a texture format (capture bitmaps): 2->2, 3->3, 4->4,
    // 5->3, 6->6, anything else 3.
    static Format FormatForTexture(int textureFormat);
    U32 NumBytes() const;
    int DegreesToUpright() const;
    static int RelativeAngle(int from, int to);
    // Writes the alpha byte offset (-1 when the format has none); true when
    // a destination was given.
    static bool GetChannelOffsets(int format, S32* alpha);
    // True for a mask bitmap whose byte at (x, y) is above threshold.
    bool HitTest(Vex_Allocator* allocator, int x, int y, U8 threshold) const;

    U8 GetMagFilter() const { return fMagFilter; }
    U8 GetMinFilter() const { return fMinFilter; }
    U8 GetWrapX() const { return fWrapX; }
    U8 GetWrapY() const { return fWrapY; }
    void SetMagFilter(U8 value) { fMagFilter = value; }
    void SetMinFilter(U8 value) { fMinFilter = value; }
    void SetWrapX(U8 value) { fWrapX = value; }
    void SetWrapY(U8 value) { fWrapY = value; }
    // Texture-coordinate normalisation factors (0 counts as 1).
    Real GetNormalizationScaleX() const { return fNormalizationX; }
    Real GetNormalizationScaleY() const { return fNormalizationY; }
    void SetNormalizationScaleX(Real value) { fNormalizationX = value; }
    void SetNormalizationScaleY(Real value) { fNormalizationY = value; }

private:
    U8 fMagFilter;
    U8 fMinFilter;
    U8 fWrapX;
    U8 fWrapY;
    Real fNormalizationX;
    Real fNormalizationY;
};

// A plain malloc'ed buffer (captures, generated masks, gradients).
class BufferBitmap : public PlatformBitmap {
public:
    BufferBitmap(Vex_Allocator* allocator, U32 width, U32 height, Format format, Orientation orientation);
    ~BufferBitmap() override;

    const void* Bits(Vex_Allocator* allocator) const override { return fData; }
    U8* WriteAccess() { return fData; }
    void FreeBits() const override {}
    U32 Width() const override { return fWidth; }
    U32 Height() const override { return fHeight; }
    Format GetFormat() const override { return (Format)fFormat; }
    U32 UprightWidth() const override;
    U32 UprightHeight() const override;
    bool IsProperty(U32 mask) const override { return (fProperties & mask) != 0; }
    void SetProperty(U32 mask, bool value) override;
    int GetOrientation() const override { return fOrientation; }

    // Every 4-byte pixel with a non-zero alpha (byte 3) is unpremultiplied.
    void UndoPremultipliedAlpha();

private:
    U8* fData;
    U32 fWidth;
    U32 fHeight;
    U8 fProperties;
    U8 fFormat;
    U8 fOrientation;
};

// The callback record of a plug-in's external texture.
struct ExternalTextureCallbacks {
    unsigned long size;
    unsigned int (*getWidth)(void* userData);
    unsigned int (*getHeight)(void* userData);
    const void* (*onRequestBitmap)(void* userData);
    void (*onReleaseBitmap)(void* userData);
    int (*getFormat)(void* userData);  // 0 RGBA, 1 mask, 2 RGB, 3 RGBA
    void (*onFinalize)(void* userData);
    int (*onGetField)(lua_State* L, const char* field, void* userData);
};

// Forwards every question to a plug-in's callbacks.
class PlatformPluginBitmap : public PlatformBitmap {
public:
    PlatformPluginBitmap(const ExternalTextureCallbacks& callbacks, void* userData);
    ~PlatformPluginBitmap() override;

    const void* Bits(Vex_Allocator* allocator) const override;
    void FreeBits() const override;
    U32 Width() const override;
    U32 Height() const override;
    Format GetFormat() const override;

    // Finalize callback (once), then every callback is cleared.
    void Teardown();
    // False, with a message, when the plug-in's size does not fit in a
    // texture: a side beyond the largest texture, or more bytes than 32 bits
    // count. Such a bitmap's pixels are never requested.
    bool SizeFits() const;
    static bool SizeFits(U32 width, U32 height, U32 bytesPerPixel);
    int GetField(lua_State* L, const char* field) const;
    void* GetUserData() const { return fUserData; }

private:
    ExternalTextureCallbacks fCallbacks;
    void* fUserData;
    mutable bool fHoldsBits;  // requested and not yet released
};

// A texture over a bitmap it does not own.
class PlatformBitmapTexture : public Texture {
public:
    PlatformBitmapTexture(Vex_Allocator* allocator, PlatformBitmap& bitmap);
    ~PlatformBitmapTexture() override;

    U32 GetWidth() const override;
    U32 GetHeight() const override;
    Format GetFormat() const override;
    Filter GetFilter() const override;
    Wrap GetWrapX() const override;
    Wrap GetWrapY() const override;
    U32 GetSizeInBytes() const override;
    U8 GetByteAlignment() const override;
    const U8* GetData() const override;
    void ReleaseData() override;

    PlatformBitmap& GetBitmap() const { return fBitmap; }
    // The texture deletes the bitmap with itself (its resource died while
    // the texture may still be drawn).
    void AdoptBitmap() { fOwnsBitmap = true; }

private:
    PlatformBitmap& fBitmap;
    bool fOwnsBitmap;
};

} // namespace Vex
