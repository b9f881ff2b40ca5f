/*
 * Turns the alpha bytes of a bitmap region into a simplified polygon. TraceOutline marks texels
 * with nonzero alpha in a byte grid, walks the border of the first one found corner by corner, and
 * passes the corners to SimplifyOutline. That keeps both end points and lets the recursive
 * Simplify drop points near the chord between kept ones. No state outlives a call.
 */
#include "Vex_Outline.h"

#include <cmath>

namespace Vex {

namespace {

enum Direction { kNone, kUp, kLeft, kDown, kRight };

// Distance of p from the line through a and b (vertical lines measured along x).
double Distance(const Vertex2& a, const Vertex2& b, const Vertex2& p)
{
    // Also taken when a and b coincide, which keeps the slope below from being 0/0.
    if (a.x == b.x) {
        return std::fabs(p.x - a.x);
    }
    const float g = (b.y - a.y) / (b.x - a.x);
    const float c = a.y - g * a.x;
    // With a (0, 2), b (1, 0) and p (2, 2), g is -2, c is 2 and the result is 4 / sqrt(5), about
    // 1.79.
    return std::fabs(c + g * p.x - p.y) / std::sqrt(double(g) * g + 1.0);
}

void Simplify(const std::vector<Vertex2>& points, size_t first, size_t last, Real tolerance,
              std::vector<Vertex2>& out)
{
    // Appends the simplified run first .. last without its last point.
    double best = -1.0;
    size_t index = first;
    for (size_t i = first + 1; i < last; ++i) {
        const double d = Distance(points[first], points[last], points[i]);
        if (d > best) {
            best = d;
            index = i;
        }
    }
    // Both halves contain index, but a run leaves out its last point, so only the right half
    // outputs it. The split needs an interior point, or the runs would not shrink.
    if (last - first >= 2 && best > tolerance) {
        Simplify(points, first, index, tolerance, out);
        Simplify(points, index, last, tolerance, out);
    } else {
        out.push_back(points[first]);
    }
}

} // namespace

std::vector<Vertex2> SimplifyOutline(const std::vector<Vertex2>& points, Real tolerance)
{
    if (points.size() < 3) {
        return points;
    }
    std::vector<Vertex2> out;
    Simplify(points, 0, points.size() - 1, tolerance, out);
    out.push_back(points.back());
    return out;
}

std::vector<Vertex2> TraceOutline(const OutlineSource& source, int x, int y, int w, int h, Real tolerance)
{
    std::vector<Vertex2> points;
    // The region inside the bitmap only.
    const int x0 = x < 0 ? 0 : x;
    const int y0 = y < 0 ? 0 : y;
    const int x1 = (x + w > source.width) ? source.width : x + w;
    const int y1 = (y + h > source.height) ? source.height : y + h;
    if (!source.pixels || source.bytesPerPixel <= 0 || source.alphaIndex < 0
        || source.alphaIndex >= source.bytesPerPixel || x1 <= x0 || y1 <= y0) {
        return points;
    }
    // Points count from the cut corner: x = -2 with w = 5 leaves columns 0 to 2, so w becomes 3.
    w = x1 - x0;
    h = y1 - y0;

    // One byte per cell, with an empty last column and row that close blobs
    // touching the right or bottom edge.
    const int gw = w + 1;
    const int gh = h + 1;
    std::vector<U8> grid(size_t(gw) * gh, 0);
    int sx = -1;
    int sy = -1;
    for (int row = 0; row < h; ++row) {
        const U8* p = source.pixels + size_t(y0 + row) * source.rowBytes + size_t(x0) * source.bytesPerPixel
            + source.alphaIndex;
        for (int col = 0; col < w; ++col, p += source.bytesPerPixel) {
            if (*p) {
                grid[size_t(row) * gw + col] = 1;
                if (sx < 0) {
                    sx = col;
                    sy = row;
                }
            }
        }
    }
    if (sx < 0) {
        return points;
    }

    auto filled = [&](int cx, int cy) {
        return cx >= 0 && cy >= 0 && cx < gw && cy < gh && grid[size_t(cy) * gw + cx] != 0;
    };
    // The scan ran row by row, so nothing above or left of this corner is filled: the first mask
    // is 8 and the walk starts downwards.
    int px = sx;
    int py = sy;
    Direction previous = kNone;
    // The walk ends at the start; the bound only guards against a grid it
    // cannot close.
    const size_t limit = size_t(gw + 1) * (gh + 1) * 4;
    for (size_t step = 0; step < limit; ++step) {
        // Bits 1, 2, 4 and 8 are the texels up-left, up-right, down-left and down-right of the
        // corner. A lone texel reads 8, 2, 1, 4 and steps down, right, up, left, with the filled
        // side on the left of travel.
        const int v = (filled(px - 1, py - 1) ? 1 : 0) | (filled(px, py - 1) ? 2 : 0) | (filled(px - 1, py) ? 4 : 0)
            | (filled(px, py) ? 8 : 0);
        if (px <= w && py >= 0 && py <= h) {
            points.push_back(Vertex2{Real(px), Real(py)});
        }
        Direction d;
        switch (v) {
        case 1: case 5: case 13: d = kUp; break;
        case 4: case 12: case 14: d = kLeft; break;
        case 8: case 10: case 11: d = kDown; break;
        case 2: case 3: case 7: d = kRight; break;
        // Two filled texels touch only at this corner. The turn stays with the texel just
        // followed, so diagonal neighbours count as separate blobs.
        case 6: d = previous == kUp ? kLeft : kRight; break;
        case 9: d = previous == kRight ? kUp : kDown; break;
        default: d = kNone; break;
        }
        if (d == kNone) {
            break;
        }
        px += d == kRight ? 1 : (d == kLeft ? -1 : 0);
        py += d == kDown ? 1 : (d == kUp ? -1 : 0);
        previous = d;
        if (px == sx && py == sy) {
            break;
        }
    }
    grid = std::vector<U8>();

    std::vector<Vertex2> simple = SimplifyOutline(points, tolerance < 1.0f ? 1.0f : tolerance);
    // The walk runs counterclockwise with rows counted downwards, so the result runs clockwise and
    // ends at the start corner, which is not repeated.
    return std::vector<Vertex2>(simple.rbegin(), simple.rend());
}

} // namespace Vex
