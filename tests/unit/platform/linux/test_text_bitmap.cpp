// The Linux text rasteriser: an 8-bit coverage mask of a text, its size
// rules (multiples of 4, the texture-size cap), wrapping, line breaks and
// alignment, checked on the pixels it draws.
#include "Vex_LinuxFont.h"
#include "Vex_LinuxTextBitmap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace vextextbitmaptest {

using Vex::LinuxFont;
using Vex::LinuxTextBitmap;

// The texture cap for tests that are not about the cap; the test of the cap itself passes 64.
const int kMaxTexture = 2048;

// The caller owns the font. Each test declares it before its bitmaps, so it is destroyed after
// them.
std::unique_ptr<LinuxFont> Font(const char* name, float size)
{
    return std::unique_ptr<LinuxFont>(LinuxFont::LookUp(name, nullptr, size));
}

// Because blank is -1, left >= 0 is the test for "has ink" that InkBands relies on.
struct Ink {
    int left = -1, right = -1, top = -1, bottom = -1;  // inclusive; -1 when blank
    int full = 0;                                       // pixels of full coverage
};

// The ink of a region of the mask.
Ink InkOf(const LinuxTextBitmap& bitmap, int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1)
{
    const U8* bits = static_cast<const U8*>(bitmap.Bits(nullptr));
    const int width = (int)bitmap.Width();
    // The end bounds are exclusive, and a negative one stands for the mask's edge, so (0, y, -1, y
    // + 1) is the whole of row y.
    x1 = x1 < 0 ? width : x1;
    y1 = y1 < 0 ? (int)bitmap.Height() : y1;
    Ink ink;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            // One byte per pixel, with rows exactly width bytes apart and no padding.
            const U8 value = bits[y * width + x];
            if (!value) {
                continue;
            }
            ink.full += value == 255;
            // left needs the check for -1, since std::min would keep the -1 for good; right can
            // grow from -1 with std::max. Rows are visited downwards, so top is set once and
            // bottom is simply the latest inked row.
            ink.left = ink.left < 0 ? x : std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = ink.top < 0 ? y : ink.top;
            ink.bottom = y;
        }
    }
    return ink;
}

// Row ranges [top, bottom] of ink separated by blank rows.
std::vector<std::pair<int, int>> InkBands(const LinuxTextBitmap& bitmap)
{
    std::vector<std::pair<int, int>> bands;
    const int height = (int)bitmap.Height();
    bool inBand = false;
    // Ink in rows 3, 4 and 7 gives the bands {3, 4} and {7, 7}. A band stands for a text line only
    // if the line has no blank row inside it: a lone "i" would count as two because of its dot.
    for (int y = 0; y < height; ++y) {
        const bool inked = InkOf(bitmap, 0, y, -1, y + 1).left >= 0;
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

// The unrounded width, from the same decoding and layout functions the bitmap class offers. It
// looks at the first line only, so callers pass text without line breaks.
int TextWidth(const LinuxFont& font, const char* text)
{
    const std::vector<U32> codepoints = LinuxTextBitmap::DecodeUTF8(text);
    return LinuxTextBitmap::Layout(font, codepoints, 0.0, false).at(0).width;
}

TEST(LinuxTextBitmap, OneLineIsMeasuredRoundedToFourAndDrawnAtItsBaseline)
{
    std::unique_ptr<LinuxFont> font = Font("DejaVu Sans", 20.f);
    const LinuxFont::Metrics metrics = font->GetMetrics();
    LinuxTextBitmap bitmap("Hello", *font, nullptr, 0.f, 0.f, kMaxTexture);

    EXPECT_EQ(bitmap.GetFormat(), Vex::PlatformBitmap::kMask);
    EXPECT_FALSE(bitmap.IsWrapped());
    EXPECT_EQ(bitmap.LineCount(), 1);
    const int measured = TextWidth(*font, "Hello");
    EXPECT_EQ(bitmap.Width() % 4, 0u);
    EXPECT_GE((int)bitmap.Width(), measured);
    // Together with the check for a multiple of 4 this leaves one possible width: the measured one
    // rounded up, for example 50 to 52.
    EXPECT_LT((int)bitmap.Width(), measured + 4);
    EXPECT_EQ(bitmap.Height() % 4, 0u);
    EXPECT_GE((float)bitmap.Height(), metrics.lineHeight);
    // The offset runs from the bitmap's middle to the baseline, which lies one ascent below the
    // top. A height of 24 and an ascent of 19 would give 12 - 19 = -7.
    EXPECT_FLOAT_EQ(bitmap.GetBaselineOffset(), bitmap.Height() * 0.5f - metrics.ascent);

    // "Hello" has no descender: all ink lies between the cap height and the
    // baseline, inside the measured width; the rest of the mask is blank.
    const Ink ink = InkOf(bitmap);
    // The first row below the baseline, so the last inked row of a text without descenders is
    // baseline - 1.
    const int baseline = (int)metrics.ascent;
    EXPECT_GE(ink.left, 0);
    EXPECT_LE(ink.left, 3);
    EXPECT_LT(ink.right, measured);
    EXPECT_GT(ink.right, measured - 5);
    EXPECT_GE(ink.top, 1);
    EXPECT_LT(ink.top, baseline - 10);
    EXPECT_EQ(ink.bottom, baseline - 1);
    EXPECT_GT(ink.full, 40) << "stems are fully covered";
    EXPECT_EQ(InkOf(bitmap, 0, baseline, -1, -1).left, -1) << "nothing below the baseline";
    EXPECT_EQ(InkOf(bitmap, measured, 0, -1, -1).left, -1) << "nothing right of the text";

    // The pixels are made again the same after being freed.
    const std::vector<U8> first(static_cast<const U8*>(bitmap.Bits(nullptr)),
                                static_cast<const U8*>(bitmap.Bits(nullptr)) + bitmap.Width() * bitmap.Height());
    // first is a copy, not a pointer, because the pixels it is compared with are dropped here and
    // made anew by the next Bits call.
    bitmap.FreeBits();
    EXPECT_TRUE(std::equal(first.begin(), first.end(), static_cast<const U8*>(bitmap.Bits(nullptr))));
}

TEST(LinuxTextBitmap, DescendersAndLeadingSpaceMoveTheInk)
{
    std::unique_ptr<LinuxFont> font = Font("DejaVu Sans", 20.f);
    const int baseline = (int)font->GetMetrics().ascent;
    LinuxTextBitmap plain("gW", *font, nullptr, 0.f, 0.f, kMaxTexture);
    LinuxTextBitmap spaced("  gW", *font, nullptr, 0.f, 0.f, kMaxTexture);
    EXPECT_GT(InkOf(plain).bottom, baseline + 2) << "g descends below the baseline";
    // Both texts begin their ink with the same g, so its side bearing cancels out and only the
    // width of the two spaces remains.
    EXPECT_EQ(InkOf(spaced).left - InkOf(plain).left, TextWidth(*font, "  "));
    EXPECT_EQ(InkOf(spaced).bottom, InkOf(plain).bottom);

    // A lone space keeps its width and draws nothing.
    LinuxTextBitmap space(" ", *font, nullptr, 0.f, 0.f, kMaxTexture);
    // Integer division rounds up to a multiple of 4: 6 becomes 9 / 4 * 4 = 8, and 8 stays 11 / 4 *
    // 4 = 8.
    EXPECT_EQ((int)space.Width(), (TextWidth(*font, " ") + 3) / 4 * 4);
    EXPECT_GT(space.Width(), 0u);
    EXPECT_EQ(InkOf(space).left, -1);
}

TEST(LinuxTextBitmap, WrapsAParagraphIntoTheExpectedLines)
{
    std::unique_ptr<LinuxFont> mono = Font("DejaVu Sans Mono", 20.f);
    const int advance = TextWidth(*mono, "a");
    // up4 adds at most 3 pixels to a width, so with an advance above 5 the rounding can never make
    // room for one more character and change the line count.
    ASSERT_GT(advance, 5);
    const LinuxFont::Metrics metrics = mono->GetMetrics();
    const char* text = "aaaa bbbb cccc dddd eeee";

    auto up4 = [](int v) { return (v + 3) / 4 * 4; };
    auto down4 = [](int v) { return v / 4 * 4; };
    struct Case {
        // Widths are counted in characters of the monospaced font: "aaaa bbbb" takes 9, three
        // words take 14 and the whole text 24. With an advance of 12 the first two widths are 108
        // and 104, just enough and just too little for two words. At two characters per line each
        // of the five words takes two lines, hence 10.
        float width;
        int lines;
    } cases[] = {
        {(float)up4(9 * advance), 3},        // two words per line, the last alone
        {(float)down4(9 * advance - 1), 5},  // one word per line
        {(float)up4(14 * advance), 2},       // three words, then two
        {(float)up4(24 * advance), 1},       // everything fits
        {(float)up4(2 * advance), 10},       // words broken between characters
    };
    for (const Case& c : cases) {
        LinuxTextBitmap bitmap(text, *mono, "left", c.width, 0.f, kMaxTexture);
        EXPECT_TRUE(bitmap.IsWrapped());
        EXPECT_EQ(bitmap.LineCount(), c.lines) << c.width;
        EXPECT_EQ(InkBands(bitmap).size(), (size_t)c.lines) << c.width;
        EXPECT_EQ((int)bitmap.Width(), (int)c.width) << "the width is the box's";
        // The lines are added up before rounding: three lines of 23.3 make 69.9, then 70, then 72
        // as a multiple of 4.
        const int height = (int)std::ceil(c.lines * metrics.lineHeight);
        EXPECT_EQ((int)bitmap.Height(), (height + 3) / 4 * 4) << c.width;
        EXPECT_LE(InkOf(bitmap).right, (int)bitmap.Width() - 1);
    }
}

TEST(LinuxTextBitmap, LineBreaksWrapWithoutAWidthAndIgnoreTheHeight)
{
    std::unique_ptr<LinuxFont> font = Font("DejaVu Sans", 16.f);
    const LinuxFont::Metrics metrics = font->GetMetrics();
    // The height of 500 must have no effect when no width is given; the expected height below
    // comes from the three lines alone. "\r\n" counts as one break, and the widest line sets the
    // width.
    LinuxTextBitmap bitmap("first\nsecond line\r\nthird", *font, nullptr, 0.f, 500.f, kMaxTexture);
    EXPECT_TRUE(bitmap.IsWrapped());
    EXPECT_EQ(bitmap.LineCount(), 3);
    EXPECT_EQ(InkBands(bitmap).size(), 3u);
    EXPECT_EQ((int)bitmap.Width(), (TextWidth(*font, "second line") + 3) / 4 * 4);
    EXPECT_EQ((int)bitmap.Height(), ((int)std::ceil(3 * metrics.lineHeight) + 3) / 4 * 4);

    // An empty line still takes its height.
    LinuxTextBitmap gap("a\n\nb", *font, nullptr, 0.f, 0.f, kMaxTexture);
    EXPECT_EQ(gap.LineCount(), 3);
    // Three lines but two bands, since the empty one draws nothing.
    EXPECT_EQ(InkBands(gap).size(), 2u);
}

TEST(LinuxTextBitmap, AlignmentShiftsTheLines)
{
    std::unique_ptr<LinuxFont> mono = Font("DejaVu Sans Mono", 20.f);
    const int advance = TextWidth(*mono, "a");
    const char* text = "WWWWWW\nWW";
    int secondLeft[3];
    int firstLeft[3];
    const char* names[] = {"left", "center", "right"};
    for (int i = 0; i < 3; ++i) {
        LinuxTextBitmap bitmap(text, *mono, names[i], 0.f, 0.f, kMaxTexture);
        ASSERT_EQ(bitmap.GetAlignment(), LinuxTextBitmap::AlignmentForName(names[i]));
        const std::vector<std::pair<int, int>> bands = InkBands(bitmap);
        ASSERT_EQ(bands.size(), 2u);
        // Band rows are inclusive while InkOf's end is exclusive, hence the + 1.
        firstLeft[i] = InkOf(bitmap, 0, bands[0].first, -1, bands[0].second + 1).left;
        secondLeft[i] = InkOf(bitmap, 0, bands[1].first, -1, bands[1].second + 1).left;
    }
    LinuxTextBitmap probe(text, *mono, "left", 0.f, 0.f, kMaxTexture);
    const int width = (int)probe.Width();
    const int shortLine = 2 * advance;
    // Lines are aligned within the mask's rounded width, not within the longest line. With an
    // advance of 13 the long line is 78 wide in a mask of 80 and moves by 1 and 2; the short one
    // is 26 wide and moves by 27 and 54. Comparing with the left-aligned position cancels the side
    // bearing of the W.
    EXPECT_EQ(firstLeft[1] - firstLeft[0], (width - 6 * advance) / 2);
    EXPECT_EQ(firstLeft[2] - firstLeft[0], width - 6 * advance);
    EXPECT_EQ(secondLeft[1] - secondLeft[0], (width - shortLine) / 2);
    EXPECT_EQ(secondLeft[2] - secondLeft[0], width - shortLine);
    EXPECT_EQ(secondLeft[0], firstLeft[0]);

    // In a wrapped box the long line is aligned too.
    LinuxTextBitmap boxed("WW", *mono, "right", 200.f, 0.f, kMaxTexture);
    EXPECT_EQ(InkOf(boxed).left - InkOf(LinuxTextBitmap("WW", *mono, "left", 200.f, 0.f, kMaxTexture)).left,
              200 - shortLine);
    // Names are matched by exact case, and an unknown or null name means left.
    EXPECT_EQ(LinuxTextBitmap::AlignmentForName("Center"), LinuxTextBitmap::kLeft);
    EXPECT_EQ(LinuxTextBitmap::AlignmentForName(nullptr), LinuxTextBitmap::kLeft);
}

TEST(LinuxTextBitmap, SizeRulesBoxesAndTheTextureCap)
{
    std::unique_ptr<LinuxFont> font = Font("DejaVu Sans", 12.f);
    struct Case {
        float width, height;
        // Unlike a measured text, a box is not rounded to a multiple of 4: 101 stays 101. A
        // fractional box keeps its exact size beside the pixel size, which is cut to whole pixels:
        // 100.7 by 40.3 gives a mask of 100 by 40.
        double exactWidth, exactHeight;
    } cases[] = {
        // A box keeps the size asked for.
        {101.f, 50.f, 101.0, 50.0},
        {281.f, 93.f, 281.0, 93.0},
        {100.7f, 40.3f, 100.7f, 40.3f},
        {4.f, 8.f, 4.0, 8.0},
    };
    for (const Case& c : cases) {
        LinuxTextBitmap bitmap("some words to wrap in the box", *font, nullptr, c.width, c.height, kMaxTexture);
        EXPECT_NEAR(bitmap.GetExactWidth(), c.exactWidth, 1e-4) << c.width;
        EXPECT_NEAR(bitmap.GetExactHeight(), c.exactHeight, 1e-4) << c.height;
        EXPECT_EQ(bitmap.Width(), (U32)c.exactWidth);
        EXPECT_EQ(bitmap.Height(), (U32)c.exactHeight);
    }
    // Lines below the box are cut off.
    LinuxTextBitmap cut("one\ntwo\nthree", *font, nullptr, 80.f, 8.f, kMaxTexture);
    EXPECT_EQ(cut.Height(), 8u);

    ::testing::internal::CaptureStdout();
    // Both bitmaps are made while stdout is captured, because the warnings are printed there. One
    // text is too wide for the cap of 64 and the other too tall, so the log must hold a warning
    // for each direction.
    LinuxTextBitmap wide("a rather long line of text", *font, nullptr, 0.f, 0.f, 64);
    LinuxTextBitmap tall("a\nb\nc\nd\ne\nf", *font, nullptr, 0.f, 0.f, 64);
    const std::string log = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(wide.Width(), 64u);
    EXPECT_EQ(tall.Height(), 64u);
    EXPECT_NE(log.find("WARNING: The text object containing the following text will not render correctly because "
                       "the width ("),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("exceeds max texture dimensions (64): a rather long line of text"), std::string::npos) << log;
    EXPECT_NE(log.find("because the height ("), std::string::npos) << log;
}

TEST(LinuxTextBitmap, DecodesUtf8AndDrawsIt)
{
    struct Case {
        const char* text;
        std::vector<U32> codepoints;
    } cases[] = {
        {"a\xC3\xA9z", {'a', 0xE9, 'z'}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x98\x80", {0x1F600}},
        {"a\xFFz", {'a', 0xFFFD, 'z'}},
        {"\xC3z", {0xFFFD, 'z'}},           // truncated sequence
        {"\xC0\xAF", {0xFFFD, 0xFFFD}},     // overlong form
        {"\xED\xA0\x80", {0xFFFD}},         // surrogate
        {"a\r\nb\rc", {'a', '\n', 'b', '\n', 'c'}},
        {"", {}},
    };
    // Invalid input becomes U+FFFD without losing what follows: in "\xC3z" the z survives. The
    // overlong pair gives one replacement per byte, the three-byte surrogate a single one for all.
    for (const Case& c : cases) {
        EXPECT_EQ(LinuxTextBitmap::DecodeUTF8(c.text), c.codepoints) << c.text;
    }
    std::unique_ptr<LinuxFont> font = Font("DejaVu Sans", 24.f);
    LinuxTextBitmap accented("\xC3\xA9", *font, nullptr, 0.f, 0.f, kMaxTexture);
    LinuxTextBitmap plain("e", *font, nullptr, 0.f, 0.f, kMaxTexture);
    EXPECT_LT(InkOf(accented).top, InkOf(plain).top - 2) << "the accent is drawn above the e";
}

TEST(LinuxTextBitmap, CreateFillsTheBaselineOffset)
{
    std::unique_ptr<LinuxFont> font = Font("DejaVu Sans", 20.f);
    // A value the formula below would not give, so the test fails if Create leaves the argument
    // untouched.
    float baseline = 123.f;
    std::unique_ptr<Vex::PlatformBitmap> bitmap(
        LinuxTextBitmap::Create("Text", *font, "center", baseline, 0.f, 0.f, kMaxTexture));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_FLOAT_EQ(baseline, bitmap->Height() * 0.5f - font->GetMetrics().ascent);
    EXPECT_EQ(bitmap->Width() % 4, 0u);
    EXPECT_NE(bitmap->Bits(nullptr), nullptr);
}

} // namespace vextextbitmaptest
