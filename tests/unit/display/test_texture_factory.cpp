// The texture factory in a running display (cache identity, expiry and
// reload, kept textures by type, the built-in textures), image-sheet frame
// rectangles and texture coordinates, image-sheet paints' frame clamping,
// and a sheet abandoned by a Lua error.
#include "test_display_support.h"

#include "Vex_BitmapPaint.h"
#include "Vex_DisplayDefaults.h"
#include "Vex_ImageSheet.h"
#include "Vex_LinuxBitmap.h"
#include "Vex_PlatformBitmap.h"
#include "Vex_TextureFactory.h"
#include "Vex_TextureResource.h"

#include <array>
#include <memory>
#include <string>

namespace {

using vexdisplaytest::DisplayRuntime;
using Vex::ImageSheet;
using Vex::SharedPtr;
using Vex::TextureFactory;
using Vex::TextureResource;

// Every byte is 200, alpha included, so the tests rely on the file's size and not on its picture.
// A failed save marks the test failed but returns from this helper alone: the calling test runs on
// without the file.
void WritePng(const std::string& path, U32 w, U32 h)
{
    Vex::BufferBitmap b(nullptr, w, h, Vex::PlatformBitmap::kRGBA, Vex::PlatformBitmap::kUp);
    memset(b.WriteAccess(), 200, (size_t)w * h * 4);
    ASSERT_TRUE(Vex::LinuxSaveBitmap(b, nullptr, path.c_str(), 1.0f));
}

// The sheet made by graphics.newImageSheet(args) in r, empty when none.
Vex::ImageSheetRef NewSheet(DisplayRuntime& r, const std::string& args, std::string* error = nullptr)
{
    const std::string code = "return graphics.newImageSheet(" + args + ")";
    Vex::ImageSheetRef sheet;
    // luaL_dostring leaves one thing on top of the stack either way: the returned sheet on
    // success, the message on failure. Each branch reads index -1 accordingly.
    if (luaL_dostring(r.L, code.c_str()) != 0) {
        if (error) {
            *error = lua_tostring(r.L, -1);
        }
    } else {
        sheet = ImageSheet::TestUserdata(r.L, -1);
    }
    // Clears the result or the message, so both must have been copied out by now. The string from
    // lua_tostring belongs to Lua and may go once it is popped. It also keeps repeated calls from
    // piling up values.
    lua_settop(r.L, 0);
    return sheet;
}

// A frame's expected left, top, width and height, in the sheet's content units, which differ from
// texels when the sheet gives a content size.
struct Box {
    int x, y, w, h;
};

// The null check returns before the frame is used, but from this helper alone, so the calling test
// goes on to its next check. The index is printed to tell apart several calls on one sheet.
void ExpectFrame(const ImageSheet& sheet, int index, const Box& box)
{
    const ImageSheet::Frame* f = sheet.GetFrame(index);
    ASSERT_NE(nullptr, f) << index;
    EXPECT_EQ(box.x, f->GetX()) << index;
    EXPECT_EQ(box.y, f->GetY()) << index;
    EXPECT_EQ(box.w, f->GetWidth()) << index;
    EXPECT_EQ(box.h, f->GetHeight()) << index;
}

TEST(TextureFactory, EntriesOfTexturesThatAreGoneDoNotAccumulate)
{
    DisplayRuntime r("texture-factory-sweep", "");
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    TextureFactory& factory = r.Display().GetTextureFactory();

    // A game making and releasing a canvas every frame: the cache stays
    // bounded while one long-lived canvas keeps its entry.
    SharedPtr<TextureResource> kept = factory.FindOrCreateCanvas("kept", 4, 4, false, 4, 4);
    // Each canvas dies at the end of its turn, so at most two are alive at once, while 2001
    // different keys pass through the cache. A count under 200 therefore requires that entries of
    // dead textures are dropped along the way; the exact moment is left open.
    for (int i = 0; i < 2000; ++i) {
        SharedPtr<TextureResource> canvas =
            factory.FindOrCreateCanvas("canvas-" + std::to_string(i), 4, 4, false, 4, 4);
        ASSERT_TRUE(canvas.NotNull());
    }
    EXPECT_LT(factory.GetCacheCount(), 200u);
    EXPECT_EQ(kept.Get(), factory.Find("kept").Get());
}

TEST(TextureFactory, CacheIdentityExpiryAndKeptTextures)
{
    DisplayRuntime r("texture-factory", "");
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    WritePng(r.Dir() + "/a.png", 4, 2);
    TextureFactory& factory = r.Display().GetTextureFactory();

    SharedPtr<TextureResource> first = factory.FindOrCreate("a.png", Vex::MPlatform::kResourceDir, 0, false);
    SharedPtr<TextureResource> second = factory.FindOrCreate("a.png", Vex::MPlatform::kResourceDir, 0, false);
    ASSERT_TRUE(first.NotNull());
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(4u, first->GetWidth());
    EXPECT_EQ(2u, first->GetHeight());  // the bitmap's height, not its width
    const std::string key = first->GetKey();
    EXPECT_NE(std::string::npos, key.find("/a.png"));

    // Once every holder let go, the entry expires and the file loads again.
    const TextureResource* old = first.Get();
    // Both holders have to let go: with either one left the texture would still be alive and the
    // lookup by key would find it.
    first.Reset();
    second.Reset();
    EXPECT_TRUE(factory.Find(key).IsNull());
    SharedPtr<TextureResource> again = factory.FindOrCreate("a.png", Vex::MPlatform::kResourceDir, 0, false);
    ASSERT_TRUE(again.NotNull());
    // One entry, not two: the reloaded texture takes the place of the expired entry under the same
    // key.
    EXPECT_EQ(1u, factory.GetCacheCount());
    (void)old;

    // Kept textures: releasing by type drops only that type, 3 drops all.
    factory.Retain(again);
    SharedPtr<TextureResource> canvas = factory.FindOrCreateCanvas("canvas-key", 8, 8, false, 8, 8);
    factory.Retain(canvas);
    {
        // Weak pointers watch the two textures without holding them. After the resets below, what
        // keeps them alive is the factory's own list, so validity here shows directly what that
        // list still holds.
        Vex::WeakPtr<TextureResource> weakImage(again);
        Vex::WeakPtr<TextureResource> weakCanvas(canvas);
        again.Reset();
        canvas.Reset();
        EXPECT_TRUE(weakImage.IsValid());
        EXPECT_TRUE(weakCanvas.IsValid());
        factory.ReleaseByType(TextureResource::kTextureResourceCanvas);
        EXPECT_FALSE(weakCanvas.IsValid());
        EXPECT_TRUE(weakImage.IsValid());
        EXPECT_EQ(1u, factory.GetOwnedCount());
        // The number of types is no type itself; passed here it stands for all of them, so the
        // image that outlived the canvas release goes too.
        factory.ReleaseByType(TextureResource::kNumTextureResourceTypes);
        EXPECT_FALSE(weakImage.IsValid());
        EXPECT_EQ(0u, factory.GetOwnedCount());
    }

    // A missing file: null (with the warning); the virtual directory only
    // finds textures by key.
    EXPECT_TRUE(factory.FindOrCreate("none.png", Vex::MPlatform::kResourceDir, 0, false).IsNull());
    // No file of this name is written, so the second lookup can succeed only through the key of
    // the canvas made here.
    SharedPtr<TextureResource> byKey = factory.FindOrCreateCanvas("virtual", 4, 4, false, 4, 4);
    EXPECT_EQ(byKey.Get(), factory.FindOrCreate("virtual", Vex::MPlatform::kVirtualTexturesDir, 0, false).Get());

    // Built-in textures.
    SharedPtr<TextureResource> white = factory.GetDefault();
    EXPECT_EQ(1u, white->GetTexture().GetWidth());
    EXPECT_EQ(Vex::Texture::kRGBA, white->GetTexture().GetFormat());
    EXPECT_EQ(white.Get(), factory.GetDefault().Get());
    SharedPtr<TextureResource> clip = factory.GetContainerMask();
    ASSERT_NE(nullptr, clip->GetBitmap());
    // One byte per pixel and 8 bytes per row, so row y, column x is at y * 8 + x. The samples at
    // (2, 2) and (5, 5) are opposite inner corners of the white square; (1, 1) and column 5 of row
    // 6 lie just outside it.
    const U8* bits = static_cast<const U8*>(clip->GetBitmap()->Bits(nullptr));
    EXPECT_EQ(8u, clip->GetWidth());
    EXPECT_EQ(0, bits[1 * 8 + 1]);
    EXPECT_EQ(255, bits[2 * 8 + 2]);
    EXPECT_EQ(255, bits[5 * 8 + 5]);
    EXPECT_EQ(0, bits[6 * 8 + 5]);
    EXPECT_EQ(Vex::Texture::kNearest, clip->GetTexture().GetFilter());
}

TEST(TextureFactory, SheetFrameRectanglesAndTextureCoordinates)
{
    DisplayRuntime r("texture-sheets", "");
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    WritePng(r.Dir() + "/s64.png", 64, 64);
    WritePng(r.Dir() + "/s128.png", 128, 128);
    WritePng(r.Dir() + "/s256.png", 256, 256);

    Vex::ImageSheetRef grid = NewSheet(r, "'s64.png', {width = 32, height = 32, numFrames = 4}");
    ASSERT_TRUE(grid.NotNull());
    ASSERT_EQ(4, grid->GetNumFrames());
    ExpectFrame(*grid, 0, {0, 0, 32, 32});
    ExpectFrame(*grid, 1, {32, 0, 32, 32});
    ExpectFrame(*grid, 2, {0, 32, 32, 32});
    ExpectFrame(*grid, 3, {32, 32, 32, 32});
    // Frame 3 starts at texel 32 of 64, which is 0.5, and ends at texel 64, which is 1.0.
    EXPECT_FLOAT_EQ(0.5f, grid->GetFrame(3)->GetUMin());
    EXPECT_FLOAT_EQ(1.0f, grid->GetFrame(3)->GetVMax());
    EXPECT_EQ(nullptr, grid->GetFrame(4));
    EXPECT_EQ(nullptr, grid->GetFrame(-1));

    // With a border of 2 frames start at (2, 2); the next one at (38, 2).
    Vex::ImageSheetRef bordered = NewSheet(r, "'s128.png', {width = 32, height = 32, border = 2, numFrames = 4}");
    ASSERT_TRUE(bordered.NotNull());
    ExpectFrame(*bordered, 0, {2, 2, 32, 32});
    // The border lies on both sides of each frame, so the step is 2 + 32 + 2 = 36. A fourth frame
    // in the row would start at 110 and end at 142, past the sheet's 128, so frame 3 opens the
    // second row at y = 38.
    ExpectFrame(*bordered, 1, {38, 2, 32, 32});
    ExpectFrame(*bordered, 2, {74, 2, 32, 32});
    ExpectFrame(*bordered, 3, {2, 38, 32, 32});

    // Sheet content 128 over a 256 texture: scale 2, rectangles in content units.
    Vex::ImageSheetRef scaled =
        NewSheet(r, "'s256.png', {width = 64, height = 64, numFrames = 4, sheetContentWidth = 128, "
                    "sheetContentHeight = 128}");
    ASSERT_TRUE(scaled.NotNull());
    ExpectFrame(*scaled, 3, {64, 64, 64, 64});
    // 256 texels over 128 content units give 2. The frame's left edge at 64 units is texel 128,
    // hence u = 128 / 256 = 0.5.
    EXPECT_FLOAT_EQ(2.0f, scaled->GetFrame(3)->GetScaleX());
    EXPECT_FLOAT_EQ(0.5f, scaled->GetFrame(3)->GetUMin());
    EXPECT_FLOAT_EQ(1.0f, scaled->GetFrame(3)->GetUMax());

    // Sampling inside the frame moves every edge half a texel inwards.
    r.Display().GetDefaults().SetImageSheetSampledInsideFrame(true);
    Vex::ImageSheetRef inset = NewSheet(r, "'s64.png', {width = 32, height = 32, numFrames = 1}");
    // The option goes back off before the checks, so they hold only if the sheet took it up when
    // it was made. It also keeps the sheets made later in this test free of the inset.
    r.Display().GetDefaults().SetImageSheetSampledInsideFrame(false);
    EXPECT_FLOAT_EQ(0.5f / 64.0f, inset->GetFrame(0)->GetUMin());
    EXPECT_FLOAT_EQ(0.5f - 0.5f / 64.0f, inset->GetFrame(0)->GetUMax());

    // Sampling boxes: each edge half a texel inwards (not moved again by the
    // option above); a frame narrower than a texel is sampled at its centre.
    auto expectBox = [](const Vex::ImageSheet::Frame* frame, std::array<float, 4> expected) {
        // The order is left, top, right, bottom, as fractions of the texture.
        float box[4];
        frame->GetSampleBox(box);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(expected[i], box[i]) << i;
        }
    };
    expectBox(scaled->GetFrame(3), {128.5f / 256, 128.5f / 256, 255.5f / 256, 255.5f / 256});
    expectBox(inset->GetFrame(0), {0.5f / 64, 0.5f / 64, 31.5f / 64, 31.5f / 64});
    Vex::ImageSheetRef thin = NewSheet(r, "'s64.png', {sheetContentWidth = 128, sheetContentHeight = 128, "
                                          "frames = {{x = 10, y = 10, width = 1, height = 4}}}");
    ASSERT_EQ(1, thin->GetNumFrames());
    // Here the scale is 64 / 128 = 0.5. Across, the frame covers texels 5 to 5.5, less than one
    // texel, so both edges meet at the centre, 5.25. Down, it covers 5 to 7, which leaves 5.5 to
    // 6.5 after the inset.
    expectBox(thin->GetFrame(0), {5.25f / 64, 5.5f / 64, 5.25f / 64, 6.5f / 64});

    // Frame lists and trim offsets.
    Vex::ImageSheetRef list = NewSheet(r,
        "'s64.png', {frames = {"
        "{x = 1, y = 2, width = 8, height = 8, sourceX = 1, sourceWidth = 10, sourceHeight = 8},"
        "{x = 1, y = 2, width = 8, height = 8, sourceX = 3, sourceWidth = 10, sourceHeight = 8}}}");
    ASSERT_EQ(2, list->GetNumFrames());
    // The offset is the distance between the frame's centre and the source's centre. Here it is 1
    // + 8 / 2 - 10 / 2 = 0, so the frame does not count as trimmed although its source is wider.
    // The next frame, with sourceX 3, gives 3 + 4 - 5 = 2.
    EXPECT_FALSE(list->GetFrame(0)->IsTrimmed());
    EXPECT_EQ(0.0f, list->GetFrame(0)->GetOffsetX());
    EXPECT_TRUE(list->GetFrame(1)->IsTrimmed());
    EXPECT_EQ(2.0f, list->GetFrame(1)->GetOffsetX());
    EXPECT_EQ(10, list->GetFrame(1)->GetSourceWidth());

    // The sprite-sheet frame format.
    Vex::ImageSheetRef packed = NewSheet(r,
        "'s64.png', {spriteSheetFrames = {{textureRect = {x = 4, y = 6, width = 10, height = 12},"
        "spriteColorRect = {x = 3, y = 1}, spriteSourceSize = {width = 20, height = 12}, spriteTrimmed = true}}}");
    ASSERT_EQ(1, packed->GetNumFrames());
    ExpectFrame(*packed, 0, {4, 6, 10, 12});
    EXPECT_TRUE(packed->GetFrame(0)->IsTrimmed());
    // Same rule as for frame lists, with the left edge from spriteColorRect: 3 + 10 / 2 - 20 / 2 =
    // -2.
    EXPECT_EQ(-2.0f, packed->GetFrame(0)->GetOffsetX());

    // Image-sheet paints clamp their frame; an empty sheet shows none.
    std::unique_ptr<Vex::ImageSheetPaint> high(Vex::ImageSheetPaint::NewWithFrame(grid, 99));
    std::unique_ptr<Vex::ImageSheetPaint> low(Vex::ImageSheetPaint::NewWithFrame(grid, -5));
    EXPECT_EQ(3, high->GetFrame());
    EXPECT_EQ(0, low->GetFrame());
    Vex::ImageSheetRef empty = NewSheet(r, "'s64.png', {}");
    // Options without any frames are no error: they give a sheet with zero frames, which is what
    // the paint below needs.
    ASSERT_TRUE(empty.NotNull());
    EXPECT_EQ(0, empty->GetNumFrames());
    std::unique_ptr<Vex::ImageSheetPaint> none(Vex::ImageSheetPaint::NewWithFrame(empty, 3));
    // The index falls back to 0 even though there is no frame 0, so the index alone does not tell
    // whether a frame exists; the current frame has to be checked for null.
    EXPECT_EQ(0, none->GetFrame());
    EXPECT_EQ(nullptr, none->GetCurrentFrame());
    // Without an effect a sheet paint's vertices carry the frame's sampling
    // box (without a frame, the whole texture) in 65536ths of the texture.
    float values[4];
    none->GetDefaultVertexData(values);
    EXPECT_EQ((std::array<float, 4>{0.0f, 0.0f, 65536.0f, 65536.0f}),
        (std::array<float, 4>{values[0], values[1], values[2], values[3]}));
    high->GetDefaultVertexData(values);
    // Frame 3 ends at texel 64, and half a texel inwards makes 63.5. Index 2 is the right edge.
    EXPECT_FLOAT_EQ(63.5f / 64 * 65536, values[2]);
    Vex::Array<Vex::Vertex2> uv(r.Allocator());
    uv.Append({1.0f, 1.0f});
    none->ApplyPaintUVTransformations(uv);
    EXPECT_EQ(1.0f, uv[0].x);
    // The coordinates are changed in place, so each call works on the result of the one before.
    // Frame 3 spans 0.5 to 1.0 and maps 1 to 1, which leaves a usable input for frame 0 below;
    // that one spans 0 to 0.5 and maps 1 to 0.5.
    high->ApplyPaintUVTransformations(uv);
    EXPECT_FLOAT_EQ(1.0f, uv[0].x);
    high->SetFrame(0);
    high->ApplyPaintUVTransformations(uv);
    EXPECT_FLOAT_EQ(0.5f, uv[0].x);
}

TEST(TextureFactory, SheetsAbandonedByLuaErrorsAreFreed)
{
    DisplayRuntime r("texture-sheet-errors", "");
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    WritePng(r.Dir() + "/s64.png", 64, 64);
    // Collect first, so that no sheet already waiting for the collector is counted in the baseline
    // and freed later, which would upset the comparisons.
    lua_gc(r.L, LUA_GCCOLLECT, 0);
    const int live = ImageSheet::GetLiveCount();
    // In order: five frames where a 64 by 64 sheet has room for four, a zero width, a bad entry
    // after a valid one, so that the error comes with the list partly read, and a number in place
    // of a sprite-sheet frame.
    const char* failing[] = {
        "'s64.png', {width = 32, height = 32, numFrames = 5}",
        "'s64.png', {width = 0, height = 32, numFrames = 1}",
        "'s64.png', {frames = {{x = 0, y = 0, width = 4, height = 4}, false}}",
        "'s64.png', {spriteSheetFrames = {7}}",
    };
    for (const char* args : failing) {
        std::string error;
        EXPECT_TRUE(NewSheet(r, args, &error).IsNull()) << args;
        EXPECT_FALSE(error.empty()) << args;
        // Compared straight after the error with no collection asked for: a refused sheet must be
        // gone at once and not wait for the collector.
        EXPECT_EQ(live, ImageSheet::GetLiveCount()) << args;
    }
    std::string error;
    NewSheet(r, "'s64.png'", &error);
    EXPECT_NE(std::string::npos, error.find("table (options) expected")) << error;
    NewSheet(r, "{}", &error);
    EXPECT_NE(std::string::npos, error.find("string (filename) expected")) << error;

    // A sheet kept by Lua goes with its userdata.
    ASSERT_EQ("", r.Run("kept = graphics.newImageSheet('s64.png', {width = 8, height = 8, numFrames = 2})"));
    EXPECT_EQ(live + 1, ImageSheet::GetLiveCount());
    ASSERT_EQ("", r.Run("kept = nil"));
    // Clearing the global just makes the userdata unreachable; the full collection is what runs
    // its finalizer and releases the sheet.
    lua_gc(r.L, LUA_GCCOLLECT, 0);
    EXPECT_EQ(live, ImageSheet::GetLiveCount());
}

} // namespace

namespace {

TEST(TextureFactory, DynamicSelectionPrefersTheSuffixedFileAsRetina)
{
    // 600 by 900 pixels over a content size of 300 by 450 is a scale of 2 both ways, which matches
    // the 2 given for the '@2x' suffix and makes that file the one to pick.
    vexdisplaytest::SurfaceSpec screen;
    screen.width = 600;
    screen.height = 900;
    DisplayRuntime r("texture-suffix",
                     "application = { content = { width = 300, height = 450, scale = 'letterbox', "
                     "imageSuffix = { ['@2x'] = 2 } } }\n",
                     screen);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    WritePng(r.Dir() + "/hero.png", 4, 4);
    WritePng(r.Dir() + "/hero@2x.png", 8, 8);
    WritePng(r.Dir() + "/plain.png", 4, 4);
    TextureFactory& factory = r.Display().GetTextureFactory();

    SharedPtr<TextureResource> picked =
        factory.FindOrCreate("hero.png", Vex::MPlatform::kResourceDir, TextureFactory::kDynamicSelectionFlag, false);
    ASSERT_TRUE(picked.NotNull());
    EXPECT_NE(std::string::npos, picked->GetKey().find("hero@2x.png"));
    EXPECT_TRUE(picked->GetTexture().IsRetina());
    EXPECT_TRUE(picked->GetBitmap()->IsProperty(Vex::PlatformBitmap::kIsDynamicSelection));
    SharedPtr<TextureResource> exact = factory.FindOrCreate("hero.png", Vex::MPlatform::kResourceDir, 0, false);
    EXPECT_NE(std::string::npos, exact->GetKey().find("hero.png"));
    EXPECT_FALSE(exact->GetTexture().IsRetina());
    // Without a suffixed file the plain one is used, not as retina.
    SharedPtr<TextureResource> plain =
        factory.FindOrCreate("plain.png", Vex::MPlatform::kResourceDir, TextureFactory::kDynamicSelectionFlag, false);
    EXPECT_FALSE(plain->GetTexture().IsRetina());

    // display.newImageRect selects the variant and keeps the asked size.
    ASSERT_EQ("", r.Run("local img = display.newImageRect('hero.png', 4, 4)\n"
                        "assert(img.width == 4 and img.height == 4)"));
}

} // namespace
