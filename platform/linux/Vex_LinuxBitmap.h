// Bitmaps of image files decoded with libpng and libjpeg, and saving of
// bitmaps as PNG or JPEG files. A file bitmap reads the image's size (and a
// JPEG's EXIF orientation) when it is made and decodes the pixels on the
// first Bits request: four bytes r, g, b, a premultiplied (format 5), or one
// luminance byte for masks (format 1). Images larger than the screen (rounded
// up to powers of two) are scaled down unless full resolution is asked for;
// large ones are reduced while they are decoded, so that decoding holds little
// more than the kept pixels.
#pragma once

#include "Vex_PlatformBitmap.h"

#include <string>

namespace Vex {

class LinuxFileBitmap : public PlatformBitmap {
public:
    // Orientation codes: 1 upright, 3 upside down, 0 and 2 the quarter turns
    // (0: EXIF 5 and 6, turned clockwise to be upright; 2: EXIF 7 and 8).
    enum { kQuarterClockwise = 0, kUpright = 1, kQuarterCounterClockwise = 2, kUpsideDown = 3 };
    // The mirrored EXIF orientations have their stored pixels flipped when
    // decoded, which leaves the turn of their orientation code: 2 and 4 left
    // to right, 5 and 7 top to bottom.
    enum Mirror { kNoMirror = 0, kMirrorColumns = 1, kMirrorRows = 2 };

    // screenWidth and screenHeight are the screen's pixel size (0: none);
    // maxTextureSize 0 asks the renderer. A file that cannot be decoded
    // still gives a bitmap, of size 0 x 0, whose pixels are null.
    LinuxFileBitmap(const char* path, bool isMask, int screenWidth, int screenHeight, int maxTextureSize = 0);
    ~LinuxFileBitmap() override;

    const void* Bits(Vex_Allocator* allocator) const override;
    void FreeBits() const override;
    U32 Width() const override;
    U32 Height() const override;
    Format GetFormat() const override { return fIsMask ? kMask : kRGBAOrdered; }
    U32 UprightWidth() const override;
    U32 UprightHeight() const override;
    bool WasScaled() const override { return fScale > 0.0f; }
    Real GetScale() const override { return fScale > 0.0f ? fScale : 1.0f; }
    bool IsProperty(U32 mask) const override { return (fProperties & mask) != 0; }
    void SetProperty(U32 mask, bool value) override;
    int GetOrientation() const override { return fOrientationCode; }

    bool HasImage() const { return fImageWidth > 0 && fImageHeight > 0; }
    U32 GetImageWidth() const { return fImageWidth; }
    U32 GetImageHeight() const { return fImageHeight; }
    // Degrees (clockwise, y down) that turn the stored pixels upright.
    int OrientationAngle() const;

    // Images of more pixels than this are refused (a warning, size 0 x 0)
    // when their header is read.
    static constexpr U64 kMaxPixels = (U64)1 << 28;
    // Images to be scaled down whose whole 4-byte pixels would take more than
    // this many bytes are reduced as they are decoded (JPEG: DCT scaling,
    // then both: rows box-filtered into the kept size). Returns the previous
    // limit (tests change it).
    static size_t SetWholeDecodeLimit(size_t bytes);

    // The scale of a W x H image: -1 when it is not scaled.
    static float CalculateScale(U32 width, U32 height, bool fullResolution, int screenWidth, int screenHeight,
                                int maxTextureSize);
    // EXIF orientation (1..8) read from an APP1 payload, 0 when there is none.
    static int ReadExifOrientation(const U8* data, size_t size);
    static int OrientationCodeForExif(int exif);
    static Mirror MirrorForExif(int exif);

private:
    void CalculateScale();
    U32 StoredWidth() const;
    U32 StoredHeight() const;
    bool IsQuarterTurn() const;
    // Decodes the file into 4-byte premultiplied pixels of the image's size.
    U8* Decode() const;
    // Decodes the file into 4-byte premultiplied pixels of dw x dh, holding
    // little more than those.
    U8* DecodeReduced(U32 dw, U32 dh) const;

    std::string fPath;
    U32 fImageWidth;
    U32 fImageHeight;
    int fScreenWidth;
    int fScreenHeight;
    int fMaxTextureSize;
    float fScale;
    U8 fOrientationCode;
    U8 fMirror;
    U8 fProperties;
    bool fIsMask;
    bool fIsJpeg;
    mutable U8* fBits;
};

// Writes the bitmap's pixels to path: JPEG (quality 0..1) unless the lower
// case path ends in "png". Pixels are taken as they are (not premultiplied)
// and turned upright. False when the file cannot be written.
bool LinuxSaveBitmap(const PlatformBitmap& bitmap, Vex_Allocator* allocator, const char* path, float quality);

// Turns 4-byte or 1-byte pixels by 90, -90 (clockwise, y down) or 180
// degrees into a new malloc'ed buffer; width and height become the result's.
U8* LinuxRotatePixels(const U8* pixels, U32& width, U32& height, U32 bytesPerPixel, int degrees);

} // namespace Vex
