// Text rasterised with FreeType into an 8-bit coverage mask (format 1),
// shaped by HarfBuzz with bidirectional runs and per-character font fallback
// (Vex_LinuxTextShaper.h).
//
// With a width w > 0 the text is wrapped at word boundaries (a word longer
// than a line is broken between characters); without one it is one line, or
// wrapped at its line breaks when it has any. The size is w x h when both are
// given; otherwise the measured text (wrapped: rounded up to whole pixels, and
// w wide when w > 0). Each side whose integer part is not a multiple of 4 is
// rounded up to one, and capped at the maximum texture size with a warning.
// Lines are aligned left, center or right in the width; glyph rows start at
// the top of the buffer.
#pragma once

#include "Vex_LinuxFont.h"
#include "Vex_PlatformBitmap.h"

#include <string>
#include <vector>

struct FT_Bitmap_;

namespace Vex {

class LinuxTextBitmap : public PlatformBitmap {
public:
    enum Alignment { kLeft = 0, kCenter = 1, kRight = 2 };

    // maxTextureSize 0 asks the renderer.
    LinuxTextBitmap(const char* text, const LinuxFont& font, const char* alignment, float width, float height,
                    int maxTextureSize = 0);
    ~LinuxTextBitmap() override;

    // The platform's text rendering: a font of another platform is replaced
    // by the system font of its size. baselineOffset receives the offset of
    // the first baseline from the bitmap's centre (half the height minus the
    // ascent).
    static PlatformBitmap* Create(const char* text, const PlatformFont& font, const char* alignment,
                                  float& baselineOffset, float width, float height, int maxTextureSize = 0);
    // "center" 1, "right" 2, anything else (or null) 0.
    static Alignment AlignmentForName(const char* name);

    const void* Bits(Vex_Allocator* allocator) const override;
    void FreeBits() const override;
    U32 Width() const override { return (U32)fWidth; }
    U32 Height() const override { return (U32)fHeight; }
    Format GetFormat() const override { return kMask; }

    float GetBaselineOffset() const { return fBaselineOffset; }
    double GetExactWidth() const { return fWidth; }
    double GetExactHeight() const { return fHeight; }
    bool IsWrapped() const { return fWrap; }
    Alignment GetAlignment() const { return fAlignment; }
    // The lines drawn into the bitmap (laid out again in its width).
    int LineCount() const;

    struct Line {
        size_t begin;  // code point range [begin, end)
        size_t end;
        int width;     // pixels, trailing spaces excluded
        size_t paragraphBegin;  // the paragraph (between line breaks) it belongs to
        size_t paragraphEnd;
    };
    // Lines of codepoints wrapped at maxWidth (no wrapping when maxWidth <= 0
    // except at line breaks when breakLines is set).
    static std::vector<Line> Layout(const LinuxFont& font, const std::vector<U32>& codepoints, double maxWidth,
                                    bool breakLines);
    // UTF-8 to code points; malformed bytes become U+FFFD, "\r\n" becomes "\n".
    static std::vector<U32> DecodeUTF8(const char* text);

private:
    // Adds a glyph's coverage with its top left corner at (left, top).
    void DrawGlyph(const FT_Bitmap_& glyph, long left, long top, int width, int height) const;

    std::vector<U32> fCodepoints;
    std::string fText;
    LinuxFont fFont;
    double fWidth;
    double fHeight;
    float fBaselineOffset;
    bool fWrap;
    Alignment fAlignment;
    mutable U8* fBits;
};

} // namespace Vex
