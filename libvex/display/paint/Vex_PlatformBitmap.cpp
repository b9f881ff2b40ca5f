/*
 * Supplies the pixel sources that textures upload from, and the adapter that presents one as a
 * Texture. The base class builds format tables, orientation arithmetic and mask hit testing on top
 * of virtual size, format and pixel queries. BufferBitmap answers those queries from its own
 * memory, while PlatformPluginBitmap passes them to callbacks. PlatformBitmapTexture keeps no copy
 * of the answers, so its getters reflect the bitmap's present state. Pixels flow from Bits through
 * GetData, and ReleaseData ends that access through FreeBits.
 */
#include "Vex_PlatformBitmap.h"

#include "Vex_Console.h"
#include "Vex_RenderTypes.h"
#include "Vex_Renderer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Vex {

// ----------------------------------------------------------------------------
// PlatformBitmap

PlatformBitmap::PlatformBitmap()
    : fMagFilter(0), fMinFilter(0), fWrapX(0), fWrapY(0), fNormalizationX(0.0f), fNormalizationY(0.0f)
{
}

PlatformBitmap::~PlatformBitmap() = default;

bool PlatformBitmap::WasScaled() const
{
    // The tolerance keeps rounding noise in a computed scale from counting as scaling; the base
    // GetScale of 1 gives false.
    const Real scale = GetScale();
    return scale > 1.000001f || scale < 0.999999f;
}

U32 PlatformBitmap::BytesPerPixel(int format)
{
    switch (format) {
    case kMask: return 1;
    case kRGB: return 3;
    case kRGBA:
    case kARGB:
    case kRGBAOrdered:
    case kBGRA: return 4;
    case kLuminanceAlpha: return 2;
    // A format outside the table, kUndefined included, yields 0, which makes NumBytes zero and
    // leaves a BufferBitmap without memory.
    default: return 0;
    }
}

Texture::Format PlatformBitmap::ConvertFormat(int format)
{
    switch (format) {
    case kMask: return Texture::kAlpha;
    case kRGB: return Texture::kRGB;
    case kRGBA: return Texture::kRGBA;
    case kARGB: return Texture::kARGB;
    // Shares its result with kRGBA, so converting back through FormatForTexture gives kRGBA, not
    // kRGBAOrdered.
    case kRGBAOrdered: return Texture::kRGBA;
    case kBGRA: return Texture::kBGRA;
    case kLuminanceAlpha: return Texture::kLuminanceAlpha;
    default: return Texture::kRGBA;
    }
}

PlatformBitmap::Format PlatformBitmap::FormatForTexture(int textureFormat)
{
    switch (textureFormat) {
    case Texture::kRGB: return kRGB;
    case Texture::kRGBA: return kRGBA;
    case Texture::kARGB: return kARGB;
    case Texture::kRGBAOrdered: return kRGBA;
    case Texture::kBGRA: return kBGRA;
    default: return kRGBA;
    }
}

U32 PlatformBitmap::NumBytes() const
{
    return BytesPerPixel(GetFormat()) * Width() * Height();
}

int PlatformBitmap::DegreesToUpright() const
{
    // Bits that were rotated already must not be turned a second time, whatever orientation is
    // stored.
    if (IsProperty(kIsBitsAutoRotated)) {
        return 0;
    }
    return RelativeAngle(GetOrientation(), kUp);
}

int PlatformBitmap::RelativeAngle(int from, int to)
{
    if (from == to) {
        return 0;
    }
    // Three steps one way equal one quarter turn the other way. From kRight (4) to kUp (1) the
    // difference is -3, so the result is 90.
    const S8 d = (S8)(to - from);
    switch (d) {
    case 1:
    case 2:
    case -1:
    case -2: return d * 90;
    case 3: return -90;
    case -3: return 90;
    default: return 0;
    }
}

bool PlatformBitmap::GetChannelOffsets(int format, S32* alpha)
{
    if (!alpha) {
        return false;
    }
    switch (format) {
    case kRGBA:
    case kARGB: *alpha = 0; break;
    case kRGBAOrdered:
    case kBGRA: *alpha = 3; break;
    default: *alpha = -1; break;
    }
    return true;
}

bool PlatformBitmap::HitTest(Vex_Allocator* allocator, int x, int y, U8 threshold) const
{
    if (x < 0 || y < 0 || (U32)x >= Width() || (U32)y >= Height()) {
        return false;
    }
    bool result = false;
    BeginAccess();
    if (GetFormat() == kMask) {
        const U8* bits = static_cast<const U8*>(Bits(allocator));
        if (bits) {
            // Rows are read without padding, one byte per pixel: at width 8, pixel (3, 2) is byte
            // 19. The comparison is strict, so a threshold of 255 hits nothing.
            result = bits[(size_t)x + (size_t)y * Width()] > threshold;
        }
    }
    EndAccess();
    return result;
}

// ----------------------------------------------------------------------------
// BufferBitmap

BufferBitmap::BufferBitmap(Vex_Allocator* allocator, U32 width, U32 height, Format format, Orientation orientation)
    : fData(nullptr), fWidth(width), fHeight(height), fProperties(0), fFormat((U8)format), fOrientation((U8)orientation)
{
    // A zero side or an unknown format gives no buffer, so users of WriteAccess have to test for
    // null. malloc leaves the pixels unset until someone writes them.
    const size_t size = (size_t)width * height * BytesPerPixel(format);
    fData = size ? static_cast<U8*>(malloc(size)) : nullptr;
}

BufferBitmap::~BufferBitmap()
{
    free(fData);
}

U32 BufferBitmap::UprightWidth() const
{
    // A quarter turn swaps the sides: a 100 x 50 buffer marked kLeft has an angle of -90, so its
    // upright width is 50. A half turn keeps them.
    const int angle = RelativeAngle(fOrientation, kUp);
    return (angle == 90 || angle == -90) ? fHeight : fWidth;
}

U32 BufferBitmap::UprightHeight() const
{
    const int angle = RelativeAngle(fOrientation, kUp);
    return (angle == 90 || angle == -90) ? fWidth : fHeight;
}

void BufferBitmap::SetProperty(U32 mask, bool value)
{
    fProperties = value ? (U8)(fProperties | mask) : (U8)(fProperties & ~mask);
}

void BufferBitmap::UndoPremultipliedAlpha()
{
    if (fData && BytesPerPixel(fFormat) == 4) {
        RGBA::UndoPremultipliedAlpha(fData, (size_t)fWidth * fHeight);
    }
}

// ----------------------------------------------------------------------------
// PlatformPluginBitmap

PlatformPluginBitmap::PlatformPluginBitmap(const ExternalTextureCallbacks& callbacks, void* userData)
    : fCallbacks(callbacks), fUserData(userData), fHoldsBits(false)
{
}

PlatformPluginBitmap::~PlatformPluginBitmap()
{
    Teardown();
}

void PlatformPluginBitmap::Teardown()
{
    if (fCallbacks.onFinalize) {
        fCallbacks.onFinalize(fUserData);
    }
    // With the callbacks cleared, a later call, such as the one from the destructor, skips the
    // finalizer. Size queries then give 0 and Bits gives null.
    memset(&fCallbacks, 0, sizeof fCallbacks);
}

bool PlatformPluginBitmap::SizeFits() const
{
    return SizeFits(Width(), Height(), BytesPerPixel(GetFormat()));
}

bool PlatformPluginBitmap::SizeFits(U32 width, U32 height, U32 bytesPerPixel)
{
    const S32 maxSize = Renderer::GetMaxTextureSize();
    // The 64-bit product catches totals that would wrap in 32 bits: 32768 x 32768 pixels of 4
    // bytes come to 4294967296, one more than UINT32_MAX.
    const uint64_t bytes = (uint64_t)width * height * bytesPerPixel;
    if (width > (U32)maxSize || height > (U32)maxSize || bytes > UINT32_MAX) {
        Vex_SystemLog("ERROR: TextureResourceExternal - a bitmap of %u x %u pixels (%u bytes each) does not fit in a "
                      "texture\n",
                      width, height, bytesPerPixel);
        return false;
    }
    return true;
}

const void* PlatformPluginBitmap::Bits(Vex_Allocator*) const
{
    if (!fCallbacks.onRequestBitmap || !SizeFits()) {
        return nullptr;
    }
    const void* bits = fCallbacks.onRequestBitmap(fUserData);
    // Set even when the callback returned null, so FreeBits still pairs the request with a
    // release.
    fHoldsBits = true;
    if (!bits) {
        Vex_SystemLog("ERROR: TextureResourceExternal - received null pointer for bitmap data\n");
    }
    return bits;
}

void PlatformPluginBitmap::FreeBits() const
{
    const bool holds = fHoldsBits;
    // Clearing the flag before the callback keeps a nested or repeated FreeBits from releasing the
    // same request twice.
    fHoldsBits = false;
    if (holds && fCallbacks.onReleaseBitmap) {
        fCallbacks.onReleaseBitmap(fUserData);
    }
}

U32 PlatformPluginBitmap::Width() const
{
    return fCallbacks.getWidth ? fCallbacks.getWidth(fUserData) : 0;
}

U32 PlatformPluginBitmap::Height() const
{
    return fCallbacks.getHeight ? fCallbacks.getHeight(fUserData) : 0;
}

PlatformBitmap::Format PlatformPluginBitmap::GetFormat() const
{
    if (!fCallbacks.getFormat) {
        return kRGBA;
    }
    switch (fCallbacks.getFormat(fUserData)) {
    case 1: return kMask;
    case 2: return kRGB;
    default: return kRGBA;
    }
}

int PlatformPluginBitmap::GetField(lua_State* L, const char* field) const
{
    return fCallbacks.onGetField ? fCallbacks.onGetField(L, field, fUserData) : 0;
}

// ----------------------------------------------------------------------------
// PlatformBitmapTexture

PlatformBitmapTexture::PlatformBitmapTexture(Vex_Allocator* allocator, PlatformBitmap& bitmap)
    : Texture(allocator), fBitmap(bitmap), fOwnsBitmap(false)
{
}

PlatformBitmapTexture::~PlatformBitmapTexture()
{
    // Until AdoptBitmap is called the bitmap belongs to someone else and must outlive this
    // texture, which holds a bare reference.
    if (fOwnsBitmap) {
        delete &fBitmap;
    }
}

U32 PlatformBitmapTexture::GetWidth() const
{
    return fBitmap.Width();
}

U32 PlatformBitmapTexture::GetHeight() const
{
    return fBitmap.Height();
}

Texture::Format PlatformBitmapTexture::GetFormat() const
{
    return PlatformBitmap::ConvertFormat(fBitmap.GetFormat());
}

Texture::Filter PlatformBitmapTexture::GetFilter() const
{
    // The magnification filter alone decides; the bitmap's minification filter is not consulted
    // here.
    return RenderTypes::Convert((RenderTypes::TextureFilter)fBitmap.GetMagFilter());
}

Texture::Wrap PlatformBitmapTexture::GetWrapX() const
{
    return RenderTypes::Convert((RenderTypes::TextureWrap)fBitmap.GetWrapX());
}

Texture::Wrap PlatformBitmapTexture::GetWrapY() const
{
    return RenderTypes::Convert((RenderTypes::TextureWrap)fBitmap.GetWrapY());
}

U32 PlatformBitmapTexture::GetSizeInBytes() const
{
    return fBitmap.NumBytes();
}

U8 PlatformBitmapTexture::GetByteAlignment() const
{
    return fBitmap.GetByteAlignment();
}

const U8* PlatformBitmapTexture::GetData() const
{
    return static_cast<const U8*>(fBitmap.Bits(GetAllocator()));
}

void PlatformBitmapTexture::ReleaseData()
{
    fBitmap.FreeBits();
}

} // namespace Vex
