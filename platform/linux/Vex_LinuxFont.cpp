/*
 * Turns font names into FreeType faces and answers size-dependent questions about them. LookUp
 * asks fontconfig for an installed face first, then tries files in the game's directory, and ends
 * at the standard font; FallbackFace instead starts from a face that lacks a character. These
 * paths end in FaceForFile, which opens a face once and keeps it in the registry, so LinuxFont
 * objects hold just a borrowed pointer and a size. The FreeType size lives in the shared face, so
 * Activate must run before a font's scaled data is read. A failed FreeType or fontconfig start
 * shows up as null faces.
 */
#include "Vex_LinuxFont.h"

#include "Vex_Console.h"

#include "lua.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <strings.h>

namespace Vex {

namespace {

// Compared as a PostScript name with exact case in StandardFace, so these are not family names
// such as "DejaVu Sans".
const char kSystemFontName[] = "DejaVuSans";
const char kBoldSystemFontName[] = "DejaVuSans-Bold";

// Process-wide state: FreeType, the open faces, the names of game font files
// already resolved and the files added to fontconfig. Main thread only.
struct FontRegistry {
    // Null when FreeType could not start; FaceForFile then refuses every request.
    FT_Library library = nullptr;
    bool fontconfigReady = false;
    std::map<std::string, LinuxFontFace*> faces;       // "path#index" -> face
    // Holds successful lookups only. The face may belong to another file, when an installed face
    // has the same PostScript name.
    std::map<std::string, LinuxFontFace*> fileNames;   // directory/name -> face
    // Paths fontconfig has accepted, so that one file reached under two names, such as "a" and
    // "a.ttf", is not added twice.
    std::set<std::string> registeredFiles;
    int fileReads = 0;
    // Fallback: fontconfig's sorted fonts per (family, language), and the
    // face chosen per (primary face, code point).
    std::map<std::string, FcFontSet*> sortedFonts;
    // A null value is an answer too: no face was found for that pair.
    std::map<std::pair<const LinuxFontFace*, U32>, const LinuxFontFace*> fallbacks;
};

FontRegistry& Registry()
{
    // Built on the first call and never deleted, so face pointers and the strings inside the
    // records stay valid until the process ends.
    static FontRegistry* registry = [] {
        FontRegistry* r = new FontRegistry;
        if (FT_Init_FreeType(&r->library) != 0) {
            r->library = nullptr;
        }
        r->fontconfigReady = FcInit() == FcTrue;
        return r;
    }();
    return *registry;
}

// The face of a file, opened on first use; null when FreeType cannot open it.
LinuxFontFace* FaceForFile(const std::string& path, int index)
{
    FontRegistry& registry = Registry();
    if (!registry.library) {
        return nullptr;
    }
    // Faces in one collection share a path, so the index is part of the key: face 1 of "/f/a.ttc"
    // is stored as "/f/a.ttc#1".
    const std::string key = path + "#" + std::to_string(index);
    auto found = registry.faces.find(key);
    if (found != registry.faces.end()) {
        return found->second;
    }
    FT_Face face = nullptr;
    if (FT_New_Face(registry.library, path.c_str(), index, &face) != 0 || !face) {
        return nullptr;
    }
    // A face with bitmap strikes alone is closed here and not recorded. Failures are not cached,
    // so a later request opens the file again.
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return nullptr;
    }
    // HasGlyph passes Unicode code points to FT_Get_Char_Index, which looks them up in the
    // selected charmap.
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    LinuxFontFace* record = new LinuxFontFace;
    record->path = path;
    record->index = index;
    record->family = face->family_name ? face->family_name : "";
    const char* postScript = FT_Get_Postscript_Name(face);
    record->postScriptName = postScript ? postScript : "";
    record->face = face;
    registry.faces[key] = record;
    return record;
}

// Opens the face a fontconfig pattern describes. The pattern must carry a file; a missing index
// counts as 0, the first face. The path is copied, so the pattern may be destroyed afterwards.
LinuxFontFace* FaceForPattern(FcPattern* pattern)
{
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(pattern, FC_FILE, 0, &file) != FcResultMatch || !file) {
        return nullptr;
    }
    if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) != FcResultMatch) {
        index = 0;
    }
    return FaceForFile(reinterpret_cast<const char*>(file), index);
}

// The first installed face (in file order) whose string property equals name.
LinuxFontFace* FindByProperty(const char* property, const char* name)
{
    if (!Registry().fontconfigReady) {
        return nullptr;
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, property, reinterpret_cast<const FcChar8*>(name));
    // The listed patterns contain just these properties, so file and index must be requested for
    // FaceForPattern to work.
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, property, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    LinuxFontFace* result = nullptr;
    if (set) {
        std::vector<std::pair<std::string, FcPattern*>> candidates;
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* value = nullptr;
            FcChar8* file = nullptr;
            // Accepts only an exact, case-sensitive match of the property's first value, whatever
            // looser comparison the listing used.
            if (FcPatternGetString(set->fonts[i], property, 0, &value) == FcResultMatch && value &&
                std::strcmp(reinterpret_cast<const char*>(value), name) == 0 &&
                FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch && file) {
                candidates.emplace_back(reinterpret_cast<const char*>(file), set->fonts[i]);
            }
        }
        // Ordering by path makes the choice independent of the order in which fontconfig lists its
        // fonts. The candidates point into the set, so it must not be destroyed before the loop
        // below ends.
        std::sort(candidates.begin(), candidates.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& candidate : candidates) {
            if ((result = FaceForPattern(candidate.second)) != nullptr) {
                break;
            }
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return result;
}

// fontconfig's best match of a family at the given weight. With exactFamily,
// only a face that has that family name (ignoring case) is answered.
LinuxFontFace* MatchFamily(const char* family, int weight, bool exactFamily)
{
    if (!Registry().fontconfigReady) {
        return nullptr;
    }
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
    // fontconfig requires both substitutions before a match: the first applies the configured
    // aliases and rules, the second fills in properties still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult status = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &status);
    LinuxFontFace* result = nullptr;
    if (match) {
        bool accepted = !exactFamily;
        FcChar8* value = nullptr;
        // FcFontMatch answers with the nearest font even when the family is not installed, so a
        // request for a missing family would come back as some unrelated face. A face can list
        // several family names, for instance one per language; the loop tries them until one fits
        // or the list ends.
        for (int i = 0; !accepted && FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
            accepted = value && strcasecmp(reinterpret_cast<const char*>(value), family) == 0;
        }
        if (accepted) {
            result = FaceForPattern(match);
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return result;
}

// Each of the two standard faces is searched for once. The looked flag is separate from the
// pointer so that a failed search, which leaves null, is not repeated.
LinuxFontFace* StandardFace(int standardFont)
{
    static LinuxFontFace* faces[2] = {nullptr, nullptr};
    static bool looked[2] = {false, false};
    const int which = standardFont == LinuxFont::kBoldSystemFont ? 1 : 0;
    if (!looked[which]) {
        looked[which] = true;
        faces[which] = FindByProperty(FC_POSTSCRIPT_NAME, which ? kBoldSystemFontName : kSystemFontName);
        if (!faces[which]) {
            faces[which] = MatchFamily("sans-serif", which ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR, false);
        }
    }
    return faces[which];
}

// An installed face named name: a PostScript name, a full name or a family.
LinuxFontFace* FindInstalled(const char* name)
{
    if (!*name) {
        return nullptr;
    }
    // The order goes from the most specific name to the least: a PostScript or full name picks one
    // style, while a family name picks its regular, upright face.
    LinuxFontFace* face = FindByProperty(FC_POSTSCRIPT_NAME, name);
    if (!face) {
        face = FindByProperty(FC_FULLNAME, name);
    }
    if (!face) {
        face = MatchFamily(name, FC_WEIGHT_REGULAR, true);
    }
    return face;
}

// Checks the name part by part between slashes. "a/../b" splits into "a", ".." and "b" and is
// refused at the second part; "a..b" is one part of four characters and passes. An empty name or a
// leading slash is refused at once.
bool IsContainedName(const char* name)
{
    if (!*name || name[0] == '/') {
        return false;
    }
    const char* part = name;
    while (part) {
        const char* slash = std::strchr(part, '/');
        const size_t length = slash ? (size_t)(slash - part) : std::strlen(part);
        if (length == 2 && part[0] == '.' && part[1] == '.') {
            return false;
        }
        part = slash ? slash + 1 : nullptr;
    }
    return true;
}

// Follows symbolic links, since it uses stat; directories and missing paths give false.
bool IsRegularFile(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A font file shipped with the game: directory/name, then with the three
// extensions. The resolved face is remembered under directory/name.
LinuxFontFace* FindFile(const char* name, const char* directory)
{
    if (!directory || !*directory || !IsContainedName(name)) {
        return nullptr;
    }
    FontRegistry& registry = Registry();
    std::string key(directory);
    // Adds the separator only if needed, so "fonts" and "fonts/" lead to the same key.
    if (key.back() != '/') {
        key += '/';
    }
    key += name;
    auto known = registry.fileNames.find(key);
    if (known != registry.fileNames.end()) {
        return known->second;
    }
    // The empty extension comes first, so a name that already ends in ".ttf" is tried as given
    // before "name.ttf.ttf".
    const char* extensions[] = {"", ".ttf", ".otf", ".ttc"};
    for (const char* extension : extensions) {
        const std::string path = key + extension;
        if (!IsRegularFile(path)) {
            continue;
        }
        ++registry.fileReads;
        LinuxFontFace* fileFace = FaceForFile(path, 0);
        // An unreadable file or one without a PostScript name does not end the search; the next
        // extension is tried.
        if (!fileFace || fileFace->postScriptName.empty()) {
            continue;
        }
        // An installed face of the same PostScript name wins.
        LinuxFontFace* face = FindByProperty(FC_POSTSCRIPT_NAME, fileFace->postScriptName.c_str());
        // fontconfig also lists application fonts, so the face found may be this very file, added
        // earlier; equal paths tell that case from a separately installed font.
        if (!face || face->path == path) {
            if (!registry.registeredFiles.count(path)) {
                if (registry.fontconfigReady &&
                    FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str())) == FcTrue) {
                    registry.registeredFiles.insert(path);
                } else {
                    // The font still works after this message, because fileFace is already open;
                    // fontconfig just does not list it.
                    Vex_Printf("Failed to register font: %s (%s)", name, "fontconfig did not accept the file");
                }
            }
            face = fileFace;
        }
        registry.fileNames[key] = face;
        return face;
    }
    return nullptr;
}

} // namespace

// ----------------------------------------------------------------------------

LinuxFont* LinuxFont::NewStandard(int standardFont, float size)
{
    return new LinuxFont(StandardFace(standardFont), size);
}

// A null name skips both searches and is logged as "null". The result is a new object even when no
// face exists at all; its face is then null, which the other methods accept.
LinuxFont* LinuxFont::LookUp(const char* name, const char* directory, float size)
{
    LinuxFontFace* face = nullptr;
    if (name) {
        face = FindInstalled(name);
        if (!face) {
            face = FindFile(name, directory);
        }
    }
    if (!face) {
        Vex_Printf("WARNING: The font (%s) could not be found. Using system font instead.\n", name ? name : "null");
        face = StandardFace(kSystemFont);
    }
    return new LinuxFont(face, size);
}

// Borrows the face, which may be null, and stores the size unchecked; Activate limits it when it
// is used.
LinuxFont::LinuxFont(const LinuxFontFace* face, float size) : fFace(face), fSize(size) {}

// The clone shares the face and has its own size, so SetSize on one leaves the other alone. A null
// allocator gives null.
PlatformFont* LinuxFont::CloneUsing(Vex_Allocator* allocator) const
{
    return allocator ? new LinuxFont(*this) : nullptr;
}

// The string belongs to the face record, so it outlives this font object.
const char* LinuxFont::Name() const
{
    if (!fFace) {
        return "";
    }
    return fFace->postScriptName.empty() ? fFace->family.c_str() : fFace->postScriptName.c_str();
}

const char* LinuxFont::FamilyName() const
{
    return fFace ? fFace->family.c_str() : "";
}

void LinuxFont::SetSize(float points)
{
    fSize = points;
}

// Sets the size on the FreeType face that all fonts of this face share. Activating another font of
// the same face changes it again, so call this right before reading metrics or glyphs, and do not
// keep the size across other font calls.
FT_FaceRec_* LinuxFont::Activate() const
{
    if (!fFace || !fFace->face) {
        return nullptr;
    }
    // NaN and infinity become 1. The lower limit is one unit of FreeType's 26.6 fixed point, so
    // rounding cannot yield 0, which FreeType would not take as a real size.
    float size = std::isfinite(fSize) ? fSize : 1.0f;
    size = std::min(std::max(size, 1.0f / 64.0f), 16384.0f);
    // At 72 dpi a point is a pixel, so a size of 12.5 is passed as 800 sixty-fourths and gives
    // 12.5 pixels per em.
    FT_Set_Char_Size(fFace->face, 0, (FT_F26Dot6)std::lround(size * 64.0f), 72, 72);
    return fFace->face;
}

LinuxFont::Metrics LinuxFont::GetMetrics() const
{
    Metrics metrics;
    FT_Face face = Activate();
    if (!face) {
        // Without a face, estimates keep layout working: size 12 gives ascent 10 (9.6 rounded up),
        // descent -3 (2.4 rounded up, negated) and height 13.
        const float size = std::isfinite(fSize) && fSize > 0.0f ? fSize : 1.0f;
        metrics.ascent = std::ceil(size * 0.8f);
        metrics.descent = -std::ceil(size * 0.2f);
        metrics.leading = 0.0f;
    } else {
        const FT_Size_Metrics& m = face->size->metrics;
        metrics.ascent = m.ascender / 64.0f;
        metrics.descent = m.descender / 64.0f;
        // FreeType's height is the distance between baselines. With ascent 15, descent -4 and
        // height 20, the leading is 20 - 19 = 1; a font whose height is below 19 gets 0 rather
        // than a negative gap.
        metrics.leading = std::max(0.0f, m.height / 64.0f - (metrics.ascent - metrics.descent));
    }
    metrics.height = metrics.ascent - metrics.descent;
    metrics.lineHeight = metrics.height + metrics.leading;
    return metrics;
}

// lua_setfield pops the value it stores, so the table is back on top after each pair. lineHeight
// is left out of the table.
int LinuxFont::PushMetrics(lua_State* L) const
{
    const Metrics metrics = GetMetrics();
    lua_createtable(L, 0, 4);
    lua_pushnumber(L, metrics.ascent);
    lua_setfield(L, -2, "ascent");
    lua_pushnumber(L, metrics.descent);
    lua_setfield(L, -2, "descent");
    lua_pushnumber(L, metrics.leading);
    lua_setfield(L, -2, "leading");
    lua_pushnumber(L, metrics.height);
    lua_setfield(L, -2, "height");
    return 1;
}

std::vector<std::string> LinuxFont::InstalledFontNames()
{
    std::vector<std::string> names;
    if (!Registry().fontconfigReady) {
        return names;
    }
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_POSTSCRIPT_NAME, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    std::map<std::string, std::set<std::string>> families;
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            FcChar8* postScript = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family) {
                continue;
            }
            if (FcPatternGetString(set->fonts[i], FC_POSTSCRIPT_NAME, 0, &postScript) != FcResultMatch ||
                !postScript) {
                // A face without a PostScript name is listed under its family name.
                postScript = family;
            }
            families[reinterpret_cast<const char*>(family)].insert(reinterpret_cast<const char*>(postScript));
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // Sets order the names within a family, but a name can occur in two families. With A holding X
    // and Y, and B holding X and Z, the result is X, Y, Z.
    std::set<std::string> seen;
    for (const auto& family : families) {
        for (const std::string& name : family.second) {
            if (seen.insert(name).second) {
                names.push_back(name);
            }
        }
    }
    return names;
}

int LinuxFont::PushInstalledFontNames(lua_State* L, int index)
{
    // A relative index would point elsewhere once a string is pushed, so it is made absolute: with
    // three values on the stack, -1 becomes 3. Pseudo-indices, at or below LUA_REGISTRYINDEX, do
    // not move and stay as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX) {
        index = lua_gettop(L) + index + 1;
    }
    const std::vector<std::string> names = InstalledFontNames();
    int count = 0;
    for (const std::string& name : names) {
        lua_pushstring(L, name.c_str());
        // Pops the string, so the stack is level after each turn; keys run from 1 to count.
        lua_rawseti(L, index, ++count);
    }
    return count;
}

// Counts the attempts in FindFile, including files FreeType then rejects. Faces opened through
// fontconfig patterns are not counted.
int LinuxFont::FileReadCount()
{
    return Registry().fileReads;
}

// Glyph index 0 is the missing-glyph box, so it means the character is absent. A null face gives
// false.
bool LinuxFont::HasGlyph(const LinuxFontFace* face, U32 codepoint)
{
    return face && face->face && FT_Get_Char_Index(face->face, codepoint) != 0;
}

namespace {

// fontconfig's fonts for a family (and language), best first.
FcFontSet* SortedFonts(const std::string& family, const char* language)
{
    FontRegistry& registry = Registry();
    const std::string key = family + "|" + (language ? language : "");
    auto found = registry.sortedFonts.find(key);
    if (found != registry.sortedFonts.end()) {
        return found->second;
    }
    FcFontSet* set = nullptr;
    if (registry.fontconfigReady) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        if (language && *language) {
            FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>(language));
        }
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // FcFalse keeps fonts that add no new characters to those before them, so the list is not
        // trimmed.
        set = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        FcPatternDestroy(pattern);
    }
    // The registry owns the set and keeps it, since FallbackFace reads its patterns on later
    // calls. Null is stored as well, so a failed sort is not repeated.
    registry.sortedFonts[key] = set;
    return set;
}

} // namespace

const LinuxFontFace* LinuxFont::FallbackFace(const LinuxFontFace* primary, U32 codepoint, const char* language)
{
    FontRegistry& registry = Registry();
    const auto key = std::make_pair(primary, codepoint);
    auto known = registry.fallbacks.find(key);
    if (known != registry.fallbacks.end()) {
        return known->second;
    }
    const LinuxFontFace* result = nullptr;
    const LinuxFontFace* system = StandardFace(kSystemFont);
    // When the system font is itself the primary face it is skipped here, as the caller is asking
    // about a character that face lacks.
    if (system != primary && HasGlyph(system, codepoint)) {
        result = system;
    } else if (FcFontSet* set = SortedFonts(primary ? primary->family : std::string("sans-serif"), language)) {
        for (int i = 0; i < set->nfont && !result; ++i) {
            FcCharSet* characters = nullptr;
            if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &characters) != FcResultMatch ||
                !FcCharSetHasChar(characters, codepoint)) {
                continue;
            }
            // Bitmap-only faces (colour emoji strikes) cannot be scaled: skip them.
            const LinuxFontFace* face = FaceForPattern(set->fonts[i]);
            // The character set is fontconfig's record; the opened face is asked too, so a face is
            // returned only if FreeType finds the glyph.
            if (face && HasGlyph(face, codepoint)) {
                result = face;
            }
        }
    }
    registry.fallbacks[key] = result;
    return result;
}

} // namespace Vex
