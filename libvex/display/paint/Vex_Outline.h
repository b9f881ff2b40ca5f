// Outline tracing: the boundary of the first non-transparent blob of a
// bitmap region, walked with marching squares over the texel grid and
// simplified with the Ramer-Douglas-Peucker method (graphics.newOutline).
#pragma once

#include "Vex_Allocator.h"
#include "Vex_Rect.h"

#include <cstddef>
#include <vector>

namespace Vex {

// Where the pixels of a bitmap lie: rows rowBytes apart, pixels
// bytesPerPixel apart, the alpha (coverage) byte at alphaIndex of each.
struct OutlineSource {
    const U8* pixels;
    int width;           // the bitmap's size in pixels
    int height;
    size_t rowBytes;
    int bytesPerPixel;
    int alphaIndex;
};

// The outline of the first filled texel's blob (alpha not 0) in the region
// (x, y, w, h) of source, as texel corners relative to the region, simplified
// with tolerance (at least 1) and in reverse walk order; empty when the
// region has no filled texel. The region is cut to the bitmap first.
std::vector<Vertex2> TraceOutline(const OutlineSource& source, int x, int y, int w, int h, Real tolerance);

// Ramer-Douglas-Peucker simplification of an open polyline.
std::vector<Vertex2> SimplifyOutline(const std::vector<Vertex2>& points, Real tolerance);

} // namespace Vex
