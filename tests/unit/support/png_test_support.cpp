/*
 * Decodes a PNG file into an Image through libpng's simplified read API.
 */
#include "png_test_support.h"

#include <png.h>

#include <cstring>

namespace PngTestSupport {

bool ReadPng(const std::string& path, Image& image)
{
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        return false;
    }
    // The format stays as libpng found it, so an RGB file gives 3 channels and an RGBA file 4.
    image.channels = PNG_IMAGE_SAMPLE_CHANNELS(png.format);
    image.width = (int)png.width;
    image.height = (int)png.height;
    image.pixels.resize(PNG_IMAGE_SIZE(png));
    // A row stride of 0 packs the rows without gaps.
    const bool ok = png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return ok;
}

} // namespace PngTestSupport
