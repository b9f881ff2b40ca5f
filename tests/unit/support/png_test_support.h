// PNG files read back by tests (screenshots): 8-bit samples, row after row.
#pragma once

#include <string>
#include <vector>

namespace PngTestSupport {

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<unsigned char> pixels;

    // The first three samples of the pixel at (x, y).
    std::vector<int> At(int x, int y) const
    {
        const unsigned char* p = &pixels[((size_t)y * width + x) * channels];
        return {p[0], p[1], p[2]};
    }
};

// Reads the PNG at path in its own format; false when it cannot be read.
bool ReadPng(const std::string& path, Image& image);

} // namespace PngTestSupport
