// Text shaping for the text bitmaps: each paragraph's bidirectional levels
// (FriBidi, the paragraph's direction from its first strong character), runs
// of one level, script and face (a character the font lacks comes from the
// fallback face fontconfig gives for it; marks and joiners stay with the
// character before them), each run shaped by HarfBuzz over the FreeType face
// at the font's size, and the runs of a line put in visual order.
// Positions and advances are in 26.6 pixel units.
#pragma once

#include "Vex_LinuxFont.h"

#include <cstddef>
#include <vector>

namespace Vex {

class LinuxTextShaper {
public:
    struct Glyph {
        const LinuxFontFace* face;
        U32 index;     // glyph index in face
        long x;        // pen position of the glyph's origin, from the line's start
        long xOffset;  // offsets from the pen position (y up)
        long yOffset;
    };

    explicit LinuxTextShaper(const LinuxFont& font);

    // The advance of each code point of text[begin, end), a paragraph (no
    // line break inside): the advances of the glyphs of a cluster go to its
    // first code point. advances must hold text.size() entries.
    void MeasureParagraph(const std::vector<U32>& text, size_t begin, size_t end, std::vector<long>& advances);

    // The glyphs of text[begin, end), a line of the paragraph text[paragraphBegin,
    // paragraphEnd), in visual order; returns the line's width.
    long ShapeLine(const std::vector<U32>& text, size_t paragraphBegin, size_t paragraphEnd, size_t begin,
                   size_t end, std::vector<Glyph>& glyphs);

private:
    struct Run {
        size_t begin;
        size_t end;
        int level;
        int script;  // hb_script_t
        const LinuxFontFace* face;
    };

    // Levels of the paragraph text[begin, end), kept for the last paragraph asked.
    const std::vector<U8>& Levels(const std::vector<U32>& text, size_t begin, size_t end);
    // Runs of text[begin, end) (inside the paragraph whose levels are current).
    void Itemize(const std::vector<U32>& text, size_t paragraphBegin, size_t begin, size_t end,
                 std::vector<Run>& runs);
    // Shapes one run; appends its glyphs with pen positions from x; returns the advance.
    long ShapeRun(const std::vector<U32>& text, const Run& run, long x, std::vector<Glyph>* glyphs,
                  std::vector<long>* advances);

    const LinuxFont& fFont;
    size_t fLevelsBegin;
    size_t fLevelsEnd;
    const std::vector<U32>* fLevelsText;
    std::vector<U8> fLevels;
    std::vector<U32> fParagraph;  // the paragraph as HarfBuzz gets it
};

} // namespace Vex
