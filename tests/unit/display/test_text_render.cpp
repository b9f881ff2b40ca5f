// Text objects made through the display library and drawn by a running
// Runtime into the 64 x 64 GL test surface, compared pixel by pixel with the
// mask the platform rasterises for the same text; the text object's own
// rules (lazy rebuilds, the screen-sized font copy, sizes below 1) and the
// emboss colours.
#include "test_display_support.h"

#include "Vex_LinuxFont.h"
#include "Vex_LinuxTextBitmap.h"
#include "Vex_LuaProxy.h"
#include "Vex_PlatformMedia.h"
#include "Vex_ShapePath.h"
#include "Vex_TextObject.h"

#include <cmath>
#include <memory>

using namespace vexdisplaytest;

namespace {

const char kConfig[] = "application = { content = { width = 64, height = 64 } }\n";
// Two screen pixels per content unit.
const char kHalfConfig[] = "application = { content = { width = 32, height = 32 } }\n";

// The 64 x 64 screen, top row first: one RGBA pixel per entry.
struct Screen {
    std::vector<uint8_t> pixels;

    static Screen Read()
    {
        Screen s;
        s.pixels = vextest::GLTestContext::ReadPixels(0, 0, 64, 64);
        return s;
    }
    const uint8_t* At(int x, int y) const { return &pixels[((63 - y) * 64 + x) * 4]; }
    int Red(int x, int y) const { return At(x, y)[0]; }
    bool Inked(int x, int y, int background) const { return std::abs(Red(x, y) - background) > 8; }

    // Rows holding ink, grouped into bands separated by blank rows.
    std::vector<std::pair<int, int>> Bands(int background) const
    {
        std::vector<std::pair<int, int>> bands;
        bool inBand = false;
        for (int y = 0; y < 64; ++y) {
            bool inked = false;
            for (int x = 0; x < 64 && !inked; ++x) {
                inked = Inked(x, y, background);
            }
            if (inked && !inBand) {
                bands.push_back({y, y});
            }
            if (inked) {
                bands.back().second = y;
            }
            inBand = inked;
        }
        return bands;
    }
    int InkLeft(int top, int bottom, int background) const
    {
        for (int x = 0; x < 64; ++x) {
            for (int y = top; y <= bottom; ++y) {
                if (Inked(x, y, background)) {
                    return x;
                }
            }
        }
        return -1;
    }
};

// The mask the platform renders for a text, placed with its centre at
// (cx, cy) on the screen: coverage at a screen pixel, 0 outside.
class ExpectedMask {
public:
    ExpectedMask(const char* text, const char* font, float pixelSize, const char* align, float width, int cx, int cy)
        : fFont(Vex::LinuxFont::LookUp(font, nullptr, pixelSize)),
          fBitmap(new Vex::LinuxTextBitmap(text, *fFont, align, width, 0.f, 2048))
    {
        fBits = static_cast<const U8*>(fBitmap->Bits(nullptr));
        fLeft = cx - (int)fBitmap->Width() / 2;
        fTop = cy - (int)fBitmap->Height() / 2;
    }
    int At(int x, int y) const
    {
        const int bx = x - fLeft;
        const int by = y - fTop;
        if (bx < 0 || by < 0 || bx >= (int)fBitmap->Width() || by >= (int)fBitmap->Height()) {
            return 0;
        }
        return fBits[by * fBitmap->Width() + bx];
    }
    const Vex::LinuxTextBitmap& Bitmap() const { return *fBitmap; }

private:
    std::unique_ptr<Vex::LinuxFont> fFont;
    std::unique_ptr<Vex::LinuxTextBitmap> fBitmap;
    const U8* fBits;
    int fLeft;
    int fTop;
};

// Every screen pixel of white text on black is the mask's coverage, within
// the few levels that mask sampling adds at medium precision (up to about 5%
// of a texel's neighbour bleeds in); a text one pixel off differs by far more.
void ExpectScreenIsMask(const Screen& screen, const ExpectedMask& mask, const std::string& label)
{
    int differing = 0;
    int inked = 0;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const int expected = mask.At(x, y);
            inked += expected > 0;
            if (std::abs(screen.Red(x, y) - expected) > 12) {
                if (++differing <= 5) {
                    ADD_FAILURE() << label << ": pixel " << x << "," << y << " is " << screen.Red(x, y)
                                  << ", the mask " << expected;
                }
            }
        }
    }
    EXPECT_EQ(differing, 0) << label;
    EXPECT_GT(inked, 30) << label << ": the text is on the screen";
}

template <typename T>
T* Object(DisplayRuntime& r, const char* name)
{
    lua_getglobal(r.L, name);
    Vex::MLuaProxyable* object = Vex::LuaProxy::IsProxy(r.L, -1) ? Vex::LuaProxy::GetProxyableObject(r.L, -1)
                                                                   : nullptr;
    lua_pop(r.L, 1);
    return static_cast<T*>(static_cast<Vex::DisplayObject*>(object));
}

} // namespace

TEST(TextRender, TextCoversItsMaskPixelsAndNothingElse)
{
    DisplayRuntime r("text-pixels", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run("t = display.newText('Hi!', 32, 32, 'DejaVu Sans', 16)"));
    r.Frame();
    ExpectScreenIsMask(Screen::Read(), ExpectedMask("Hi!", "DejaVu Sans", 16.f, nullptr, 0.f, 32, 32), "Hi!");

    // Moved by (-10, 6): the same pixels follow it.
    ASSERT_EQ("", r.Run("t.x, t.y = 22, 38"));
    r.Frame();
    ExpectScreenIsMask(Screen::Read(), ExpectedMask("Hi!", "DejaVu Sans", 16.f, nullptr, 0.f, 22, 38), "moved");

    // New text and size are rendered again.
    ASSERT_EQ("", r.Run("t.x, t.y = 32, 32 t.text = 'Yo' t.size = 20"));
    r.Frame();
    ExpectScreenIsMask(Screen::Read(), ExpectedMask("Yo", "DejaVu Sans", 20.f, nullptr, 0.f, 32, 32), "Yo");
    ASSERT_EQ("", r.Run("t.font = 'DejaVu Serif'"));
    r.Frame();
    ExpectScreenIsMask(Screen::Read(), ExpectedMask("Yo", "DejaVu Serif", 20.f, nullptr, 0.f, 32, 32), "serif");
}

TEST(TextRender, ContentScaleRendersAtTheScreensPixelSize)
{
    // Size 8 in a 32-unit content on 64 pixels is drawn with the 16-pixel font.
    DisplayRuntime r("text-scaled", kHalfConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run("t = display.newText('Hi!', 16, 16, 'DejaVu Sans', 8)"));
    r.Frame();
    ExpectScreenIsMask(Screen::Read(), ExpectedMask("Hi!", "DejaVu Sans", 16.f, nullptr, 0.f, 32, 32), "scaled");

    Vex::TextObject* t = Object<Vex::TextObject>(r, "t");
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->GetSize(), 8.f);
    ASSERT_NE(t->GetScaledFont(), nullptr);
    EXPECT_FLOAT_EQ(t->GetScaledFont()->Size(), 16.f);
    Vex::Rect bounds;
    t->GetSelfBounds(bounds);
    EXPECT_FLOAT_EQ(bounds.Width() * 2.f, (float)t->GetBitmapWidth());
    EXPECT_FLOAT_EQ(bounds.Height() * 2.f, (float)t->GetBitmapHeight());
}

TEST(TextRender, AWrappedParagraphHasItsLines)
{
    DisplayRuntime r("text-wrap", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    // Monospaced at 10 pixels: 6 pixels a character, so "aa bb" (30) fits
    // in 40 and "aa bb cc" (48) does not: three lines.
    ASSERT_EQ("", r.Run("t = display.newText({text = 'aa bb cc dd ee', x = 32, y = 32, width = 40,"
                        " font = 'DejaVu Sans Mono', fontSize = 10})"));
    r.Frame();
    const Screen screen = Screen::Read();
    EXPECT_EQ(screen.Bands(0).size(), 3u);
    const ExpectedMask mask("aa bb cc dd ee", "DejaVu Sans Mono", 10.f, nullptr, 40.f, 32, 32);
    EXPECT_EQ(mask.Bitmap().LineCount(), 3);
    ExpectScreenIsMask(screen, mask, "wrapped");

    // One more word is one more line.
    ASSERT_EQ("", r.Run("t.text = 'aa bb cc dd ee ff gg'"));
    r.Frame();
    EXPECT_EQ(Screen::Read().Bands(0).size(), 4u);
}

TEST(TextRender, AlignmentShiftsTheLines)
{
    DisplayRuntime r("text-align", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    const char* aligns[] = {"left", "center", "right"};
    int secondLine[3];
    int firstLine[3];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ("", r.Run(std::string("t = display.newText({text = 'WWWWW\\nW', x = 32, y = 32,"
                                         " font = 'DejaVu Sans Mono', fontSize = 12, align = '") +
                            aligns[i] + "'})"));
        r.Frame();
        const Screen screen = Screen::Read();
        const std::vector<std::pair<int, int>> bands = screen.Bands(0);
        ASSERT_EQ(bands.size(), 2u) << aligns[i];
        firstLine[i] = screen.InkLeft(bands[0].first, bands[0].second, 0);
        secondLine[i] = screen.InkLeft(bands[1].first, bands[1].second, 0);
        ExpectScreenIsMask(screen, ExpectedMask("WWWWW\nW", "DejaVu Sans Mono", 12.f, aligns[i], 0.f, 32, 32),
                           aligns[i]);
        ASSERT_EQ("", r.Run("t:removeSelf() t = nil"));
    }
    // The long line fills the box; the short one moves by half, then all,
    // of the difference (4 characters of 7 pixels, in a box of 36).
    const int advance = 7;
    const int box = 36;
    EXPECT_EQ(firstLine[1], firstLine[0]);
    EXPECT_EQ(firstLine[2], firstLine[0] + (box - 5 * advance));
    EXPECT_EQ(secondLine[1] - secondLine[0], (box - advance) / 2);
    EXPECT_EQ(secondLine[2] - secondLine[0], box - advance);
}

TEST(TextRender, EmbossedTextShowsItsHighlightAndShadow)
{
    struct Case {
        const char* fill;
        int highlightAlpha;  // the default colours' alphas (Lua fill opaque)
        int shadowAlpha;
    } cases[] = {
        {"0, 0, 0", 138, 18},  // dark: strong highlight, faint shadow
        {"1, 1, 1", 18, 126},  // light: faint highlight, strong shadow
    };
    for (const Case& c : cases) {
        DisplayRuntime r("text-emboss", kConfig);
        ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
        ASSERT_EQ("", r.Run(std::string("display.setDefault('background', 0.5)"
                                        " e = display.newEmbossedText('HI', 32, 32, 'DejaVu Sans Bold', 24)"
                                        " e:setFillColor(") +
                            c.fill + ")"));
        r.Frame();
        const Screen screen = Screen::Read();
        const int background = screen.Red(1, 1);
        const ExpectedMask mask("HI", "DejaVu Sans Bold", 24.f, nullptr, 0.f, 32, 32);
        // Premultiplied white or black with the alpha, over the background.
        const int highlight = ((255 * c.highlightAlpha) >> 8) + background * (255 - c.highlightAlpha) / 255;
        const int shadow = background * (255 - c.shadowAlpha) / 255;
        const int text = c.fill[0] == '1' ? 255 : 0;
        int highlights = 0, shadows = 0, texts = 0;
        for (int y = 1; y < 63; ++y) {
            for (int x = 1; x < 63; ++x) {
                const int here = mask.At(x, y);
                const int fromHighlight = mask.At(x - 1, y - 1);  // drawn one pixel right and down
                const int fromShadow = mask.At(x + 1, y + 1);     // one pixel left and up
                if (here == 255) {
                    ++texts;
                    EXPECT_NEAR(screen.Red(x, y), text, 2) << "text at " << x << "," << y;
                } else if (here == 0 && fromHighlight == 255 && fromShadow == 0) {
                    ++highlights;
                    EXPECT_NEAR(screen.Red(x, y), highlight, 3) << c.fill << " highlight at " << x << "," << y;
                } else if (here == 0 && fromShadow == 255 && fromHighlight == 0) {
                    ++shadows;
                    EXPECT_NEAR(screen.Red(x, y), shadow, 3) << c.fill << " shadow at " << x << "," << y;
                } else if (here == 0 && fromShadow == 0 && fromHighlight == 0) {
                    EXPECT_NEAR(screen.Red(x, y), background, 2) << "background at " << x << "," << y;
                }
            }
        }
        EXPECT_GT(texts, 20) << c.fill;
        EXPECT_GT(highlights, 10) << c.fill;
        EXPECT_GT(shadows, 10) << c.fill;

        // Colours of its own replace the defaults; the default comes back
        // when setTextColor is read.
        ASSERT_EQ("", r.Run("e:setEmbossColor({highlight = {r = 1, g = 0, b = 0}, shadow = {r = 0, g = 0, b = 1}})"));
        r.Frame();
        const Screen own = Screen::Read();
        for (int y = 1; y < 63; ++y) {
            for (int x = 1; x < 63; ++x) {
                if (mask.At(x, y) == 0 && mask.At(x - 1, y - 1) == 255 && mask.At(x + 1, y + 1) == 0) {
                    EXPECT_EQ(own.At(x, y)[0], 255);
                    EXPECT_EQ(own.At(x, y)[2], 0);
                }
                if (mask.At(x, y) == 0 && mask.At(x + 1, y + 1) == 255 && mask.At(x - 1, y - 1) == 0) {
                    EXPECT_EQ(own.At(x, y)[0], 0);
                    EXPECT_EQ(own.At(x, y)[2], 255);
                }
            }
        }
        ASSERT_EQ("", r.Run("local f = e.setTextColor"));
        r.Frame();
        const Screen back = Screen::Read();
        for (int y = 1; y < 63; ++y) {
            for (int x = 1; x < 63; ++x) {
                if (mask.At(x, y) == 0 && mask.At(x - 1, y - 1) == 255 && mask.At(x + 1, y + 1) == 0) {
                    EXPECT_NEAR(back.Red(x, y), highlight, 3);
                }
            }
        }
    }
}

TEST(TextObject, RebuildsOnlyAfterAChange)
{
    DisplayRuntime r("text-rebuild", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run("t = display.newText('Same', 32, 32, native.systemFont, 12)"));
    r.Frame();
    Vex::TextObject* t = Object<Vex::TextObject>(r, "t");
    ASSERT_NE(t, nullptr);
    const U32 builds = t->GetBuildCount();
    EXPECT_EQ(builds, 1u);

    t->SetText("Same");
    t->SetAlignment("left");  // the alignment the legacy form gives
    t->SetAlignment(nullptr);
    t->SetSize(12.f);
    r.Frame();
    EXPECT_EQ(t->GetBuildCount(), builds) << "unchanged values render nothing";
    EXPECT_NE(t->GetMask(), nullptr);

    t->SetText("same");  // case matters
    EXPECT_EQ(t->GetMask(), nullptr) << "the bitmap is dropped at once";
    t->SetAlignment("right");
    t->SetSize(14.f);
    EXPECT_EQ(t->GetBuildCount(), builds);
    r.Frame();
    EXPECT_EQ(t->GetBuildCount(), builds + 1) << "one rebuild for three changes";
    EXPECT_NE(t->GetMask(), nullptr);

    // A bounds request renders at once.
    t->SetText(nullptr);
    EXPECT_STREQ(t->GetText(), "");
    Vex::Rect bounds;
    t->GetSelfBounds(bounds);
    EXPECT_EQ(t->GetBuildCount(), builds + 2);
    EXPECT_GT(bounds.Height(), 10.f) << "an empty text keeps a line's height";
    EXPECT_GT(bounds.Width(), 0.f);

    // Sizes below 1 are the standard size in content units.
    t->SetSize(0.f);
    EXPECT_FLOAT_EQ(t->GetSize(), r.platform->GetStandardFontSize() * r.Display().GetSx());
}

TEST(TextObject, ScaledFontFollowsTheContentScale)
{
    DisplayRuntime r("text-scaled-font", kHalfConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run("t = display.newText('Scaled', 16, 16, native.systemFont, 12)"));
    r.Frame();
    Vex::TextObject* t = Object<Vex::TextObject>(r, "t");
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->GetSize(), 12.f);
    ASSERT_NE(t->GetScaledFont(), nullptr);
    EXPECT_FLOAT_EQ(t->GetScaledFont()->Size(), 24.f);
    const U32 builds = t->GetBuildCount();
    // Nothing changes while the scale stays.
    t->UpdateScaledFont();
    r.Frame();
    EXPECT_EQ(t->GetBuildCount(), builds);
    // A new size gives a new copy at the new pixel size.
    t->SetSize(10.f);
    r.Frame();
    ASSERT_NE(t->GetScaledFont(), nullptr);
    EXPECT_FLOAT_EQ(t->GetScaledFont()->Size(), 20.f);
    EXPECT_EQ(t->GetBuildCount(), builds + 1);
}

TEST(EmbossedTextObject, DefaultColoursFollowTheFillsBrightness)
{
    struct Case {
        U32 fill;
        U8 alpha;
        U32 highlight;
        U32 shadow;
    } cases[] = {
        {0xFF000000u, 255, 0x8AFFFFFFu, 0x12000000u},  // black: 140 and 20
        {0xFFFFFFFFu, 255, 0x12FFFFFFu, 0x7E000000u},  // white: 20 and 128
        {0xFF808080u, 255, 0x12FFFFFFu, 0x7E000000u},  // brightness 384 is bright ...
        {0xFF7F7F7Fu, 255, 0x8AFFFFFFu, 0x12000000u},  // ... 381 is not
        {0x80000000u, 128, 0x23FFFFFFu, 0x05000000u},  // half fill and object alphas
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Vex::EmbossedTextObject::DefaultHighlightColor(c.fill, c.alpha), c.highlight) << std::hex << c.fill;
        EXPECT_EQ(Vex::EmbossedTextObject::DefaultShadowColor(c.fill, c.alpha), c.shadow) << std::hex << c.fill;
    }
    // Vertex colours are premultiplied by alpha times the cumulative alpha.
    EXPECT_EQ(Vex::EmbossedTextObject::VertexColor(0xFFFFFFFFu, 255), 0xFFFFFFFFu);
    EXPECT_EQ(Vex::EmbossedTextObject::VertexColor(0x8AFFFFFFu, 255), 0x8A898989u);
    EXPECT_EQ(Vex::EmbossedTextObject::VertexColor(0xFF0000FFu, 128), 0x8000007Fu);
}

TEST(EmbossedTextObject, ColourChangesMarkTheColourDirty)
{
    DisplayRuntime r("text-emboss-dirty", kConfig);
    ASSERT_TRUE(r.IsReady()) << vextest::GLTestContext::Error();
    ASSERT_EQ("", r.Run("e = display.newEmbossedText('E', 32, 32, native.systemFont, 12)"));
    r.Frame();
    auto* e = Object<Vex::EmbossedTextObject>(r, "e");
    ASSERT_NE(e, nullptr);
    const U16 color = Vex::DisplayObject::DirtyColor;

    // With the default in use, even the current value marks the colour dirty.
    e->SetShadowColor(e->GetShadowColor());
    EXPECT_TRUE(e->IsDirty(color));
    EXPECT_FALSE(e->IsUsingDefaultShadow());
    r.Frame();
    EXPECT_FALSE(e->IsDirty(color));
    e->SetShadowColor(e->GetShadowColor());
    EXPECT_FALSE(e->IsDirty(color)) << "the same own colour again changes nothing";
    e->SetShadowColor(0xFF0000FFu);
    EXPECT_TRUE(e->IsDirty(color));
    r.Frame();
    e->UseDefaultShadowColor();
    EXPECT_TRUE(e->IsDirty(color));
    r.Frame();
    e->UseDefaultShadowColor();
    EXPECT_FALSE(e->IsDirty(color));

    e->SetHighlightColor(0xFF00FF00u);
    EXPECT_TRUE(e->IsDirty(color));
    r.Frame();
    e->SetHighlightColor(0xFF00FF00u);
    EXPECT_FALSE(e->IsDirty(color));
    e->UseDefaultHighlightColor();
    EXPECT_TRUE(e->IsUsingDefaultHighlight());

    // The copies follow the fill geometry, one screen pixel off each way.
    r.Frame();
    const Vex::Geometry* fill = e->GetShapePath().GetFillGeometry();
    const Vex::Geometry* high = e->GetHighlightGeometry();
    const Vex::Geometry* low = e->GetShadowGeometry();
    ASSERT_TRUE(fill && high && low);
    ASSERT_EQ(high->GetVerticesUsed(), fill->GetVerticesUsed());
    for (U32 i = 0; i < fill->GetVerticesUsed(); ++i) {
        EXPECT_FLOAT_EQ(high->GetVertexData()[i].x, fill->GetVertexData()[i].x + 1.f);
        EXPECT_FLOAT_EQ(high->GetVertexData()[i].y, fill->GetVertexData()[i].y + 1.f);
        EXPECT_FLOAT_EQ(low->GetVertexData()[i].x, fill->GetVertexData()[i].x - 1.f);
        EXPECT_FLOAT_EQ(low->GetVertexData()[i].y, fill->GetVertexData()[i].y - 1.f);
    }
}
