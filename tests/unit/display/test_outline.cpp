// Outline tracing: small fixture bitmaps of 4 and 1 bytes per pixel traced
// directly (blobs, edges, regions of a larger bitmap), the simplification,
// and graphics.newOutline over image files and sheet frames.
#include "test_display_support.h"

#include "Vex_LinuxBitmap.h"
#include "Vex_LuaDisplayProxyVTable.h"
#include "Vex_Outline.h"
#include "Vex_PlatformBitmap.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<float, float>>;

Points Sorted(const std::vector<Vex::Vertex2>& points)
{
    Points out;
    for (const Vex::Vertex2& p : points) {
        out.emplace_back(p.x, p.y);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// A bitmap drawn from rows of text: '#' filled, anything else empty.
struct Fixture {
    std::vector<unsigned char> bytes;
    Vex::OutlineSource source;

    Fixture(const std::vector<std::string>& rows, int bytesPerPixel, int alphaIndex, size_t padding = 0)
    {
        const int w = (int)rows[0].size();
        const int h = (int)rows.size();
        const size_t rowBytes = size_t(w) * bytesPerPixel + padding;
        bytes.assign(rowBytes * h, 0);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                unsigned char* p = &bytes[y * rowBytes + size_t(x) * bytesPerPixel];
                // Colour bytes set everywhere: only the alpha byte may count.
                std::fill(p, p + bytesPerPixel, 0x7f);
                p[alphaIndex] = rows[y][x] == '#' ? 255 : 0;
            }
        }
        source = {bytes.data(), w, h, rowBytes, bytesPerPixel, alphaIndex};
    }
};

// A square blob of 3 texels at (1, 1) traces as its four corners and the
// point after the start: the walk starts at the top-left corner, goes down
// first and ends one texel right of the start, and the simplification keeps
// that last point.
const Points kSquare = {{1, 1}, {1, 4}, {2, 1}, {4, 1}, {4, 4}};

TEST(Outline, TracesTheFirstBlobOfARegion)
{
    const std::vector<std::string> picture = {
        "........",
        ".###....",
        ".###....",
        ".###....",
        "........",
        ".....###",
        ".....###",
        ".....###",
    };
    const Points whole = {{0, 0}, {0, 3}, {1, 0}, {3, 0}, {3, 3}};
    const struct {
        const char* what;
        int bytesPerPixel;
        int alphaIndex;
        size_t padding;
        int x, y, w, h;
        Points expected;
    } cases[] = {
        {"square", 4, 3, 0, 0, 0, 8, 8, kSquare},
        {"alpha first", 4, 0, 0, 0, 0, 8, 8, kSquare},
        {"one-byte mask with padded rows", 1, 0, 3, 0, 0, 8, 8, kSquare},
        {"two bytes a pixel", 2, 1, 0, 0, 0, 8, 8, kSquare},
        // The lower blob touches the region's right and bottom edges.
        {"blob at the edges", 4, 3, 0, 4, 4, 4, 4, kSquare},
        {"frame of a sheet", 1, 0, 0, 5, 5, 3, 3, whole},
        // A region reaching past the bitmap is cut to it.
        {"region past the bitmap", 4, 3, 0, 5, 5, 50, 50, whole},
        {"region before the bitmap", 4, 3, 0, -3, -3, 7, 7, kSquare},
        {"empty region", 4, 3, 0, 0, 0, 8, 1, {}},
        {"region outside", 4, 3, 0, 10, 10, 4, 4, {}},
    };
    for (const auto& c : cases) {
        Fixture f(picture, c.bytesPerPixel, c.alphaIndex, c.padding);
        EXPECT_EQ(c.expected, Sorted(Vex::TraceOutline(f.source, c.x, c.y, c.w, c.h, 1.0f))) << c.what;
    }

    // Two blobs: the first in scan order (top row first) only.
    Fixture two({".....###", ".....###", ".....###", "###.....", "###.....", "###....."}, 4, 3);
    EXPECT_EQ((Points{{5, 0}, {5, 3}, {6, 0}, {8, 0}, {8, 3}}),
              Sorted(Vex::TraceOutline(two.source, 0, 0, 8, 6, 1.0f)));
}

TEST(Outline, SimplificationDropsPointsWithinTheTolerance)
{
    std::vector<Vex::Vertex2> edge;
    for (int i = 0; i <= 20; ++i) {
        edge.push_back({Vex::Real(i), 0.0f});
    }
    EXPECT_EQ((Points{{0, 0}, {20, 0}}), Sorted(Vex::SimplifyOutline(edge, 1.0f)));

    // A staircase: within 1 of its diagonal it collapses, a finer tolerance keeps corners.
    std::vector<Vex::Vertex2> stairs;
    for (int i = 0; i < 6; ++i) {
        stairs.push_back({Vex::Real(i), Vex::Real(i)});
        stairs.push_back({Vex::Real(i + 1), Vex::Real(i)});
    }
    EXPECT_EQ(2u, Vex::SimplifyOutline(stairs, 1.0f).size());
    EXPECT_GT(Vex::SimplifyOutline(stairs, 0.5f).size(), 2u);
    // A vertical chord measures along x.
    const std::vector<Vex::Vertex2> vertical = {{0, 0}, {3, 5}, {0, 10}};
    EXPECT_EQ(3u, Vex::SimplifyOutline(vertical, 2.0f).size());
    EXPECT_EQ(2u, Vex::SimplifyOutline(vertical, 3.0f).size());
}

class OutlineRuntime : public vexdisplaytest::DisplayRuntime {
public:
    explicit OutlineRuntime(const char* name) : DisplayRuntime(name, "")
    {
        Vex::DisplayObject::SetProxyVTable(Vex::DisplayObject::kDisplayObjectProxy,
                                           &Vex::LuaDisplayObjectProxyVTable::Instance());
    }

    // An RGBA PNG of w x h, opaque inside the rectangle (x, y, rw, rh).
    void WriteImage(const char* name, U32 w, U32 h, U32 x, U32 y, U32 rw, U32 rh)
    {
        Vex::BufferBitmap b(nullptr, w, h, Vex::PlatformBitmap::kRGBA, Vex::PlatformBitmap::kUp);
        U8* p = b.WriteAccess();
        for (U32 j = 0; j < h; ++j) {
            for (U32 i = 0; i < w; ++i, p += 4) {
                const bool in = i >= x && i < x + rw && j >= y && j < y + rh;
                p[0] = 200, p[1] = 100, p[2] = 50, p[3] = in ? 255 : 0;
            }
        }
        ASSERT_TRUE(Vex::LinuxSaveBitmap(b, nullptr, (Dir() + "/" + name).c_str(), 1.0f));
    }
};

TEST(Outline, NewOutlineOfFilesAndSheetFrames)
{
    OutlineRuntime r("outline-lua");
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    r.WriteImage("clear.png", 8, 8, 0, 0, 0, 0);
    r.WriteImage("square.png", 10, 6, 2, 1, 5, 4);
    // Two 8 x 8 frames side by side; the second holds a 3 x 3 blob at (3, 4).
    r.WriteImage("sheet.png", 16, 8, 11, 4, 3, 3);
    ASSERT_EQ("", r.Run(R"(
        local function text(t)
            if not t then return "nil" end
            local xs, ys = {}, {}
            for i = 1, #t, 2 do
                xs[#xs + 1] = t[i] .. "," .. t[i + 1]
            end
            table.sort(xs)
            return table.concat(xs, " ")
        end
        results = {
            text(graphics.newOutline(1, "clear.png")),
            text(graphics.newOutline(1, "square.png")),
            tostring(text(graphics.newOutline(0.2, "square.png")) == text(graphics.newOutline(1, "square.png"))),
            text(graphics.newOutline(1, "square.png", system.ResourceDirectory)),
            text(graphics.newOutline(1, "missing.png")),
            text(graphics.newOutline(1, {})),
        }
        local sheet = graphics.newImageSheet("sheet.png", { width = 8, height = 8, numFrames = 2 })
        results[#results + 1] = text(graphics.newOutline(1, sheet, 2))
        results[#results + 1] = text(graphics.newOutline(1, sheet, 0))
        results[#results + 1] = text(graphics.newOutline(1, sheet, 1))
        results = table.concat(results, " | ")
    )"));
    EXPECT_EQ("nil | 2,1 2,5 3,1 7,1 7,5 | true | 2,1 2,5 3,1 7,1 7,5 | nil | nil | 3,4 3,7 4,4 6,4 6,7 | nil | nil",
              r.Global("results"));
    EXPECT_NE("", r.Run("graphics.newOutline('x', 'square.png')"));
}

} // namespace
