// Fonts over FreeType, found through fontconfig. A font is a face of a font
// file and a size in pixels. Faces are opened once per process and shared by
// every font of that face; fonts shipped as files with the game are added to
// fontconfig's application fonts the first time they are asked for, and the
// name they were asked for is remembered, so that later requests (of any
// size) go straight to the face.
//
// The standard fonts are DejaVu Sans and DejaVu Sans Bold (fontconfig's
// sans-serif match when those are missing), so text looks the same on every
// machine that has the Debian package fonts-dejavu-core.
#pragma once

#include "Vex_PlatformMedia.h"

#include <string>
#include <vector>

struct lua_State;
struct FT_FaceRec_;

namespace Vex {

// One face of a font file. Owned by the process-wide registry, never freed.
struct LinuxFontFace {
    std::string path;
    int index = 0;
    std::string family;
    std::string postScriptName;
    FT_FaceRec_* face = nullptr;
};

class LinuxFont : public PlatformFont {
public:
    enum StandardFont { kSystemFont = 0, kBoldSystemFont = 1 };

    // Line metrics in pixels at the font's size. descent is negative (below
    // the baseline); height = ascent - descent; lineHeight adds the leading.
    struct Metrics {
        float ascent;
        float descent;
        float leading;
        float height;
        float lineHeight;
    };

    // The bold system font for id 1, the system font for any other id.
    static LinuxFont* NewStandard(int standardFont, float size);
    // A font by name: an installed family, PostScript or full name, else a
    // font file in directory (the name itself, then with ".ttf", ".otf" and
    // ".ttc" appended). File names that are absolute or have a ".." part are
    // not looked up. When nothing is found, logs "WARNING: The font (%s) could
    // not be found. Using system font instead." and answers the system font.
    static LinuxFont* LookUp(const char* name, const char* directory, float size);

    LinuxFont(const LinuxFontFace* face, float size);
    LinuxFont(const LinuxFont& other) = default;

    PlatformFont* CloneUsing(Vex_Allocator* allocator) const override;
    // The face's PostScript name (its family when it has none).
    const char* Name() const override;
    void SetSize(float points) override;
    float Size() const override { return fSize; }
    // The LinuxFontFace (null when the machine has no font at all).
    void* NativeObject() const override { return const_cast<LinuxFontFace*>(fFace); }

    const LinuxFontFace* GetFace() const { return fFace; }
    const char* FamilyName() const;
    Metrics GetMetrics() const;
    // The FreeType face set to this font's size; null without a face.
    FT_FaceRec_* Activate() const;

    // Pushes a table of "ascent", "descent", "leading" and "height" (pixels);
    // returns 1.
    int PushMetrics(lua_State* L) const;

    // The PostScript names of every installed face, family after family
    // (families in alphabetical order), names in alphabetical order within a
    // family, without repeats.
    static std::vector<std::string> InstalledFontNames();
    // Appends InstalledFontNames to the table at index; returns their count.
    static int PushInstalledFontNames(lua_State* L, int index);

    // Number of font files read by LookUp so far (a registered file is read once).
    static int FileReadCount();

    // True when the face has a glyph for the code point.
    static bool HasGlyph(const LinuxFontFace* face, U32 codepoint);
    // The face that draws a code point primary lacks: the system font, then
    // the installed fonts in fontconfig's order for primary's family and the
    // language (may be null), the first whose character set has it. Null when
    // no installed font has it. Answers are remembered.
    static const LinuxFontFace* FallbackFace(const LinuxFontFace* primary, U32 codepoint, const char* language);

private:
    const LinuxFontFace* fFace;
    float fSize;
};

} // namespace Vex
