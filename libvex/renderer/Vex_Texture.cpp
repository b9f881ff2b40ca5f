/*
 * Holds the storage and change handling of the CPU-side textures. A bitmap obtains one tightly
 * packed pixel block in its constructor and frees it in its destructor, while volatile and video
 * textures keep only settings and call Invalidate() whenever one is set.
 */
#include "Vex_Texture.h"

#include <cstdlib>

namespace Vex {

U32 Texture::SizeOfFormat(Format format)
{
    switch (format) {
    case kAlpha: return 1;
    case kRGB: return 3;
    case kRGBA:
    case kARGB:
    case kRGBAOrdered:
    case kBGRA: return 4;
    default: return 0;
    }
}

Texture::Texture(Vex_Allocator* allocator) : CPUResource(allocator), fIsRetina(false) {}

U32 Texture::GetSizeInBytes() const
{
    // A format without a size in the table gives 0, and a bitmap of it then has no pixels. A 100
    // by 50 kRGB texture takes 100 * 50 * 3 = 15000 bytes.
    return GetWidth() * GetHeight() * SizeOfFormat(GetFormat());
}

TextureBitmap::TextureBitmap(Vex_Allocator* allocator, U32 width, U32 height, Format format, Filter filter)
    : Texture(allocator), fWidth(width), fHeight(height), fFormat(format), fFilter(filter), fData(nullptr)
{
    Allocate();
}

TextureBitmap::~TextureBitmap()
{
    Deallocate();
}

void TextureBitmap::Allocate()
{
    // An existing block is kept with its pixels, so a repeated call loses nothing. A zero size
    // leaves fData null.
    if (!fData) {
        U32 size = GetSizeInBytes();
        fData = size ? static_cast<U8*>(malloc(size)) : nullptr;
    }
}

void TextureBitmap::Deallocate()
{
    free(fData);
    fData = nullptr;
}

TextureVolatile::TextureVolatile(Vex_Allocator* allocator, U32 width, U32 height, Format format, Filter filter,
    Wrap wrapX, Wrap wrapY)
    : Texture(allocator), fWidth(width), fHeight(height), fFormat(format), fFilter(filter), fWrapX(wrapX), fWrapY(wrapY)
{
}

void TextureVolatile::SetFilter(Filter filter)
{
    fFilter = filter;
    Invalidate();
}

void TextureVolatile::SetWrapX(Wrap wrap)
{
    fWrapX = wrap;
    Invalidate();
}

void TextureVolatile::SetWrapY(Wrap wrap)
{
    fWrapY = wrap;
    Invalidate();
}

VideoTexture::VideoTexture(Vex_Allocator* allocator) : Texture(allocator), fSource(kCamera) {}

void VideoTexture::SetSource(Source source)
{
    fSource = source;
    Invalidate();
}

FrameBufferObject::FrameBufferObject(Vex_Allocator* allocator, Texture* texture)
    : CPUResource(allocator), fTexture(texture)
{
}

} // namespace Vex
