/*
 * Turns paragraphs of code points into positioned glyphs or per-character advances, using FriBidi
 * for direction and HarfBuzz over FreeType for shaping. Both entry points first call Levels, which
 * leaves the paragraph's levels and its shapeable copy in members. Itemize then cuts the requested
 * range into runs, and ShapeRun shapes each one, reading those same members, so neither may run
 * before Levels. MeasureParagraph keeps only the advances, while ShapeLine reorders the runs and
 * collects glyphs.
 */
#include "Vex_LinuxTextShaper.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fribidi.h>
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace Vex {

namespace {

// HarfBuzz fonts over the FreeType faces, one per face and size (26.6), made
// on first use. Main thread only; dropped all together past a bound.
hb_font_t* FontFor(const LinuxFontFace* face, float size)
{
    // Never destroyed, like the faces it refers to: the fonts live as long as the process.
    static auto& fonts = *new std::map<std::pair<const LinuxFontFace*, long>, hb_font_t*>;
    // Activated even when the HarfBuzz font is already cached: it reads glyph metrics through the
    // shared FreeType face, whose current size may have been left by another font.
    const LinuxFont font(face, size);
    FT_Face ftFace = font.Activate();  // the size HarfBuzz's FreeType calls read
    if (!ftFace) {
        return nullptr;
    }
    // Keyed by the scale FreeType really set, so sizes that end up at the same scale share one
    // font.
    const auto key = std::make_pair(face, (long)ftFace->size->metrics.x_scale);
    auto found = fonts.find(key);
    if (found != fonts.end()) {
        return found->second;
    }
    // The purge destroys every cached font, so a pointer returned earlier must not be kept across
    // another call. ShapeRun fetches its font anew for each run.
    if (fonts.size() >= 256) {
        for (auto& entry : fonts) {
            hb_font_destroy(entry.second);
        }
        fonts.clear();
    }
    hb_font_t* hbFont = hb_ft_font_create_referenced(ftFace);
    // Hinted advances, as FreeType draws the glyphs.
    hb_ft_font_set_load_flags(hbFont, FT_LOAD_DEFAULT);
    fonts[key] = hbFont;
    return hbFont;
}

// Digits, spaces, punctuation and marks carry no script of their own, so they must not decide a
// run's script.
bool IsReal(hb_script_t script)
{
    return script != HB_SCRIPT_COMMON && script != HB_SCRIPT_INHERITED && script != HB_SCRIPT_UNKNOWN;
}

// Marks, joiners and variation selectors belong to the character before them.
bool JoinsPrevious(U32 c)
{
    // Joiners are format characters and 1F3FB to 1F3FF, the emoji skin tones, are symbols, so the
    // category test below would not catch them.
    if (c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) ||
        (c >= 0x1F3FB && c <= 0x1F3FF)) {
        return true;
    }
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        return true;
    default:
        return false;
    }
}

// The language that steers fontconfig's choice for a script, or null.
const char* LanguageFor(hb_script_t script)
{
    switch (script) {
    case HB_SCRIPT_HAN:
        return "zh-cn";
    case HB_SCRIPT_HIRAGANA:
    case HB_SCRIPT_KATAKANA:
        return "ja";
    case HB_SCRIPT_HANGUL:
        return "ko";
    case HB_SCRIPT_ARABIC:
        return "ar";
    case HB_SCRIPT_HEBREW:
        return "he";
    case HB_SCRIPT_DEVANAGARI:
        return "hi";
    case HB_SCRIPT_THAI:
        return "th";
    case HB_SCRIPT_GREEK:
        return "el";
    case HB_SCRIPT_CYRILLIC:
        return "ru";
    default:
        return nullptr;
    }
}

// What HarfBuzz is given: tabs as spaces, other control characters as zero
// width spaces (nothing drawn, no width).
U32 Shapeable(U32 c)
{
    // Each replacement is one code point for one, which keeps fParagraph's indices in step with
    // the text and the levels.
    if (c == '\t') {
        return ' ';
    }
    if (c < 0x20 || c == 0x7F) {
        return 0x200B;
    }
    return c;
}

} // namespace

LinuxTextShaper::LinuxTextShaper(const LinuxFont& font)
    : fFont(font), fLevelsBegin(0), fLevelsEnd(0), fLevelsText(nullptr)
{
}

const std::vector<U8>& LinuxTextShaper::Levels(const std::vector<U32>& text, size_t begin, size_t end)
{
    // The match is by the vector's address and the range, not by content, so the text must stay
    // unchanged between calls that share them.
    if (fLevelsText == &text && fLevelsBegin == begin && fLevelsEnd == end) {
        return fLevels;
    }
    fLevelsText = &text;
    fLevelsBegin = begin;
    fLevelsEnd = end;
    const size_t n = end - begin;
    // Level 0, left to right, is the result for text below 0x0590 and also when FriBidi reports
    // failure by returning 0.
    fLevels.assign(n, 0);
    fParagraph.resize(n);
    bool mayBeRightToLeft = false;
    for (size_t i = 0; i < n; ++i) {
        fParagraph[i] = Shapeable(text[begin + i]);
        mayBeRightToLeft = mayBeRightToLeft || text[begin + i] >= 0x0590;
    }
    if (!mayBeRightToLeft || n == 0) {
        return fLevels;  // nothing here can be right to left
    }
    std::vector<FriBidiCharType> types(n);
    std::vector<FriBidiBracketType> brackets(n);
    std::vector<FriBidiLevel> levels(n);
    const FriBidiChar* characters = reinterpret_cast<const FriBidiChar*>(text.data() + begin);
    fribidi_get_bidi_types(characters, (FriBidiStrIndex)n, types.data());
    fribidi_get_bracket_types(characters, (FriBidiStrIndex)n, types.data(), brackets.data());
    // For example, Latin followed by Hebrew gets levels 0 and 1, while a paragraph starting with
    // Hebrew has base level 1 and Latin words in it get 2.
    FriBidiParType direction = FRIBIDI_PAR_ON;  // from the first strong character
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), (FriBidiStrIndex)n, &direction,
                                            levels.data()) != 0) {
        for (size_t i = 0; i < n; ++i) {
            fLevels[i] = (U8)levels[i];
        }
    }
    return fLevels;
}

void LinuxTextShaper::Itemize(const std::vector<U32>& text, size_t paragraphBegin, size_t begin, size_t end,
                              std::vector<Run>& runs)
{
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    const LinuxFontFace* primary = fFont.GetFace();
    runs.clear();
    for (size_t i = begin; i < end; ++i) {
        const U32 c = fParagraph[i - paragraphBegin];
        const int level = fLevels[i - paragraphBegin];
        // Setting bit 0x20 folds case, so 'A' (0x41) tests as 'a' (0x61); other ASCII counts as
        // common without a Unicode lookup.
        const hb_script_t script = c < 0x80 ? (((c | 0x20) >= 'a' && (c | 0x20) <= 'z') ? HB_SCRIPT_LATIN
                                                                                        : HB_SCRIPT_COMMON)
                                            : hb_unicode_script(unicode, c);
        const LinuxFontFace* face = primary;
        if (c >= 0x80 && !LinuxFont::HasGlyph(primary, c)) {
            // A mark follows its base into that run's face, since HarfBuzz can only combine the
            // two within one run. At the start of a line there is no run yet, so the mark gets its
            // own fallback lookup.
            if (JoinsPrevious(c) && !runs.empty()) {
                face = runs.back().face;
            } else if (c != 0x200B) {
                const LinuxFontFace* fallback = LinuxFont::FallbackFace(primary, c, LanguageFor(script));
                face = fallback ? fallback : primary;
            }
        } else if (c >= 0x80 && JoinsPrevious(c) && !runs.empty()) {
            face = runs.back().face;
        }
        if (!runs.empty()) {
            Run& last = runs.back();
            const bool sameScript = !IsReal(script) || !IsReal((hb_script_t)last.script) || script == last.script;
            if (last.level == level && last.face == face && sameScript) {
                // A run opened by neutral characters takes the first real script it meets: in
                // "12ab" the run starts as common at '1' and becomes Latin at 'a'. A Cyrillic
                // letter after that would open a new run.
                if (!IsReal((hb_script_t)last.script) && IsReal(script)) {
                    last.script = script;
                }
                last.end = i + 1;
                continue;
            }
        }
        runs.push_back({i, i + 1, level, (int)script, face});
    }
}

long LinuxTextShaper::ShapeRun(const std::vector<U32>& text, const Run& run, long x, std::vector<Glyph>* glyphs,
                               std::vector<long>* advances)
{
    hb_font_t* font = FontFor(run.face, fFont.Size());
    if (!font) {
        return 0;
    }
    // One buffer serves all calls; clearing it also resets the direction and script of the
    // previous run.
    static hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_clear_contents(buffer);
    // The whole paragraph goes in as context, so that letters join across runs.
    hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(fParagraph.data()), (int)fParagraph.size(),
                        (unsigned int)(run.begin - fLevelsBegin), (int)(run.end - run.begin));
    hb_buffer_set_direction(buffer, (run.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    if (IsReal((hb_script_t)run.script)) {
        hb_buffer_set_script(buffer, (hb_script_t)run.script);
    }
    // Fills in only what is still unset, so the direction and any real script given above are
    // kept.
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font, buffer, nullptr, 0);

    unsigned int count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    long pen = x;
    // HarfBuzz returns right-to-left glyphs already in visual order, so the pen moves rightwards
    // for both directions.
    for (unsigned int i = 0; i < count; ++i) {
        if (glyphs) {
            glyphs->push_back({run.face, infos[i].codepoint, pen, positions[i].x_offset, positions[i].y_offset});
        }
        // Clusters count from the paragraph's start. With the paragraph at 10, a ligature of its
        // characters 3 and 4 has cluster 3: advances[13] gets the whole width and advances[14]
        // stays 0. Adding matters because several glyphs can share a cluster.
        if (advances) {
            (*advances)[fLevelsBegin + infos[i].cluster] += positions[i].x_advance;
        }
        pen += positions[i].x_advance;
    }
    (void)text;
    return pen - x;
}

void LinuxTextShaper::MeasureParagraph(const std::vector<U32>& text, size_t begin, size_t end,
                                       std::vector<long>& advances)
{
    // ShapeRun only adds, and characters that are not first in their cluster are never written, so
    // old values must go first.
    for (size_t i = begin; i < end; ++i) {
        advances[i] = 0;
    }
    Levels(text, begin, end);
    std::vector<Run> runs;
    Itemize(text, begin, begin, end, runs);
    for (const Run& run : runs) {
        ShapeRun(text, run, 0, nullptr, &advances);
    }
}

long LinuxTextShaper::ShapeLine(const std::vector<U32>& text, size_t paragraphBegin, size_t paragraphEnd,
                                size_t begin, size_t end, std::vector<Glyph>& glyphs)
{
    glyphs.clear();
    // Levels come from the whole paragraph even for a single line, so a wrapped line keeps the
    // direction its paragraph settled.
    Levels(text, paragraphBegin, paragraphEnd);
    std::vector<Run> runs;
    Itemize(text, paragraphBegin, begin, end, runs);

    // Visual order (rule L2): from the highest level down to the lowest odd
    // one, reverse every sequence of runs at that level or above.
    int highest = 0;
    // Above any real level, so a line without odd levels skips the reordering altogether.
    int lowestOdd = 255;
    for (const Run& run : runs) {
        highest = std::max(highest, run.level);
        if (run.level & 1) {
            lowestOdd = std::min(lowestOdd, run.level);
        }
    }
    // Runs A B C D E at levels 0 1 2 1 0: level 2 reverses C alone, level 1 reverses B C D, giving
    // A D C B E.
    for (int level = highest; level >= lowestOdd && level > 0; --level) {
        for (size_t i = 0; i < runs.size();) {
            if (runs[i].level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < runs.size() && runs[j].level >= level) {
                ++j;
            }
            std::reverse(runs.begin() + (long)i, runs.begin() + (long)j);
            i = j;
        }
    }

    long x = 0;
    // Each run starts where the previous one ended; a run whose font could not be made adds no
    // glyphs and no width.
    for (const Run& run : runs) {
        x += ShapeRun(text, run, x, &glyphs, nullptr);
    }
    return x;
}

} // namespace Vex
