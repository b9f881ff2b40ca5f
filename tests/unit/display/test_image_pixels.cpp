// Images drawn headless through the whole engine (Lua constructors, texture
// factory, bitmap paints, renderer): an image, an image rect, a masked
// object, a sheet frame and a canvas texture read back pixel by pixel; and
// the draw calls of mixed and batched scenes.
#include "test_display_support.h"

#include "Vex_ImageSheet.h"
#include "Vex_LinuxBitmap.h"
#include "Vex_LuaDisplayProxyVTable.h"
#include "Vex_PlatformBitmap.h"
#include "Vex_SpriteObject.h"
#include "Vex_TextureFactory.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using vexdisplaytest::DisplayRuntime;

std::string Config()
{
    return "application = { content = { width = 64, height = 64 } }\n";
}

// RGBA of the pixel at (x, y) from the top-left corner of the 64 x 64 screen.
std::vector<int> Pixel(int x, int y)
{
    U8 p[4] = {0, 0, 0, 0};
    vextest::GLTestContext::ReadPixel(x, 63 - y, p);
    return {p[0], p[1], p[2]};
}

const std::vector<int> kRed = {255, 0, 0};
const std::vector<int> kGreen = {0, 255, 0};
const std::vector<int> kBlue = {0, 0, 255};
const std::vector<int> kWhite = {255, 255, 255};
const std::vector<int> kBlack = {0, 0, 0};

// Writes a PNG of w x h whose pixel(x, y) gives r, g, b, a.
template <typename F>
void WritePng(const std::string& path, U32 w, U32 h, F pixel)
{
    Vex::BufferBitmap b(nullptr, w, h, Vex::PlatformBitmap::kRGBA, Vex::PlatformBitmap::kUp);
    U8* p = b.WriteAccess();
    for (U32 y = 0; y < h; ++y) {
        for (U32 x = 0; x < w; ++x) {
            pixel(x, y, p + 4 * (y * w + x));
        }
    }
    ASSERT_TRUE(Vex::LinuxSaveBitmap(b, nullptr, path.c_str(), 1.0f));
}

void Set(U8* p, const std::vector<int>& c, U8 a = 255)
{
    p[0] = (U8)c[0];
    p[1] = (U8)c[1];
    p[2] = (U8)c[2];
    p[3] = a;
}

// Quadrants of an image: red, green (top), blue, white (bottom).
void WriteQuadrants(const std::string& path, U32 size)
{
    WritePng(path, size, size, [size](U32 x, U32 y, U8* p) {
        const std::vector<int>* colors[4] = {&kRed, &kGreen, &kBlue, &kWhite};
        Set(p, *colors[(x >= size / 2 ? 1 : 0) + (y >= size / 2 ? 2 : 0)]);
    });
}

class ImageRuntime : public DisplayRuntime {
public:
    explicit ImageRuntime(const char* name) : DisplayRuntime(name, Config())
    {
        // The display library's own object table (the helper installs a
        // minimal one).
        Vex::DisplayObject::SetProxyVTable(Vex::DisplayObject::kDisplayObjectProxy,
                                           &Vex::LuaDisplayObjectProxyVTable::Instance());
        if (IsReady()) {
            Display().GetRenderer()->SetStatisticsEnabled(true);
            WriteQuadrants(Dir() + "/quad.png", 16);
        }
    }
    U32 DrawCalls() const { return Display().GetRenderer()->GetFrameStatistics().fDrawCallCount; }
};

TEST(ImagePixels, ImageAndImageRectShowTheirFileUpright)
{
    ImageRuntime r("image-pixels");
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run("img = display.newImage('quad.png', 16, 16)\n"
                        "rect = display.newImageRect('quad.png', 32, 16)\n"
                        "rect.x, rect.y = 40, 48\n"
                        "assert(img.width == 16 and img.height == 16)"));
    r.Frame();
    // The image: 16 x 16 centred on (16, 16).
    EXPECT_EQ(kRed, Pixel(10, 10));
    EXPECT_EQ(kGreen, Pixel(21, 10));
    EXPECT_EQ(kBlue, Pixel(10, 21));
    EXPECT_EQ(kWhite, Pixel(21, 21));
    EXPECT_EQ(kBlack, Pixel(30, 10));
    // The image rect stretched to 32 x 16 around (40, 48).
    EXPECT_EQ(kRed, Pixel(26, 42));
    EXPECT_EQ(kGreen, Pixel(53, 42));
    EXPECT_EQ(kBlue, Pixel(26, 53));
    EXPECT_EQ(kWhite, Pixel(53, 53));
}

// A fill's texture transform reads as the identity until it is set; turning
// one image's fill turns only that image.
TEST(ImagePixels, FillTextureTransformTurnsOnlyItsImage)
{
    ImageRuntime r("image-fill-transform");
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run("a = display.newImage('quad.png', 16, 16)\n"
                        "b = display.newImage('quad.png', 48, 16)\n"
                        "local f = a.fill\n"
                        "assert(f.x == 0 and f.y == 0 and f.scaleX == 1 and f.scaleY == 1 and f.rotation == 0)\n"
                        "f.rotation = 180\n"
                        "assert(a.fill.rotation == 180 and b.fill.rotation == 0)"));
    r.Frame();
    EXPECT_EQ(kWhite, Pixel(10, 10));
    EXPECT_EQ(kBlue, Pixel(21, 10));
    EXPECT_EQ(kGreen, Pixel(10, 21));
    EXPECT_EQ(kRed, Pixel(21, 21));
    EXPECT_EQ(kRed, Pixel(42, 10));
    EXPECT_EQ(kWhite, Pixel(53, 21));
    ASSERT_EQ("", r.Run("a.fill.rotation = 0"));
    r.Frame();
    EXPECT_EQ(kRed, Pixel(10, 10));
    EXPECT_EQ(kWhite, Pixel(21, 21));
}

TEST(ImagePixels, SheetFrameShowsOnlyItsRectangle)
{
    ImageRuntime r("image-sheet-pixels");
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    WriteQuadrants(r.Dir() + "/sheet.png", 32);
    ASSERT_EQ("", r.Run("sheet = graphics.newImageSheet('sheet.png', {width = 16, height = 16, numFrames = 4})\n"
                        "a = display.newImage(sheet, 2, 16, 16)\n"
                        "b = display.newImageRect(sheet, 3, 32, 32)\n"
                        "b.x, b.y = 44, 44"));
    r.Frame();
    for (int y = 10; y <= 22; y += 4) {
        for (int x = 10; x <= 22; x += 4) {
            EXPECT_EQ(kGreen, Pixel(x, y)) << x << "," << y;
        }
    }
    EXPECT_EQ(kBlue, Pixel(30, 30));
    EXPECT_EQ(kBlue, Pixel(58, 58));
    // The frame of a paint changes with its "frame" key.
    ASSERT_EQ("", r.Run("a.fill.frame = 4"));
    r.Frame();
    EXPECT_EQ(kWhite, Pixel(16, 16));
}

TEST(ImagePixels, BitmapMaskHidesWhereTheMaskIsBlack)
{
    ImageRuntime r("image-mask-pixels");
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    // White left half inside a black border, black right half.
    WritePng(r.Dir() + "/mask.png", 32, 32,
             [](U32 x, U32 y, U8* p) { Set(p, (x >= 2 && x < 16 && y >= 2 && y < 30) ? kWhite : kBlack); });
    ASSERT_EQ("", r.Run("local rect = display.newRect(32, 32, 64, 64)\n"
                        "rect:setFillColor(0, 1, 0)\n"
                        "rect:setMask(graphics.newMask('mask.png'))\n"
                        "masked = rect"));
    r.Frame();
    EXPECT_EQ(kGreen, Pixel(20, 32));
    EXPECT_EQ(kBlack, Pixel(44, 32));
    // Beyond the mask's black border the object stays hidden.
    EXPECT_EQ(kBlack, Pixel(4, 32));
    // Touches pass where the mask is white only.
    ASSERT_EQ("", r.Run("hits = 0\n"
                        "masked:addEventListener('touch', function() hits = hits + 1 return true end)"));
    const struct {
        float x, y;
        int hits;
    } touches[] = {{20, 32, 1}, {44, 32, 1}, {4, 32, 1}, {24, 40, 2}};
    for (const auto& t : touches) {
        vexdisplaytest::TestHitEvent touch("touch", t.x, t.y, Vex::DisplayObject::kTouchListener);
        r.runtime->DispatchEvent(touch);
        EXPECT_EQ(std::to_string(t.hits), r.Global("hits")) << t.x << "," << t.y;
    }
    ASSERT_EQ("", r.Run("masked:setMask(nil)"));
    r.Frame();
    EXPECT_EQ(kGreen, Pixel(44, 32));
    // A mask file that is missing or not a mask leaves no mask.
    ASSERT_EQ("", r.Run("masked:setMask(graphics.newMask('none.png'))"));
    r.Frame();
    EXPECT_EQ(kGreen, Pixel(44, 32));
}

TEST(ImagePixels, CanvasTextureDrawnInvalidatedAndRedrawn)
{
    ImageRuntime r("image-canvas-pixels");
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run("tex = graphics.newTexture({type = 'canvas', width = 32, height = 32})\n"
                        "tex:setBackground(0, 0, 1)\n"
                        "square = display.newRect(0, 0, 16, 16)\n"
                        "square:setFillColor(1, 0, 0)\n"
                        "tex:draw(square)\n"
                        "tex:invalidate()\n"
                        "view = display.newImageRect(tex.filename, tex.baseDir, 32, 32)\n"
                        "view.x, view.y = 32, 32\n"
                        "assert(tex.cache.numChildren == 0)"));
    r.Frame();
    EXPECT_EQ(kRed, Pixel(32, 32));
    EXPECT_EQ(kBlue, Pixel(20, 20));
    EXPECT_EQ(kBlack, Pixel(8, 8));
    // Drawn objects move to the cache group.
    ASSERT_EQ("", r.Run("assert(tex.cache.numChildren == 1)"));

    // Without "cache" only new objects are drawn, over what was there.
    ASSERT_EQ("", r.Run("dot = display.newRect(-12, -12, 4, 4)\n"
                        "dot:setFillColor(0, 1, 0)\n"
                        "tex:draw(dot)\n"
                        "square:setFillColor(1, 1, 1)\n"
                        "tex:invalidate()"));
    r.Frame();
    EXPECT_EQ(kGreen, Pixel(20, 20));
    EXPECT_EQ(kRed, Pixel(32, 32));

    // From the cache everything drawn so far is drawn again, cleared first.
    ASSERT_EQ("", r.Run("tex:invalidate('cache')"));
    r.Frame();
    EXPECT_EQ(kWhite, Pixel(32, 32));
    EXPECT_EQ(kGreen, Pixel(20, 20));
    EXPECT_EQ(kBlue, Pixel(44, 44));
    ASSERT_EQ("", r.Run("assert(tex.cache.numChildren == 2)"));
}

TEST(ImagePixels, DrawCallsOfMixedAndBatchedScenes)
{
    ImageRuntime r("image-draw-calls");
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run("a = display.newRect(8, 8, 8, 8)\n"
                        "b = display.newImage('quad.png', 32, 32)\n"
                        "c = display.newRect(56, 56, 8, 8)"));
    r.Frame();
    EXPECT_EQ(3u, r.DrawCalls());
    ASSERT_EQ("", r.Run("a:removeSelf() b:removeSelf() c:removeSelf()"));

    // Sprites of one sheet share texture and program: consecutive quads go
    // into one draw. The pooled batch geometry is sized by the previous
    // frame's demand (up to 65536 vertices, 4 per quad), so from the second
    // frame on 1000 sprites make one draw, with the texture bound once.
    WriteQuadrants(r.Dir() + "/sheet.png", 32);
    const char* sprites = "local n = ...\n"
                          "local sheet = graphics.newImageSheet('sheet.png', {width = 16, height = 16, numFrames = 4})\n"
                          "group = display.newGroup()\n"
                          "for i = 1, n do\n"
                          "  local s = display.newSprite(group, sheet, {start = 1, count = 4})\n"
                          "  s.x, s.y = i % 64, (i * 7) % 64\n"
                          "  s:setFrame(i % 4 + 1)\n"
                          "  s:play()\n"
                          "end";
    const struct {
        int sprites;
        U32 draws;
    } cases[] = {{170, 1}, {1000, 1}, {17000, 2}};
    for (const auto& c : cases) {
        ASSERT_EQ(0, luaL_loadstring(r.L, sprites));
        lua_pushinteger(r.L, c.sprites);
        ASSERT_EQ(0, lua_pcall(r.L, 1, 0, 0)) << lua_tostring(r.L, -1);
        r.Frame();
        r.Frame();
        EXPECT_EQ(c.draws, r.DrawCalls()) << c.sprites;
        EXPECT_EQ(1u, r.Display().GetRenderer()->GetFrameStatistics().fTextureBindCount) << c.sprites;
        EXPECT_EQ((size_t)c.sprites, r.Display().GetSpritePlayer().GetCount());
        ASSERT_EQ("", r.Run("group:removeSelf() collectgarbage(\"collectorphans\")"));
        EXPECT_EQ(0u, r.Display().GetSpritePlayer().GetCount());
    }
}

} // namespace
