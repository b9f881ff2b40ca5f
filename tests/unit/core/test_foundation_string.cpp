// Owned strings, path operations and null-safe comparisons.
#include "Vex_String.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Text of a string for comparisons: "<null>" for a null value.
std::string Text(const Vex::String& s)
{
    // Building a std::string from a null pointer is undefined, so null gets a marker of its own.
    // This also lets the tests tell a null value from an empty one.
    return s.GetString() ? std::string(s.GetString()) : std::string("<null>");
}

// Null sorts before every string, even the empty one, and equals just another null. That gives a
// consistent order for sorting and lookup.
TEST(FoundationStringCompare, NullSafeComparisons)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;       // expected sign of Vex_StringCompare
        int signNoCase; // expected sign of Vex_StringCompareNoCase
    };
    const Case cases[] = {
        {nullptr, "x", -1, -1}, {"x", nullptr, 1, 1}, {nullptr, nullptr, 0, 0},
        {"abc", "abc", 0, 0},   {"abc", "ABC", 1, 0}, {"a", "b", -1, -1},
        {"", nullptr, 1, 1},    {"", "", 0, 0},
    };
    // Reduces a result to -1, 0 or 1, for example 7 to 1 - 0 = 1 and -3 to 0 - 1 = -1. The table
    // thus does not depend on how large a nonzero result is.
    auto sign = [](int v) { return (v > 0) - (v < 0); };
    for (const Case& c : cases) {
        EXPECT_EQ(sign(Vex_StringCompare(c.a, c.b)), c.sign)
            << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
        EXPECT_EQ(sign(Vex_StringCompareNoCase(c.a, c.b)), c.signNoCase)
            << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
    }
    // With a null on one side the exact values are fixed, not just their sign.
    EXPECT_EQ(Vex_StringCompare(nullptr, "x"), -1);
    EXPECT_EQ(Vex_StringCompare("x", nullptr), 1);
}

// An empty affix matches any non-null string, while a null on either side matches nothing. An
// affix longer than the string, such as "abc" against "ab", must be refused before comparing from
// the end, or the start position would lie before the text.
TEST(FoundationStringCompare, PrefixSuffixAndEmptyTests)
{
    struct Case {
        const char* s;
        const char* affix;
        bool starts;
        bool ends;
        bool endsNoCase;
    };
    const Case cases[] = {
        {"ab", "abc", false, false, false},
        {"abc", "", true, true, true},
        {"abc", "ab", true, false, false},
        {"abc", "bc", false, true, true},
        {"image.PNG", ".png", false, false, true},
        {"abc", "abc", true, true, true},
        {nullptr, "a", false, false, false},
        {"a", nullptr, false, false, false},
        {"", "", true, true, true},
    };
    for (const Case& c : cases) {
        const std::string label = std::string(c.s ? c.s : "null") + " / " + (c.affix ? c.affix : "null");
        EXPECT_EQ(Vex_StringStartsWith(c.s, c.affix), c.starts) << label;
        EXPECT_EQ(Vex_StringEndsWith(c.s, c.affix), c.ends) << label;
        EXPECT_EQ(Vex_StringEndsWithNoCase(c.s, c.affix), c.endsNoCase) << label;
    }
    EXPECT_TRUE(Vex_StringIsEmpty(nullptr));
    EXPECT_TRUE(Vex_StringIsEmpty(""));
    EXPECT_FALSE(Vex_StringIsEmpty(" "));
}

TEST(FoundationString, ConstructionCopiesOrStaysNull)
{
    // A writable array, so that changing it after construction reveals whether the string took a
    // copy.
    char source[] = "hello";
    Vex::String copy(nullptr, source);
    source[0] = 'j';
    EXPECT_EQ(Text(copy), "hello");

    // The cast selects the constructor that takes just an allocator; no text is given, so the
    // value stays null.
    Vex::String none(static_cast<Vex_Allocator*>(nullptr));
    EXPECT_EQ(none.GetString(), nullptr);
    EXPECT_TRUE(none.IsEmpty());
    Vex::String fromNull(nullptr, nullptr);
    EXPECT_EQ(fromNull.GetString(), nullptr);
    Vex::String empty("");
    // Empty text is a real buffer holding a terminator, unlike null, yet both count as empty.
    ASSERT_NE(empty.GetString(), nullptr);
    EXPECT_TRUE(empty.IsEmpty());

    int marker = 0;
    // The address serves as an identity to compare. No real allocator stands behind it, so the
    // string must carry the pointer without reading through it.
    Vex_Allocator* allocator = reinterpret_cast<Vex_Allocator*>(&marker);
    Vex::String withAllocator(allocator, "x");
    EXPECT_EQ(withAllocator.GetAllocator(), allocator);
    Vex::String duplicate(withAllocator);
    EXPECT_EQ(Text(duplicate), "x");
    // The copy has its own buffer, so changing or destroying one string leaves the other intact.
    EXPECT_NE(duplicate.GetString(), withAllocator.GetString());
}

TEST(FoundationString, ReferenceIsReadUntilTheFirstChange)
{
    // The string reads this array in place after SetReference, so the array must stay alive until
    // the first change makes an owned copy.
    static const char kBorrowed[] = "abc";
    Vex::String s;
    s.Set("old");
    s.SetReference(kBorrowed);
    // Equal addresses show that nothing was copied yet.
    EXPECT_EQ(s.GetString(), kBorrowed);
    s.Append("d");
    EXPECT_EQ(Text(s), "abcd");
    EXPECT_NE(s.GetString(), kBorrowed);
    EXPECT_STREQ(kBorrowed, "abc");

    // Trimming a borrowed value also works on an owned copy.
    char borrowed[] = "  x  ";
    Vex::String t;
    t.SetReference(borrowed);
    // Cutting the right end writes a terminator, which has to land in an owned copy and not in the
    // caller's array.
    t.Trim(" ");
    EXPECT_EQ(Text(t), "x");
    EXPECT_STREQ(borrowed, "  x  ");
}

TEST(FoundationString, SetAppendAndReserve)
{
    Vex::String s;
    s.Append("a");   // a null string counts as empty
    EXPECT_EQ(Text(s), "a");
    s.Append(nullptr);
    EXPECT_EQ(Text(s), "a");
    s.Append("");
    EXPECT_EQ(Text(s), "a");
    // The argument points into the buffer that has to grow. Its text must be secured before that
    // buffer is freed or overwritten.
    s.Append(s.GetString());   // appending itself
    EXPECT_EQ(Text(s), "aa");

    s.Set("hello world");
    // Offset 6 skips "hello " and points at "world" inside the current buffer, so the old buffer
    // may not be released before the tail is copied.
    s.Set(s.GetString() + 6);  // a tail of its own buffer
    EXPECT_EQ(Text(s), "world");
    s.Set(s.GetString());      // itself: unchanged
    EXPECT_EQ(Text(s), "world");
    s.Set(nullptr);
    EXPECT_EQ(s.GetString(), nullptr);

    // Works on a null string too and hands out the string's own memory, to be filled directly by
    // the caller.
    char* block = s.Reserve(32);
    ASSERT_NE(block, nullptr);
    EXPECT_STREQ(block, "");   // an unfilled block reads as the empty text
    // Passing the reserved size keeps the write inside the block: "Gamepad 2" needs 9 characters
    // and a terminator, well below 32.
    std::snprintf(block, 32, "%s %d", "Gamepad", 2);
    EXPECT_EQ(Text(s), "Gamepad 2");
}

// The set is a list of single characters, not a substring: " \t\n" strips any mix of the three.
// Matches inside the text stay, an empty or null set strips nothing, and text made up wholly of
// set characters becomes empty, not null.
TEST(FoundationString, TrimTable)
{
    enum Op { kLeft, kRight, kBoth };
    struct Case {
        const char* input;
        const char* set;
        Op op;
        const char* expected;  // nullptr: a null string
    };
    const Case cases[] = {
        {"///", "/", kRight, ""},
        {"  x ", " ", kLeft, "x "},
        {"  x ", " ", kRight, "  x"},
        {"  x ", " ", kBoth, "x"},
        {"x", " ", kBoth, "x"},
        {"   ", " ", kLeft, ""},
        {"\t a b \n", " \t\n", kBoth, "a b"},
        {"abc", "", kBoth, "abc"},
        {"abc", nullptr, kBoth, "abc"},
        {"", " ", kBoth, ""},
        {nullptr, " ", kBoth, nullptr},
        {"xxaxx", "x", kBoth, "a"},
    };
    for (const Case& c : cases) {
        Vex::String s(nullptr, c.input);
        switch (c.op) {
        case kLeft: s.TrimLeft(c.set); break;
        case kRight: s.TrimRight(c.set); break;
        case kBoth: s.Trim(c.set); break;
        }
        EXPECT_EQ(Text(s), c.expected ? c.expected : "<null>")
            << "'" << (c.input ? c.input : "null") << "' op " << c.op;
    }
}

// All trailing separators of the base go, but just one leading separator of the component. So
// "a//" with "/b" gives "a/b", while "a" with "//b" keeps a slash and gives "a//b". An empty
// component leaves a trailing separator, a null one changes nothing, and an empty or null base
// takes the component as it is, without turning it into an absolute path.
TEST(FoundationStringPath, AppendPathComponentTable)
{
    struct Case {
        const char* base;       // nullptr: a null string
        const char* component;
        const char* expected;
    };
    const Case cases[] = {
        {"a", "b", "a/b"},     {"a/", "b", "a/b"},   {"a", "/b", "a/b"},
        {"a//", "/b", "a/b"},  {"/", "/x", "/x"},    {"a", "", "a/"},
        {"a/", "", "a/"},      {"", "b", "b"},       {nullptr, "b", "b"},
        {"", "/b", "/b"},      {"a", "//b", "a//b"}, {"a", nullptr, "a"},
        {"", "", ""},          {"dir/sub", "file.png", "dir/sub/file.png"},
    };
    for (const Case& c : cases) {
        Vex::String s(nullptr, c.base);
        s.AppendPathComponent(c.component);
        EXPECT_EQ(Text(s), c.expected)
            << "'" << (c.base ? c.base : "null") << "' + '" << (c.component ? c.component : "null") << "'";
    }

    Vex::String self("dir");
    // The component is the string's own text, which must survive the buffer growing from "dir" to
    // "dir/dir".
    self.AppendPathComponent(self.GetString());
    EXPECT_EQ(Text(self), "dir/dir");
}

TEST(FoundationStringPath, SeparatorAndComponentTable)
{
    struct Case {
        const char* input;
        const char* withSeparator;    // after AppendPathSeparator
        const char* trimmed;          // after TrimTrailingSeparators
        const char* removed;          // after RemoveLastPathComponent
        const char* last;             // GetLastPathComponent (nullptr: none)
    };
    const Case cases[] = {
        {"a/b/", "a/b/", "a/b", "a", "b"},
        {"/a", "/a/", "/a", "", "a"},
        {"a//b", "a//b/", "a//b", "a/", "b"},
        {"file", "file/", "file", "file", "file"},
        {"", "", "", "", nullptr},
        {"///", "///", "", "", nullptr},
        {"/", "/", "", "", nullptr},
        {"a/b.txt", "a/b.txt/", "a/b.txt", "a", "b.txt"},
    };
    for (const Case& c : cases) {
        // Four separate copies, because the operations change their string. That includes
        // GetLastPathComponent: for "a/b/" it returns a pointer into the buffer that reads "b", so
        // the trailing separator has been cut there.
        Vex::String s1(c.input), s2(c.input), s3(c.input), s4(c.input);
        s1.AppendPathSeparator();
        s2.TrimTrailingSeparators();
        // Drops trailing separators first, then the last name with one separator before it: "a/b/"
        // becomes "a", and "a//b" becomes "a/". Without any separator, as in "file", the text
        // stays whole.
        s3.RemoveLastPathComponent();
        const char* last = s4.GetLastPathComponent();
        EXPECT_EQ(Text(s1), c.withSeparator) << c.input;
        EXPECT_EQ(Text(s2), c.trimmed) << c.input;
        EXPECT_EQ(Text(s3), c.removed) << c.input;
        if (c.last) {
            ASSERT_NE(last, nullptr) << c.input;
            EXPECT_STREQ(last, c.last) << c.input;
            // The result points into the string's own buffer.
            EXPECT_GE(last, s4.GetString());
            // The returned pointer belongs to the string, so it is usable just until that string
            // changes or dies.
            EXPECT_LE(last, s4.GetString() + std::strlen(s4.GetString()));
        } else {
            EXPECT_EQ(last, nullptr) << c.input;
        }
    }

    Vex::String none;
    none.RemoveLastPathComponent();
    EXPECT_EQ(none.GetString(), nullptr);
    EXPECT_EQ(none.GetLastPathComponent(), nullptr);
}

// The length is fixed at construction. Writes outside 0 to 2 are ignored and reads there give
// null, the same answer as for an element not yet set.
TEST(FoundationStringArray, FixedSizeAndConstantIndex)
{
    Vex::StringArray names(nullptr, 3);
    EXPECT_EQ(names.GetLength(), 3);
    EXPECT_EQ(names.GetElement(0), nullptr);
    names.SetElement(1, "one");
    names.SetElement(3, "ignored");
    names.SetElement(-1, "ignored");
    EXPECT_STREQ(names.GetElement(1), "one");
    EXPECT_EQ(names.GetElement(3), nullptr);
    EXPECT_EQ(names.GetElementRef(5), nullptr);

    static const char kConstants[12] = {};
    // The search goes by address: the pointer lies 7 cells past the start, so the index is 7.
    EXPECT_EQ(Vex::StringArray::IndexOf(kConstants, kConstants + 7, 12, 0), 7);
    // One past the end is outside the 12 cells, so the given default comes back. A default of 0
    // looks like the first index; -1 keeps the two apart.
    EXPECT_EQ(Vex::StringArray::IndexOf(kConstants, kConstants + 12, 12, 0), 0);
    static const char kOther = 0;
    // This byte holds the same value as the cells but lives elsewhere, so it is not found.
    EXPECT_EQ(Vex::StringArray::IndexOf(kConstants, &kOther, 12, -1), -1);
    EXPECT_EQ(Vex::StringArray::IndexOf(kConstants, nullptr, 12, 4), 4);
}

} // namespace
