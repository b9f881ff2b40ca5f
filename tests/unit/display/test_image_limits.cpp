// Image files that claim, or have, huge sizes, end to end: the game
// images_hostile opens crafted headers (the bitmap fuzz seeds) and large real
// PNGs made here through every reader of image files, and its peak resident
// memory (the child's rusage) stays bounded ("@peak-memory" in expect.txt).
#include "game_test_support.h"

#include "Vex_FileUtils.h"

#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// A real width x height 8-bit grey PNG, its left half black and its right
// half white; made once per build folder.
std::string GreyPng(unsigned width, unsigned height)
{
    const std::string dir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/image-limits";
    Vex_MakeDirectory(dir.c_str());
    const std::string path = dir + "/real-" + std::to_string(width) + "x" + std::to_string(height) + ".png";
    if (Vex_FileExists(path.c_str())) {
        return path;
    }
    const std::string partial = path + ".partial";
    FILE* file = fopen(partial.c_str(), "wb");
    if (!file) {
        return std::string();
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (!setjmp(png_jmpbuf(png))) {
        png_init_io(png, file);
        png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_filter(png, 0, PNG_FILTER_NONE);
        png_set_compression_level(png, 9);
        png_write_info(png, info);
        std::vector<png_byte> row(width, 0);
        std::fill(row.begin() + width / 2, row.end(), 255);
        for (unsigned y = 0; y < height; ++y) {
            png_write_row(png, row.data());
        }
        png_write_end(png, info);
        ok = true;
    }
    png_destroy_write_struct(&png, &info);
    ok = fclose(file) == 0 && ok && rename(partial.c_str(), path.c_str()) == 0;
    return ok ? path : std::string();
}

TEST(ImageLimits, HostileImagesLoadWithinBoundedMemory)
{
    GameTestSupport::GameRunOptions options;
    options.copyTemplate = "/tmp/pslimits-XXXXXX";
    const std::string seeds = std::string(PLAYSHELL_SOURCE_DIR) + "/tests/fuzz/seeds/bitmap/";
    for (const char* name : {"claims-65500.jpg", "claims-30000.jpg", "claims-65500.png", "claims-30000.png",
                             "claims-16000-progressive.jpg", "claims-16000.jpg", "claims-16000.png"}) {
        options.companions.emplace_back(seeds + name, name);
    }
    const std::string large = GreyPng(30000, 30000);
    const std::string limit = GreyPng(16384, 16384);
    ASSERT_FALSE(large.empty());
    ASSERT_FALSE(limit.empty());
    options.companions.emplace_back(large, "real-30000.png");
    options.companions.emplace_back(limit, "real-16384.png");
    GameTestSupport::RunGame("images_hostile", options);
}

} // namespace
