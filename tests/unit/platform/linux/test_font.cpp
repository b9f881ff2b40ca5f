// Linux fonts: the standard fonts, look-up by installed name or by a font
// file beside the game, the fall-back warning, sizes and metrics.
#include "Vex_LinuxFont.h"
#include "Vex_FileUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"

namespace vexfonttest {

// Ends in a slash so that a file name can be appended directly, as RenamedMonoFont does.
const char kDejaVuDir[] = "/usr/share/fonts/truetype/dejavu/";

// Binary mode keeps the font's bytes as they are. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& data)
{
    std::ofstream out(path, std::ios::binary);
    out << data;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not replaced again. The searched text must not be empty: it would match at each position and the
// loop would keep growing the data.
void ReplaceAll(std::string& data, const std::string& from, const std::string& to)
{
    for (size_t at = data.find(from); at != std::string::npos; at = data.find(from, at + to.size())) {
        data.replace(at, from.size(), to);
    }
}

// Puts a zero byte before each character, which is big-endian UTF-16 for ASCII input: "De" becomes
// 00 44 00 65. Characters outside ASCII would come out wrong.
std::string Utf16(const std::string& ascii)
{
    std::string wide;
    for (char c : ascii) {
        wide += '\0';
        wide += c;
    }
    return wide;
}

// A font that no machine has installed: DejaVu Sans Mono with every name
// string renamed ("DejaVu" becomes "VexTst", so family "VexTst Sans Mono"
// and PostScript name "VexTstSansMono"), made from the installed file.
std::string RenamedMonoFont()
{
    std::string data = ReadFile(std::string(kDejaVuDir) + "DejaVuSansMono.ttf");
    // TrueType files address their tables by byte offset, so the new name must be as long as the
    // old one. "DejaVu" and "VexTst" are both 6 bytes, or 12 in the UTF-16 pass below, and nothing
    // moves.
    ReplaceAll(data, "DejaVu", "VexTst");
    // A font's name table can hold the same name in single-byte and in UTF-16 form. The first pass
    // does not match the UTF-16 copies because of the zero bytes between their letters.
    ReplaceAll(data, Utf16("DejaVu"), Utf16("VexTst"));
    return data;
}

// Gives each test that writes font files an empty directory of its own, since gtest builds a new
// fixture object for each test.
class FontTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/vexfontXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        fDir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + fDir + "'").c_str()); }

    std::string fDir;
};

// Looks a font up and hands back ownership of it, with whatever was printed meanwhile in log. The
// capture ends before the function returns, so gtest's own failure messages still reach the
// console. Without a log the captured text is dropped. A null dir leaves no game folder to search.
std::unique_ptr<Vex::LinuxFont> LookUp(const char* name, const char* dir, float size, std::string* log = nullptr)
{
    ::testing::internal::CaptureStdout();
    Vex::LinuxFont* font = Vex::LinuxFont::LookUp(name, dir, size);
    const std::string output = ::testing::internal::GetCapturedStdout();
    if (log) {
        *log = output;
    }
    return std::unique_ptr<Vex::LinuxFont>(font);
}

TEST(LinuxFont, StandardFontsAreDejaVuSansAndItsBold)
{
    std::unique_ptr<Vex::LinuxFont> regular(Vex::LinuxFont::NewStandard(Vex::LinuxFont::kSystemFont, 17.f));
    std::unique_ptr<Vex::LinuxFont> bold(Vex::LinuxFont::NewStandard(Vex::LinuxFont::kBoldSystemFont, 12.f));
    // An id that is neither of the two named constants, to pin down the default.
    std::unique_ptr<Vex::LinuxFont> other(Vex::LinuxFont::NewStandard(7, 9.f));
    EXPECT_STREQ(regular->Name(), "DejaVuSans");
    EXPECT_STREQ(regular->FamilyName(), "DejaVu Sans");
    EXPECT_FLOAT_EQ(regular->Size(), 17.f);
    EXPECT_STREQ(bold->Name(), "DejaVuSans-Bold");
    EXPECT_FLOAT_EQ(bold->Size(), 12.f);
    EXPECT_STREQ(other->Name(), "DejaVuSans") << "any id but 1 is the system font";
    EXPECT_NE(regular->NativeObject(), nullptr);
}

TEST(LinuxFont, InstalledFontsByFamilyPostScriptOrFullName)
{
    struct Case {
        const char* request;
        const char* postScriptName;
    } cases[] = {
        {"DejaVu Sans", "DejaVuSans"},
        {"dejavu sans mono", "DejaVuSansMono"},  // family names ignore case
        {"DejaVu Serif", "DejaVuSerif"},
        {"DejaVuSerif-Bold", "DejaVuSerif-Bold"},
        {"DejaVuSansMono-Bold", "DejaVuSansMono-Bold"},
        {"DejaVu Sans Bold", "DejaVuSans-Bold"},
    };
    for (const Case& c : cases) {
        std::string log;
        std::unique_ptr<Vex::LinuxFont> font = LookUp(c.request, nullptr, 20.f, &log);
        EXPECT_STREQ(font->Name(), c.postScriptName) << c.request;
        // For "DejaVu Sans" the fall-back font has the same name as the expected one, so only the
        // empty log shows that the request was really matched.
        EXPECT_EQ(log, "") << c.request;
        EXPECT_FLOAT_EQ(font->Size(), 20.f);
    }
}

TEST(LinuxFont, UnknownFontFallsBackToTheSystemFontWithOneWarningPerRequest)
{
    // The second round repeats the same request and must warn again: a failed look-up may not
    // silence later ones.
    for (int i = 0; i < 2; ++i) {
        std::string log;
        std::unique_ptr<Vex::LinuxFont> font = LookUp("No Such Family 42", nullptr, 14.f, &log);
        EXPECT_STREQ(font->Name(), "DejaVuSans");
        EXPECT_FLOAT_EQ(font->Size(), 14.f);
        EXPECT_NE(log.find("WARNING: The font (No Such Family 42) could not be found. Using system font instead."),
                  std::string::npos)
            << log;
        // Searches for a second warning from one character behind the first. If there were none at
        // all, npos + 1 wraps to 0 and the search simply covers the whole log; the check above
        // reports that case.
        EXPECT_EQ(log.find("WARNING", log.find("WARNING") + 1), std::string::npos) << "one warning: " << log;
    }
    std::string log;
    // A null name is a valid request: it warns with "(null)" in place of the name and still yields
    // the system font.
    std::unique_ptr<Vex::LinuxFont> font = LookUp(nullptr, nullptr, 14.f, &log);
    EXPECT_STREQ(font->Name(), "DejaVuSans");
    EXPECT_NE(log.find("The font (null) could not be found"), std::string::npos) << log;
}

TEST_F(FontTest, FontFileBesideTheGameIsReadOnceAndFoundByNameAfterwards)
{
    // The file name "Vexy" appears nowhere in the font's own names, so the first look-up can
    // succeed only through the file.
    WriteFile(fDir + "/Vexy.ttf", RenamedMonoFont());
    // The counter belongs to the class and not to one font, so the test compares with its value at
    // the start instead of with 0.
    const int readsBefore = Vex::LinuxFont::FileReadCount();

    std::string log;
    std::unique_ptr<Vex::LinuxFont> font = LookUp("Vexy", fDir.c_str(), 18.f, &log);
    EXPECT_STREQ(font->Name(), "VexTstSansMono");
    EXPECT_STREQ(font->FamilyName(), "VexTst Sans Mono");
    EXPECT_EQ(log, "");
    EXPECT_EQ(Vex::LinuxFont::FileReadCount(), readsBefore + 1);

    // Another size of the same name goes straight to the remembered face.
    std::unique_ptr<Vex::LinuxFont> again = LookUp("Vexy", fDir.c_str(), 30.f);
    // Both fonts share one native face although their sizes differ, so the size has to be kept in
    // each font object.
    EXPECT_EQ(again->NativeObject(), font->NativeObject());
    EXPECT_FLOAT_EQ(again->Size(), 30.f);
    EXPECT_EQ(Vex::LinuxFont::FileReadCount(), readsBefore + 1);

    // Registered for the process: found by family and listed.
    std::unique_ptr<Vex::LinuxFont> byFamily = LookUp("VexTst Sans Mono", nullptr, 10.f, &log);
    EXPECT_STREQ(byFamily->Name(), "VexTstSansMono");
    EXPECT_EQ(log, "");
    const std::vector<std::string> names = Vex::LinuxFont::InstalledFontNames();
    EXPECT_NE(std::find(names.begin(), names.end(), "VexTstSansMono"), names.end());
}

TEST_F(FontTest, FontFileCandidatesAndRefusedNames)
{
    const std::string data = RenamedMonoFont();
    WriteFile(fDir + "/plain", data);          // the name itself
    WriteFile(fDir + "/second.otf", data);     // name + ".otf"
    Vex_MakeDirectory((fDir + "/folder.ttf").c_str());  // a directory is no font
    WriteFile(fDir + "/folder.ttc", data);
    WriteFile(fDir + "/broken.ttf", "not a font");
    WriteFile(fDir + "/DejaVu Sans.ttf", data);  // an installed family wins over a file

    // The "DejaVu Sans" file holds the renamed font, so its use would show as "VexTstSansMono".
    // "broken" and "DejaVu Sans" both end as "DejaVuSans"; the warns flag tells a fall-back from a
    // match.
    struct Case {
        const char* request;
        const char* postScriptName;
        bool warns;
    } cases[] = {
        {"plain", "VexTstSansMono", false},
        {"second", "VexTstSansMono", false},
        {"folder", "VexTstSansMono", false},
        {"broken", "DejaVuSans", true},
        {"DejaVu Sans", "DejaVuSans", false},
        {"missing", "DejaVuSans", true},
        {"../escape", "DejaVuSans", true},
    };
    // A file outside the directory is never reached through "..".
    WriteFile(fDir + "/../escape.ttf", data);
    for (const Case& c : cases) {
        std::string log;
        std::unique_ptr<Vex::LinuxFont> font = LookUp(c.request, fDir.c_str(), 16.f, &log);
        EXPECT_STREQ(font->Name(), c.postScriptName) << c.request;
        EXPECT_EQ(log.find("could not be found") != std::string::npos, c.warns) << c.request << ": " << log;
    }
    // This file lies beside fDir, not in it, so TearDown would leave it behind.
    std::remove((fDir + "/../escape.ttf").c_str());
}

TEST(LinuxFont, SizesClonesAndMetrics)
{
    std::unique_ptr<Vex::LinuxFont> font(Vex::LinuxFont::NewStandard(0, 12.f));
    const void* face = font->NativeObject();
    // Setting the size the font already has must keep its face.
    font->SetSize(12.f);
    EXPECT_EQ(font->NativeObject(), face);
    EXPECT_EQ(font->CloneUsing(nullptr), nullptr);

    Vex_Allocator* allocator = Vex_AllocatorCreate();
    std::unique_ptr<Vex::PlatformFont> clone(font->CloneUsing(allocator));
    // The allocator goes away before the clone is used, so the clone may not depend on it
    // afterwards.
    Vex_AllocatorDestroy(allocator);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->NativeObject(), face);
    EXPECT_FLOAT_EQ(clone->Size(), 12.f);
    clone->SetSize(24.f);
    EXPECT_FLOAT_EQ(font->Size(), 12.f) << "a clone has its own size";

    const Vex::LinuxFont::Metrics small = font->GetMetrics();
    const Vex::LinuxFont::Metrics large = static_cast<Vex::LinuxFont*>(clone.get())->GetMetrics();
    EXPECT_GT(small.ascent, 8.f);
    EXPECT_LT(small.ascent, 14.f);
    EXPECT_LT(small.descent, 0.f);
    // The descent is negative, below the baseline, so subtracting it adds its depth: an ascent of
    // 11 and a descent of -3 would give a height of 14.
    EXPECT_FLOAT_EQ(small.height, small.ascent - small.descent);
    EXPECT_GE(small.lineHeight, small.height);
    // Double the size need only give roughly double the metrics: with a small ascent of 11, values
    // from 20.5 to 23.5 pass.
    EXPECT_NEAR(large.ascent, 2.f * small.ascent, 1.5f);
    EXPECT_NEAR(large.height, 2.f * small.height, 2.5f);
}

TEST(LinuxFont, PushesMetricsAndFontNamesToLua)
{
    lua_State* L = luaL_newstate();
    std::unique_ptr<Vex::LinuxFont> font(Vex::LinuxFont::NewStandard(0, 20.f));
    ASSERT_EQ(font->PushMetrics(L), 1);
    const Vex::LinuxFont::Metrics metrics = font->GetMetrics();
    const char* keys[] = {"ascent", "descent", "leading", "height"};
    const float values[] = {metrics.ascent, metrics.descent, metrics.leading, metrics.height};
    for (int i = 0; i < 4; ++i) {
        lua_getfield(L, -1, keys[i]);
        EXPECT_FLOAT_EQ((float)lua_tonumber(L, -1), values[i]) << keys[i];
        // Pops the value so that the metrics table is on top again for the next key.
        lua_pop(L, 1);
    }
    lua_pop(L, 1);

    lua_newtable(L);
    lua_pushboolean(L, 1);  // the table is below the top
    // The table is passed by an index relative to the top. Values pushed while filling it shift
    // such an index, so this fails if the function uses -2 unadjusted after a push.
    const int count = Vex::LinuxFont::PushInstalledFontNames(L, -2);
    lua_pop(L, 1);
    // Six is the number of different PostScript names that the installed-fonts test above expects
    // to find.
    EXPECT_GE(count, 6);
    EXPECT_EQ((int)lua_objlen(L, -1), count);
    bool hasSans = false, hasBold = false;
    for (int i = 1; i <= count; ++i) {
        lua_rawgeti(L, -1, i);
        // Copied into a std::string because Lua guarantees the pointer only while the value is on
        // the stack.
        const std::string name = lua_tostring(L, -1);
        hasSans = hasSans || name == "DejaVuSans";
        hasBold = hasBold || name == "DejaVuSans-Bold";
        lua_pop(L, 1);
    }
    EXPECT_TRUE(hasSans);
    EXPECT_TRUE(hasBold);
    lua_close(L);
}

} // namespace vexfonttest
