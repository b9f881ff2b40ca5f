// Platform bitmaps: the format tables, buffer bitmaps, and the Linux file
// bitmaps decoded with libpng and libjpeg (premultiplied pixels, masks as
// luminance, EXIF orientation, the downscale rule) and saved as PNG or JPEG.
#include "Vex_FileUtils.h"
#include "game_test_support.h"
#include "Vex_LinuxBitmap.h"
#include "Vex_LinuxPlatform.h"
#include "Vex_PlatformBitmap.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Vex::BufferBitmap;
using Vex::LinuxFileBitmap;
using Vex::PlatformBitmap;

std::string TempDir()
{
    const std::string dir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/image-tmp";
    Vex_MakeDirectory(dir.c_str());
    return dir;
}

// A w x h RGBA buffer bitmap filled by pixel(x, y, out).
template <typename F>
BufferBitmap* MakeRGBA(U32 w, U32 h, F pixel)
{
    auto* b = new BufferBitmap(nullptr, w, h, PlatformBitmap::kRGBA, PlatformBitmap::kUp);
    U8* p = b->WriteAccess();
    for (U32 y = 0; y < h; ++y) {
        for (U32 x = 0; x < w; ++x) {
            pixel(x, y, p + 4 * (y * w + x));
        }
    }
    return b;
}

// A w x h JPEG whose pixel (x, y) is colour(x, y) (r, g, b), with an EXIF
// orientation tag (0: none).
template <typename F>
void WriteJpegOf(const std::string& path, U32 w, U32 h, int exif, F colour)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = w;
    info.image_height = h;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    if (exif) {
        // "Exif\0\0", little-endian TIFF header, one IFD entry: orientation.
        const U8 app1[] = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                           0x12, 0x01, 3, 0, 1, 0, 0, 0, (U8)exif, 0, 0, 0, 0, 0, 0, 0};
        jpeg_write_marker(&info, JPEG_APP0 + 1, app1, sizeof app1);
    }
    std::vector<U8> row(w * 3);
    while (info.next_scanline < h) {
        const U32 y = info.next_scanline;
        for (U32 x = 0; x < w; ++x) {
            colour(x, y, &row[3 * x]);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    fclose(file);
}

// A JPEG of solid quadrants (w x h) with an EXIF orientation tag (0: none).
void WriteJpeg(const std::string& path, U32 w, U32 h, int exif)
{
    WriteJpegOf(path, w, h, exif, [w, h](U32 x, U32 y, U8* rgb) {
        // Left half red, right half blue; the top row band green.
        rgb[0] = x < w / 2 ? 255 : 0;
        rgb[1] = 0;
        rgb[2] = x < w / 2 ? 0 : 255;
        if (y < h / 4) {
            rgb[0] = 0;
            rgb[1] = 255;
            rgb[2] = 0;
        }
    });
}

bool Near(const U8* p, int r, int g, int b, int tolerance = 24)
{
    return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
}

TEST(ImageBitmaps, FormatTablesAndAngles)
{
    const struct {
        int format;
        U32 bytes;
        int alpha;
        Vex::Texture::Format texture;
    } cases[] = {
        {1, 1, -1, Vex::Texture::kAlpha}, {2, 3, -1, Vex::Texture::kRGB},  {3, 4, 0, Vex::Texture::kRGBA},
        {4, 4, 0, Vex::Texture::kARGB},   {5, 4, 3, Vex::Texture::kRGBA},  {6, 4, 3, Vex::Texture::kBGRA},
        {7, 2, -1, Vex::Texture::kLuminanceAlpha}, {8, 0, -1, Vex::Texture::kRGBA},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.bytes, PlatformBitmap::BytesPerPixel(c.format)) << c.format;
        S32 alpha = 99;
        EXPECT_TRUE(PlatformBitmap::GetChannelOffsets(c.format, &alpha));
        EXPECT_EQ(c.alpha, alpha) << c.format;
        EXPECT_EQ(c.texture, PlatformBitmap::ConvertFormat(c.format)) << c.format;
    }
    EXPECT_FALSE(PlatformBitmap::GetChannelOffsets(3, nullptr));
    EXPECT_EQ(-90, PlatformBitmap::RelativeAngle(1, 4));
    EXPECT_EQ(90, PlatformBitmap::RelativeAngle(4, 1));
    EXPECT_EQ(180, PlatformBitmap::RelativeAngle(1, 3));
    EXPECT_EQ(0, PlatformBitmap::RelativeAngle(2, 2));
    // Capture bitmaps: texture formats to bitmap formats.
    EXPECT_EQ(PlatformBitmap::kRGBA, PlatformBitmap::FormatForTexture(Vex::Texture::kRGBAOrdered));
    EXPECT_EQ(PlatformBitmap::kRGBA, PlatformBitmap::FormatForTexture(Vex::Texture::kAlpha));
}

TEST(ImageBitmaps, BufferBitmapSizesUnpremultiplyAndHitTests)
{
    BufferBitmap turned(nullptr, 100, 50, PlatformBitmap::kRGBA, PlatformBitmap::kLeft);
    EXPECT_EQ(50u, turned.UprightWidth());
    EXPECT_EQ(100u, turned.UprightHeight());
    EXPECT_EQ(-90, turned.DegreesToUpright());
    turned.SetProperty(PlatformBitmap::kIsBitsAutoRotated, true);
    EXPECT_EQ(0, turned.DegreesToUpright());

    BufferBitmap pixels(nullptr, 2, 1, PlatformBitmap::kRGBA, PlatformBitmap::kUp);
    const U8 before[8] = {64, 64, 64, 128, 9, 9, 9, 0};
    memcpy(pixels.WriteAccess(), before, 8);
    pixels.UndoPremultipliedAlpha();
    const U8* p = static_cast<const U8*>(pixels.Bits(nullptr));
    EXPECT_EQ(127, p[0]);
    EXPECT_EQ(128, p[3]);
    EXPECT_EQ(9, p[4]);  // transparent pixels are left alone

    BufferBitmap mask(nullptr, 2, 2, PlatformBitmap::kMask, PlatformBitmap::kUp);
    const U8 coverage[4] = {0, 10, 11, 255};
    memcpy(mask.WriteAccess(), coverage, 4);
    EXPECT_FALSE(mask.HitTest(nullptr, 0, 0, 0));
    EXPECT_FALSE(mask.HitTest(nullptr, 1, 0, 10));  // strictly above the threshold
    EXPECT_TRUE(mask.HitTest(nullptr, 0, 1, 10));
    EXPECT_FALSE(mask.HitTest(nullptr, 2, 0, 0));
    EXPECT_FALSE(mask.HitTest(nullptr, -1, 0, 0));
    EXPECT_FALSE(pixels.HitTest(nullptr, 0, 0, 0));  // not a mask
}

TEST(ImageBitmaps, PngDecodesPremultipliedAndMasksAsLuminance)
{
    const std::string path = TempDir() + "/quad.png";
    std::unique_ptr<BufferBitmap> source(MakeRGBA(4, 2, [](U32 x, U32 y, U8* p) {
        p[0] = x < 2 ? 255 : 0;
        p[1] = 0;
        p[2] = x < 2 ? 0 : 255;
        p[3] = y == 0 ? 255 : 128;
    }));
    ASSERT_TRUE(Vex::LinuxSaveBitmap(*source, nullptr, path.c_str(), 1.0f));

    LinuxFileBitmap image(path.c_str(), false, 0, 0, 4096);
    EXPECT_EQ(4u, image.Width());
    EXPECT_EQ(2u, image.Height());
    EXPECT_EQ(PlatformBitmap::kRGBAOrdered, image.GetFormat());
    EXPECT_FALSE(image.WasScaled());
    EXPECT_TRUE(image.IsProperty(PlatformBitmap::kPropertyPassThrough));
    const U8* p = static_cast<const U8*>(image.Bits(nullptr));
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(Near(p, 255, 0, 0, 0));
    EXPECT_EQ(255, p[3]);
    // Second row: alpha 128, colour premultiplied.
    const U8* q = p + 4 * 4;
    EXPECT_EQ(128, q[0]);
    EXPECT_EQ(128, q[3]);
    image.FreeBits();
    EXPECT_NE(nullptr, image.Bits(nullptr));  // decoded again

    LinuxFileBitmap mask(path.c_str(), true, 0, 0, 4096);
    EXPECT_EQ(PlatformBitmap::kMask, mask.GetFormat());
    const U8* m = static_cast<const U8*>(mask.Bits(nullptr));
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(77, m[0]);  // red's luminance
    EXPECT_EQ(29, m[2]);  // blue's
    EXPECT_TRUE(mask.HitTest(nullptr, 0, 0, 0));

    LinuxFileBitmap missing((TempDir() + "/missing.png").c_str(), false, 0, 0, 4096);
    EXPECT_EQ(0u, missing.Width());
    EXPECT_EQ(nullptr, missing.Bits(nullptr));
    EXPECT_EQ(0u, missing.NumBytes());
}

TEST(ImageBitmaps, JpegExifOrientationTurnsPixelsUprightOnRequest)
{
    const std::string path = TempDir() + "/turned.jpg";
    WriteJpeg(path, 16, 8, 6);
    LinuxFileBitmap image(path.c_str(), false, 0, 0, 4096);
    EXPECT_EQ(LinuxFileBitmap::kQuarterClockwise, image.GetOrientation());
    EXPECT_EQ(16u, image.Width());
    EXPECT_EQ(8u, image.UprightWidth());
    EXPECT_EQ(16u, image.UprightHeight());

    image.SetProperty(PlatformBitmap::kIsBitsAutoRotated, true);
    EXPECT_EQ(8u, image.Width());
    EXPECT_EQ(16u, image.Height());
    const U8* p = static_cast<const U8*>(image.Bits(nullptr));
    ASSERT_NE(nullptr, p);
    // Turned clockwise: the stored top (green) band is now the right edge,
    // the stored left (red) half the top.
    EXPECT_TRUE(Near(p + 4 * (0 * 8 + 7), 0, 255, 0)) << int(p[28]) << "," << int(p[29]) << "," << int(p[30]);
    EXPECT_TRUE(Near(p + 4 * (2 * 8 + 2), 255, 0, 0));
    EXPECT_TRUE(Near(p + 4 * (13 * 8 + 2), 0, 0, 255));
    EXPECT_EQ(255, p[3]);

    const int codes[9][2] = {{0, 1}, {1, 1}, {2, 1}, {3, 3}, {4, 3}, {5, 0}, {6, 0}, {7, 2}, {8, 2}};
    for (const auto& c : codes) {
        EXPECT_EQ(c[1], LinuxFileBitmap::OrientationCodeForExif(c[0])) << c[0];
    }
    const std::string plain = TempDir() + "/plain.jpg";
    WriteJpeg(plain, 16, 8, 0);
    LinuxFileBitmap upright(plain.c_str(), false, 0, 0, 4096);
    EXPECT_EQ(LinuxFileBitmap::kUpright, upright.GetOrientation());
}

// The same 64 x 32 picture of four coloured quadrants stored as each EXIF
// orientation asks (photo<N>.jpg, turned and mirrored): the game shows all
// eight and every one must come out upright and unmirrored.
TEST(ImageBitmaps, AllEightExifOrientationsShowUpright)
{
    const U32 W = 64, H = 32;
    const U8 quadrants[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    GameTestSupport::GameRunOptions options;
    options.copyTemplate = "/tmp/psexif-XXXXXX";
    for (int exif = 1; exif <= 8; ++exif) {
        const bool turned = exif >= 5;
        const U32 sw = turned ? H : W, sh = turned ? W : H;
        const std::string path = TempDir() + "/photo" + std::to_string(exif) + ".jpg";
        WriteJpegOf(path, sw, sh, exif, [&](U32 sx, U32 sy, U8* rgb) {
            // Where the stored pixel (sx, sy) appears once upright.
            U32 x = sx, y = sy;
            switch (exif) {
            case 2: x = W - 1 - sx; break;
            case 3: x = W - 1 - sx; y = H - 1 - sy; break;
            case 4: y = H - 1 - sy; break;
            case 5: x = sy; y = sx; break;
            case 6: x = W - 1 - sy; y = sx; break;
            case 7: x = W - 1 - sy; y = H - 1 - sx; break;
            case 8: x = sy; y = H - 1 - sx; break;
            default: break;
            }
            memcpy(rgb, quadrants[(y < H / 2 ? 0 : 2) + (x < W / 2 ? 0 : 1)], 3);
        });
        options.companions.push_back({path, "photo" + std::to_string(exif) + ".jpg"});
    }
    GameTestSupport::RunGame("images_exif", options);
}

TEST(ImageBitmaps, DownscaleRule)
{
    // A 4000 x 3000 photo on a 1170 x 2532 screen, maximum texture 4096: the
    // box 2048 x 4096 turned to 4096 x 2048.
    const float scale = LinuxFileBitmap::CalculateScale(4000, 3000, false, 1170, 2532, 4096);
    EXPECT_FLOAT_EQ(2048.0f / 3000.0f, scale);
    EXPECT_EQ(2730u, (U32)(4000.0f * scale));
    EXPECT_EQ(2048u, (U32)(3000.0f * scale));
    // Full resolution: limited only by the texture size.
    EXPECT_EQ(-1.0f, LinuxFileBitmap::CalculateScale(4000, 3000, true, 1170, 2532, 4096));
    EXPECT_FLOAT_EQ(0.5f, LinuxFileBitmap::CalculateScale(8192, 100, true, 1170, 2532, 4096));
    // An image that fits the screen box is not scaled; no screen: the image
    // size capped by the texture size.
    EXPECT_EQ(-1.0f, LinuxFileBitmap::CalculateScale(300, 200, false, 640, 480, 4096));
    EXPECT_FLOAT_EQ(0.5f, LinuxFileBitmap::CalculateScale(2048, 100, false, 0, 0, 1024));

    // A real file larger than a 16 x 16 screen is reduced when decoded.
    const std::string path = TempDir() + "/large.png";
    std::unique_ptr<BufferBitmap> source(MakeRGBA(64, 32, [](U32 x, U32, U8* p) {
        p[0] = x < 32 ? 255 : 0;
        p[1] = 0;
        p[2] = x < 32 ? 0 : 255;
        p[3] = 255;
    }));
    ASSERT_TRUE(Vex::LinuxSaveBitmap(*source, nullptr, path.c_str(), 1.0f));
    LinuxFileBitmap small(path.c_str(), false, 16, 16, 4096);
    EXPECT_TRUE(small.WasScaled());
    EXPECT_EQ(16u, small.Width());
    EXPECT_EQ(8u, small.Height());
    const U8* p = static_cast<const U8*>(small.Bits(nullptr));
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(Near(p, 255, 0, 0, 0));
    EXPECT_TRUE(Near(p + 4 * 15, 0, 0, 255, 0));
    small.SetProperty(PlatformBitmap::kIsBitsFullResolution, true);
    EXPECT_FALSE(small.WasScaled());
    EXPECT_EQ(64u, small.Width());
}

TEST(ImageBitmaps, SavesPngAndJpegAndReportsFailure)
{
    std::unique_ptr<BufferBitmap> source(MakeRGBA(8, 4, [](U32 x, U32 y, U8* p) {
        p[0] = (U8)(x * 30);
        p[1] = (U8)(y * 60);
        p[2] = 200;
        p[3] = 255;
    }));
    const std::string png = TempDir() + "/saved.PNG";
    const std::string jpg = TempDir() + "/saved.jpg";
    ASSERT_TRUE(Vex::LinuxSaveBitmap(*source, nullptr, png.c_str(), 1.0f));
    ASSERT_TRUE(Vex::LinuxSaveBitmap(*source, nullptr, jpg.c_str(), 0.9f));

    LinuxFileBitmap fromPng(png.c_str(), false, 0, 0, 4096);
    LinuxFileBitmap fromJpg(jpg.c_str(), false, 0, 0, 4096);
    ASSERT_EQ(8u, fromJpg.Width());
    const U8* a = static_cast<const U8*>(fromPng.Bits(nullptr));
    const U8* b = static_cast<const U8*>(fromJpg.Bits(nullptr));
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(0, memcmp(a, static_cast<const U8*>(source->Bits(nullptr)), 8 * 4 * 4));
    EXPECT_TRUE(Near(b + 4 * (3 * 8 + 7), 210, 180, 200, 30));

    // A directory that does not exist: failure, and no file left behind.
    const std::string bad = TempDir() + "/no-such-dir/out.png";
    EXPECT_FALSE(Vex::LinuxSaveBitmap(*source, nullptr, bad.c_str(), 1.0f));
    EXPECT_FALSE(Vex_FileExists(bad.c_str()));
    BufferBitmap empty(nullptr, 0, 0, PlatformBitmap::kRGBA, PlatformBitmap::kUp);
    EXPECT_FALSE(Vex::LinuxSaveBitmap(empty, nullptr, png.c_str(), 1.0f));
}

} // namespace

namespace {

TEST(ImageBitmaps, PhotoLibraryStandInWritesFreshPicturesIntoTheDataDirectory)
{
    const std::string data = TempDir() + "/photo-data";
    Vex_DeleteDirectory(data.c_str());
    std::unique_ptr<BufferBitmap> red(MakeRGBA(3, 2, [](U32, U32, U8* p) {
        p[0] = 255, p[1] = 0, p[2] = 0, p[3] = 255;
    }));
    {
        Vex::LinuxPlatform platform(nullptr, TempDir(), data);
        EXPECT_TRUE(platform.SaveBitmapToPhotoLibrary(red.get()));
        EXPECT_TRUE(platform.SaveBitmapToPhotoLibrary(red.get()));
        EXPECT_FALSE(platform.SaveBitmapToPhotoLibrary(nullptr));
    }
    for (const char* name : {"Picture 1.png", "Picture 2.png"}) {
        LinuxFileBitmap image((data + "/Pictures/" + name).c_str(), false, 0, 0, 4096);
        ASSERT_EQ(3u, image.Width()) << name;
        const U8* p = static_cast<const U8*>(image.Bits(nullptr));
        ASSERT_NE(nullptr, p) << name;
        EXPECT_TRUE(Near(p, 255, 0, 0, 0)) << name;
        EXPECT_EQ(255, p[3]) << name;
    }
    EXPECT_FALSE(Vex_FileExists((data + "/Pictures/Picture 3.png").c_str()));
    // Without a data directory there is no library.
    Vex::LinuxPlatform bare(nullptr, TempDir(), "");
    EXPECT_FALSE(bare.SaveBitmapToPhotoLibrary(red.get()));
}

} // namespace

namespace {

// A w x h PNG of the given colour type, depth and interlacing whose samples
// are a fixed pseudo-random sequence (a palette image gets 16 colours, some
// of them partly transparent).
void WritePngKind(const std::string& path, U32 w, U32 h, int colorType, int depth, bool interlaced)
{
    FILE* file = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, file);
    png_set_IHDR(png, info, w, h, depth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[16];
        png_byte alpha[16];
        for (int i = 0; i < 16; ++i) {
            palette[i] = {png_byte(i * 16), png_byte(255 - i * 13), png_byte(i * 7)};
            alpha[i] = png_byte(i < 8 ? 255 : i * 15);
        }
        png_set_PLTE(png, info, palette, 16);
        png_set_tRNS(png, info, alpha, 16, nullptr);
    }
    png_write_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    std::vector<png_byte> image(rowBytes * h);
    U32 seed = 12345;
    for (png_byte& b : image) {
        seed = seed * 1103515245u + 12345u;
        b = png_byte(seed >> 16);
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            b &= depth == 8 ? 0x0F : 0xFF;  // indices within the palette
        }
    }
    std::vector<png_bytep> rows(h);
    for (U32 y = 0; y < h; ++y) {
        rows[y] = image.data() + y * rowBytes;
    }
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    fclose(file);
}

// The pixels of a file bitmap decoded for a 16 x 16 screen (scaled down).
std::vector<U8> ScaledPixels(const std::string& path, bool isMask)
{
    LinuxFileBitmap bitmap(path.c_str(), isMask, 16, 16, 4096);
    EXPECT_TRUE(bitmap.WasScaled());
    const U8* p = static_cast<const U8*>(bitmap.Bits(nullptr));
    if (!p) {
        return {};
    }
    return std::vector<U8>(p, p + bitmap.Width() * bitmap.Height() * (isMask ? 1 : 4));
}

struct WholeDecodeLimit {
    explicit WholeDecodeLimit(size_t bytes) : before(LinuxFileBitmap::SetWholeDecodeLimit(bytes)) {}
    ~WholeDecodeLimit() { LinuxFileBitmap::SetWholeDecodeLimit(before); }
    size_t before;
};

TEST(ImageBitmaps, LargeImagesReducedWhileDecodedKeepTheSamePixels)
{
    // Decoded whole and box-filtered, or reduced row by row as read (every
    // image above a zero limit): a PNG gives the same bytes, as an image and
    // as a mask, whatever its kind.
    const struct {
        const char* name;
        int colorType;
        int depth;
        bool interlaced;
    } kinds[] = {
        {"rgba", PNG_COLOR_TYPE_RGBA, 8, false},
        {"rgb", PNG_COLOR_TYPE_RGB, 8, false},
        {"grey", PNG_COLOR_TYPE_GRAY, 8, false},
        {"grey-alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
        {"grey-2-bit", PNG_COLOR_TYPE_GRAY, 2, false},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8, false},
        {"palette-4-bit", PNG_COLOR_TYPE_PALETTE, 4, false},
        {"rgba-interlaced", PNG_COLOR_TYPE_RGBA, 8, true},
        {"palette-interlaced", PNG_COLOR_TYPE_PALETTE, 8, true},
        {"rgb-16-bit", PNG_COLOR_TYPE_RGB, 16, false},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        const std::string path = TempDir() + "/kind-" + kind.name + ".png";
        WritePngKind(path, 101, 67, kind.colorType, kind.depth, kind.interlaced);
        for (bool isMask : {false, true}) {
            const std::vector<U8> whole = ScaledPixels(path, isMask);
            std::vector<U8> reduced;
            {
                WholeDecodeLimit limit(0);
                reduced = ScaledPixels(path, isMask);
            }
            ASSERT_EQ(16u * 10u * (isMask ? 1 : 4), whole.size());
            EXPECT_EQ(whole, reduced) << (isMask ? "mask" : "image");
        }
    }

    // A JPEG is reduced by DCT scaling first (here to an eighth): close to the
    // whole decode.
    const std::string jpeg = TempDir() + "/reduced.jpg";
    WriteJpeg(jpeg, 256, 128, 0);
    const std::vector<U8> whole = ScaledPixels(jpeg, false);
    std::vector<U8> reduced;
    {
        WholeDecodeLimit limit(0);
        reduced = ScaledPixels(jpeg, false);
    }
    ASSERT_EQ(whole.size(), reduced.size());
    ASSERT_EQ(16u * 8u * 4u, whole.size());
    int worst = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        worst = std::max(worst, std::abs(int(whole[i]) - int(reduced[i])));
    }
    EXPECT_LE(worst, 16);  // at the hard edges between its colours
}

} // namespace
