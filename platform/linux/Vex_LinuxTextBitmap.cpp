/*
 * Turns UTF-8 text into a coverage mask in two steps. Construction decodes the text to code
 * points, measures it and fixes the size and baseline; the pixels are made when Bits is first
 * called, which lays the text out again in the final width and adds up the glyphs line by line.
 * Layout serves measuring, line counting and drawing alike, so a change to its breaking rules
 * moves all three together. Widths stay in 26.6 units (64 to the pixel) while they are summed and
 * become pixels at the end of a line. The buffer is kept until FreeBits and can then be made anew.
 */
#include "Vex_LinuxTextBitmap.h"

#include "Vex_Console.h"
#include "Vex_LinuxTextShaper.h"
#include "Vex_Renderer.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

namespace Vex {

namespace {

const U32 kReplacement = 0xFFFD;

// The two characters a line can break at. Other Unicode spaces count as part of a word, and a line
// break is not listed because Layout has already split the paragraphs at it when it wraps.
bool IsSpace(U32 c)
{
    return c == ' ' || c == '\t';
}

// Advances (26.6) of the code points of a text, shaped paragraph by
// paragraph as they are asked for.
class Measure {
public:
    // Shaper and text are held by reference and must outlive this object. Advances start at 0, so
    // Width gives 0 for a range that Paragraph has not measured yet.
    Measure(LinuxTextShaper& shaper, const std::vector<U32>& text)
        : fShaper(shaper), fText(text), fAdvances(text.size(), 0)
    {
    }

    void Paragraph(size_t begin, size_t end) { fShaper.MeasureParagraph(fText, begin, end, fAdvances); }

    // Width of [begin, end) of the current paragraph.
    long Width(size_t begin, size_t end) const
    {
        // The sum stays in 26.6 units, so that fractions of a pixel add up instead of being
        // rounded once per character.
        long width = 0;
        for (size_t i = begin; i < end; ++i) {
            width += fAdvances[i];
        }
        return width;
    }

private:
    LinuxTextShaper& fShaper;
    const std::vector<U32>& fText;
    std::vector<long> fAdvances;
};

// Rounds up, so that a line is not reported narrower than its advances: 64 units give 1 pixel, 65
// give (65 + 63) >> 6 = 2.
int Pixels(long units)
{
    return (int)((units + 63) >> 6);
}

// A range of nothing but spaces shrinks to begin, an empty range, and does not go below it.
size_t TrimTrailingSpaces(const std::vector<U32>& text, size_t begin, size_t end)
{
    while (end > begin && IsSpace(text[end - 1])) {
        --end;
    }
    return end;
}

} // namespace

// ----------------------------------------------------------------------------

std::vector<U32> LinuxTextBitmap::DecodeUTF8(const char* text)
{
    std::vector<U32> result;
    if (!text) {
        return result;
    }
    const U8* s = reinterpret_cast<const U8*>(text);
    while (*s) {
        const U8 lead = *s;
        U32 c = kReplacement;
        int extra = 0;
        U32 minimum = 0;
        if (lead < 0x80) {
            // Lead bytes are sorted by the length they announce. 0xC0 and 0xC1 could start nothing
            // but overlong forms and bytes above 0xF4 would pass U+10FFFF, so they fall to the
            // last branch together with stray continuation bytes, one replacement per byte.
            c = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            c = lead & 0x1F;
            extra = 1;
            minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            c = lead & 0x0F;
            extra = 2;
            minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            c = lead & 0x07;
            extra = 3;
            minimum = 0x10000;
        } else {
            result.push_back(kReplacement);
            ++s;
            continue;
        }
        ++s;
        bool valid = true;
        // The terminating zero is not a continuation byte, so a sequence cut off by the end of the
        // string stops here and the outer loop still sees the zero. E2 80 A2 goes 0x02, 0x80,
        // 0x2022.
        for (int i = 0; i < extra; ++i) {
            if ((*s & 0xC0) != 0x80) {
                valid = false;  // stop before the byte that breaks the sequence
                break;
            }
            c = (c << 6) | (*s & 0x3F);
            ++s;
        }
        // The minimum catches overlong forms: E0 80 80 decodes to 0, below 0x800. A sequence
        // rejected here gives one replacement for all the bytes it consumed.
        if (!valid || c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            c = kReplacement;
        }
        // A lone carriage return becomes a line break too; a following line feed is swallowed so
        // that the pair counts once.
        if (c == '\r') {
            if (*s == '\n') {
                ++s;
            }
            c = '\n';
        }
        result.push_back(c);
    }
    return result;
}

std::vector<LinuxTextBitmap::Line> LinuxTextBitmap::Layout(const LinuxFont& font, const std::vector<U32>& text,
                                                           double maxWidth, bool breakLines)
{
    LinuxTextShaper shaper(font);
    Measure measure(shaper, text);
    std::vector<Line> lines;
    const bool wrap = maxWidth > 0.0;
    // The cap of 1.0e7 pixels keeps the product at 6.4e8, which fits even a 32-bit long.
    const long limit = wrap ? (long)std::floor(std::min(maxWidth, 1.0e7) * 64.0) : 0;
    size_t paragraph = 0;
    // Runs at least once, so an empty text gives one empty line, and "a\n" gives two: "a" and an
    // empty one.
    while (true) {
        size_t paragraphEnd = paragraph;
        if (breakLines || wrap) {
            while (paragraphEnd < text.size() && text[paragraphEnd] != '\n') {
                ++paragraphEnd;
            }
        } else {
            paragraphEnd = text.size();
        }
        // Has to come before the Width calls below, which read the advances it stores.
        measure.Paragraph(paragraph, paragraphEnd);
        if (!wrap) {
            lines.push_back({paragraph, paragraphEnd, Pixels(measure.Width(paragraph, paragraphEnd)), paragraph,
                             paragraphEnd});
        } else {
            size_t position = paragraph;
            // The test comes last so that an empty paragraph still yields its line.
            do {
                // Whole words while they fit; a first word that does not fit
                // is broken between characters (at least one per line).
                size_t cursor = position;
                while (cursor < paragraphEnd) {
                    // A step takes the spaces before a word together with the word, and the fit is
                    // tested without trailing spaces. With characters 2 pixels wide and a limit of
                    // 10, "ab cd ef" takes "ab" (4), then "ab cd" (10), and breaks before "ef"
                    // (16).
                    size_t wordEnd = cursor;
                    while (wordEnd < paragraphEnd && IsSpace(text[wordEnd])) {
                        ++wordEnd;
                    }
                    while (wordEnd < paragraphEnd && !IsSpace(text[wordEnd])) {
                        ++wordEnd;
                    }
                    const size_t visibleEnd = TrimTrailingSpaces(text, position, wordEnd);
                    if (measure.Width(position, visibleEnd) > limit) {
                        break;
                    }
                    cursor = wordEnd;
                }
                // Nothing fitted. One character is taken whatever its width, which guarantees
                // progress and ends the loop even for a tiny limit.
                if (cursor == position && position < paragraphEnd) {
                    cursor = position + 1;
                    while (cursor < paragraphEnd && !IsSpace(text[cursor]) &&
                           measure.Width(position, cursor + 1) <= limit) {
                        ++cursor;
                    }
                }
                const size_t visibleEnd = TrimTrailingSpaces(text, position, cursor);
                lines.push_back(
                    {position, visibleEnd, Pixels(measure.Width(position, visibleEnd)), paragraph, paragraphEnd});
                position = cursor;
                // Spaces at the break belong to neither line; leading spaces survive at the start
                // of a paragraph.
                while (position < paragraphEnd && IsSpace(text[position])) {
                    ++position;
                }
            } while (position < paragraphEnd);
        }
        if (paragraphEnd >= text.size()) {
            break;
        }
        paragraph = paragraphEnd + 1;
    }
    return lines;
}

LinuxTextBitmap::Alignment LinuxTextBitmap::AlignmentForName(const char* name)
{
    if (name && std::strcmp(name, "center") == 0) {
        return kCenter;
    }
    if (name && std::strcmp(name, "right") == 0) {
        return kRight;
    }
    return kLeft;
}

LinuxTextBitmap::LinuxTextBitmap(const char* text, const LinuxFont& font, const char* alignment, float width,
                                 float height, int maxTextureSize)
    : fCodepoints(DecodeUTF8(text)), fText(text ? text : ""), fFont(font), fWidth(0.0), fHeight(0.0),
      fBaselineOffset(0.0f), fWrap(false), fAlignment(AlignmentForName(alignment)), fBits(nullptr)
{
    const double M = maxTextureSize > 0 ? maxTextureSize : (double)Renderer::GetMaxTextureSize();
    // NaN and infinities count as a side that was not asked for.
    double w = std::isfinite(width) ? width : 0.0;
    double h = std::isfinite(height) ? height : 0.0;
    fWrap = w > 0.0;
    // A line break in a text without a width turns wrapping on and drops the requested height, so
    // both sides are measured below.
    if (!fWrap && std::find(fCodepoints.begin(), fCodepoints.end(), (U32)'\n') != fCodepoints.end()) {
        fWrap = true;
        h = 0.0;
    }

    const LinuxFont::Metrics metrics = fFont.GetMetrics();
    if (fWrap && h > 0.0) {
        fWidth = w;
        fHeight = h;
    } else if (fWrap) {
        // Without a width, lines may grow up to the maximum texture size before they wrap.
        const std::vector<Line> lines = Layout(fFont, fCodepoints, w > 0.0 ? w : M, true);
        int widest = 0;
        for (const Line& line : lines) {
            widest = std::max(widest, line.width);
        }
        fWidth = std::ceil((double)widest);
        fHeight = std::ceil(lines.size() * (double)metrics.lineHeight);
    } else {
        // One line, trailing spaces included (a lone space keeps its width).
        LinuxTextShaper shaper(fFont);
        Measure measure(shaper, fCodepoints);
        measure.Paragraph(0, fCodepoints.size());
        fWidth = measure.Width(0, fCodepoints.size()) / 64.0;
        fHeight = metrics.lineHeight;
    }
    if (w > 0.0) {
        fWidth = w;
    }
    // A bitmap is never empty: a text of nothing but line breaks still gets
    // a column of pixels.
    fWidth = std::max(fWidth, 1.0);
    fHeight = std::max(fHeight, 1.0);

    // A measured side is rounded up to a multiple of 4 pixels (an even size
    // stays on whole pixels when centred); a side of the box asked for is
    // kept, so that the text is aligned within that box and the object has
    // its size.
    const double wholeWidth = std::floor(fWidth);
    // 101.5 has the whole part 101 and becomes (101 + 3) / 4 * 4 = 104, while 100.5 stays as it is
    // and Width() reports 100.
    if (!(w > 0.0) && (long long)wholeWidth % 4 != 0) {
        fWidth = (double)(((long long)wholeWidth + 3) / 4 * 4);
    }
    const double wholeHeight = std::floor(fHeight);
    if (!(fWrap && h > 0.0) && (long long)wholeHeight % 4 != 0) {
        fHeight = (double)(((long long)wholeHeight + 3) / 4 * 4);
    }
    if (fWidth > M) {
        Vex_Printf("WARNING: The text object containing the following text will not render correctly because the "
                   "width (%g) exceeds max texture dimensions (%ld): %s\n",
                   fWidth, (long)M, fText.c_str());
        fWidth = M;
    }
    if (fHeight > M) {
        Vex_Printf("WARNING: The text object containing the following text will not render correctly because the "
                   "height (%g) exceeds max texture dimensions (%ld): %s\n",
                   fHeight, (long)M, fText.c_str());
        fHeight = M;
    }
    // Computed last because it depends on the height after rounding and capping.
    fBaselineOffset = (float)(fHeight * 0.5 - metrics.ascent);
}

LinuxTextBitmap::~LinuxTextBitmap()
{
    FreeBits();
}

PlatformBitmap* LinuxTextBitmap::Create(const char* text, const PlatformFont& font, const char* alignment,
                                        float& baselineOffset, float width, float height, int maxTextureSize)
{
    LinuxTextBitmap* bitmap = nullptr;
    if (const LinuxFont* linuxFont = dynamic_cast<const LinuxFont*>(&font)) {
        bitmap = new LinuxTextBitmap(text, *linuxFont, alignment, width, height, maxTextureSize);
    } else {
        LinuxFont* standard = LinuxFont::NewStandard(LinuxFont::kSystemFont, font.Size());
        bitmap = new LinuxTextBitmap(text, *standard, alignment, width, height, maxTextureSize);
        // The bitmap keeps its own copy of the font, so the temporary can go. The bitmap itself
        // belongs to the caller.
        delete standard;
    }
    baselineOffset = bitmap->GetBaselineOffset();
    return bitmap;
}

int LinuxTextBitmap::LineCount() const
{
    return (int)Layout(fFont, fCodepoints, fWrap ? (double)Width() : 0.0, fWrap).size();
}

const void* LinuxTextBitmap::Bits(Vex_Allocator*) const
{
    if (fBits) {
        return fBits;
    }
    const int width = (int)Width();
    const int height = (int)Height();
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    // Zeroed memory is required: DrawGlyph adds to what is already there. If the allocation fails,
    // fBits stays null and a later call tries again.
    fBits = static_cast<U8*>(std::calloc((size_t)width * (size_t)height, 1));
    if (!fBits) {
        return nullptr;
    }
    const std::vector<Line> lines = Layout(fFont, fCodepoints, fWrap ? (double)width : 0.0, fWrap);
    // Without a face the mask is returned blank, in its full size.
    if (!fFont.GetFace()) {
        return fBits;
    }
    const LinuxFont::Metrics metrics = fFont.GetMetrics();
    LinuxTextShaper shaper(fFont);
    std::vector<LinuxTextShaper::Glyph> glyphs;
    for (size_t k = 0; k < lines.size(); ++k) {
        const Line& line = lines[k];
        const long baseline = std::lround(k * (double)metrics.lineHeight + metrics.ascent);
        if (baseline - metrics.ascent >= height) {
            break;
        }
        // An unwrapped bitmap was sized to its text, so its line starts at 0. A line wider than
        // the bitmap can give a negative x, which DrawGlyph clips.
        long x = 0;
        if (fWrap && fAlignment == kCenter) {
            x = (width - line.width) / 2;
        } else if (fWrap && fAlignment == kRight) {
            x = width - line.width;
        }
        shaper.ShapeLine(fCodepoints, line.paragraphBegin, line.paragraphEnd, line.begin, line.end, glyphs);
        const LinuxFontFace* active = nullptr;
        FT_Face face = nullptr;
        for (const LinuxTextShaper::Glyph& g : glyphs) {
            // The face is activated once per run of glyphs that share it, since font fallback can
            // mix faces within a line.
            if (g.face != active) {
                active = g.face;
                face = LinuxFont(active, fFont.Size()).Activate();
            }
            if (!face || FT_Load_Glyph(face, g.index, FT_LOAD_RENDER) != 0) {
                continue;
            }
            // The slot belongs to the face and is overwritten by its next load, so the glyph is
            // drawn before moving on.
            const FT_GlyphSlot slot = face->glyph;
            // Adding 32 rounds to the nearest pixel: 95 units give 1, 100 give 2. Rows count
            // downwards, so the upward offsets are subtracted.
            DrawGlyph(slot->bitmap, x + ((g.x + g.xOffset + 32) >> 6) + slot->bitmap_left,
                      baseline - ((g.yOffset + 32) >> 6) - slot->bitmap_top, width, height);
        }
    }
    return fBits;
}

void LinuxTextBitmap::DrawGlyph(const FT_Bitmap& glyph, long left, long top, int width, int height) const
{
    for (unsigned int row = 0; row < glyph.rows; ++row) {
        const long y = top + (long)row;
        if (y < 0 || y >= height) {
            continue;
        }
        // The pitch is a signed byte distance and may exceed the width through padding, hence the
        // signed arithmetic.
        const unsigned char* source = glyph.buffer + (long)row * glyph.pitch;
        U8* target = fBits + (size_t)y * (size_t)width;
        for (unsigned int column = 0; column < glyph.width; ++column) {
            const long px = left + (long)column;
            if (px < 0 || px >= width) {
                continue;
            }
            unsigned int value;
            if (glyph.pixel_mode == FT_PIXEL_MODE_MONO) {
                // One bit per pixel, highest bit first: column 10 is byte 1, mask 0x20.
                value = (source[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0;
            } else if (glyph.pixel_mode == FT_PIXEL_MODE_GRAY) {
                value = source[column];
            } else {
                // Other pixel modes, such as colour bitmaps, leave the mask unchanged.
                continue;
            }
            // Overlapping glyphs add up and stop at 255 instead of wrapping round: 200 + 100 gives
            // 255.
            target[px] = (U8)std::min(255u, target[px] + value);
        }
    }
}

void LinuxTextBitmap::FreeBits() const
{
    // Pointers obtained from Bits are invalid from here on; the null makes the next Bits call draw
    // again.
    std::free(fBits);
    fBits = nullptr;
}

} // namespace Vex
