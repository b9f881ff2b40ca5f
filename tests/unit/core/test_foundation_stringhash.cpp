// Perfect string hash over fixed key lists.
#include "Vex_StringHash.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Vex::StringHash;

// Checks a string table that maps each name in a fixed key list to its index, and any other name
// to -1. The tests pin down the parameters the constructor settles on, recompute Hash() step by
// step, and then call Lookup() with keys, near misses, empty text and null. Pointers() supplies
// the C string array that the constructor takes when a test builds its keys at run time. Those
// pointers borrow from the strings, so the string vector must outlive them and must not change
// while they are in use.
std::vector<const char*> Pointers(const std::vector<std::string>& keys)
{
    std::vector<const char*> out;
    for (const std::string& k : keys) {
        out.push_back(k.c_str());
    }
    return out;
}

TEST(FoundationStringHash, ThreeKeysFoundAtTheFirstTry)
{
    static const char* const kKeys[] = {"width", "height", "invalidate"};
    // The arguments after the key count are the seed index and the hash length at which the search
    // starts.
    StringHash hash(nullptr, kKeys, 3, 1, 1, __FILE__);
    EXPECT_TRUE(hash.HasTable());
    // The smallest size tried is the key count plus 7, here 3 + 7 = 10, so the search never had to
    // grow the table.
    EXPECT_EQ(hash.GetTableSize(), 10u);
    EXPECT_EQ(hash.GetSeedIndex(), 1u);
    EXPECT_EQ(hash.GetHashLength(), 1u);
    EXPECT_EQ(hash.GetPrefixLength(), 0u);

    struct Case {
        const char* name;
        int expected;
    };
    // The misses sit close to real keys: one character more, one less, or another letter case. A
    // slot match alone must therefore not count as a hit.
    const Case cases[] = {
        {"width", 0}, {"height", 1}, {"invalidate", 2}, {"heights", -1}, {"heigh", -1},
        {"Width", -1}, {"", -1}, {nullptr, -1}, {"w", -1}, {"invalidatex", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hash.Lookup(c.name), c.expected) << (c.name ? c.name : "null");
    }
}

TEST(FoundationStringHash, HashFollowsTheCharacterSteps)
{
    // h = (h ^ c) + ror(h, 6), characters sign-extended.
    auto step = [](uint32_t h, signed char c) { return (h ^ uint32_t(int32_t(c))) + ((h >> 6) | (h << 26)); };
    // The rotation uses the value of h from before the XOR, so both halves of a step must read the
    // old h.
    uint32_t h = 5381;
    h = step(h, 'a');
    h = step(h, 'b');
    // The arguments are text, seed, characters to skip, characters to hash and modulus. A modulus
    // of 0 returns the full 32-bit value.
    EXPECT_EQ(StringHash::Hash("ab", 5381, 0, 2, 0), h);
    // Cyclic from the start when the key is shorter than the hash length.
    EXPECT_EQ(StringHash::Hash("ab", 5381, 0, 3, 0), step(h, 'a'));
    // The prefix is skipped.
    EXPECT_EQ(StringHash::Hash("xab", 5381, 1, 2, 0), h);
    EXPECT_EQ(StringHash::Hash("ab", 5381, 0, 2, 7), h % 7);
    // High-bit characters are read as negative values.
    EXPECT_EQ(StringHash::Hash("\xe9", 17, 0, 1, 0), step(17, static_cast<signed char>(0xe9)));
}

// The prefix walk steps one character at a time and restarts at the second
// character after the terminator; Hash may shortcut it but must land on the
// same character for every key length and prefix length.
TEST(FoundationStringHash, PrefixWalkMatchesTheStepwiseWalk)
{
    // A deliberately plain version of the hash that visits every skipped character, used as the
    // yardstick for any shortcut in Hash().
    auto reference = [](const char* s, uint32_t h, uint32_t p, uint32_t n, uint32_t m) {
        uint32_t pos = 0;
        for (uint32_t i = 0; i < p; ++i) {
            // For "ab" the position runs 0, 1, 2, 1, 2 and so on. For the one-letter "x" index 1
            // is the terminator itself, so the walk stays there.
            pos = s[pos] == '\0' ? 1 : pos + 1;
        }
        for (uint32_t i = 0; i < n; ++i) {
            // Hashing wraps to index 0, unlike the skip loop above, which wraps to 1. Testing
            // before the read keeps the terminator out of the hash, even when the skip loop
            // stopped on it.
            if (s[pos] == '\0') {
                pos = 0;
            }
            const uint32_t c = uint32_t(int32_t(static_cast<signed char>(s[pos])));
            h = (h ^ c) + ((h >> 6) | (h << 26));
            ++pos;
        }
        return m ? h % m : h;
    };
    const char* const names[] = {"x", "ab", "xyz", "anchorX", "maskScaleY", "isHitTestMasked", "\xe9\xe8"};
    for (const char* name : names) {
        // The longest name has 15 characters, so 39 skips pass its terminator twice and the
        // shorter names go round more often.
        for (uint32_t p = 0; p < 40; ++p) {
            for (uint32_t n = 1; n < 5; ++n) {
                ASSERT_EQ(reference(name, 5381, p, n, 0), StringHash::Hash(name, 5381, p, n, 0))
                    << name << " p=" << p << " n=" << n;
                // The second seed and the nonzero modulus cover the reduced result, which must be
                // the same remainder and not merely the same character walk.
                ASSERT_EQ(reference(name, 17, p, n, 253), StringHash::Hash(name, 17, p, n, 253));
            }
        }
    }
}

TEST(FoundationStringHash, TrailingPunctuationIsDropped)
{
    // Only the mark at the end goes: "a-b-" becomes "a-b" and keeps its inner dash.
    static const char* const kKeys[] = {"x", "stageBounds#", "setColor#", "alpha", "a-b-"};
    StringHash hash(nullptr, kKeys, 5, 0, 1);
    struct Case {
        const char* name;
        int expected;
    };
    // Names passed to Lookup() are not stripped, so the spelling with the mark misses although the
    // list was written that way.
    const Case cases[] = {
        {"stageBounds", 1}, {"stageBounds#", -1}, {"setColor", 2}, {"setColor#", -1},
        {"a-b", 4}, {"a-b-", -1}, {"alpha", 3}, {"x", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hash.Lookup(c.name), c.expected) << c.name;
    }
    EXPECT_STREQ(hash.GetKey(1), "stageBounds");
    // Valid indices are 0 to 4. The key count itself is already out of range and yields null.
    EXPECT_EQ(hash.GetKey(5), nullptr);
}

TEST(FoundationStringHash, OneKeyList)
{
    static const char* const kKeys[] = {"only"};
    // A single key needs no search: the requested seed index 20 and hash length 3 are replaced by
    // 0 and 1, and the table has one slot instead of 1 + 7.
    StringHash hash(nullptr, kKeys, 1, 20, 3);
    EXPECT_EQ(hash.GetTableSize(), 1u);
    EXPECT_EQ(hash.GetSeedIndex(), 0u);
    EXPECT_EQ(hash.GetHashLength(), 1u);
    EXPECT_EQ(hash.Lookup("only"), 0);
    EXPECT_EQ(hash.Lookup("other"), -1);
    EXPECT_EQ(hash.Lookup(""), -1);
    EXPECT_EQ(hash.Lookup(nullptr), -1);

    // With a count of 0 the array's content must not matter, so even the string stored in it is
    // not found.
    StringHash none(nullptr, kKeys, 0, 0, 1);
    EXPECT_EQ(none.Lookup("only"), -1);
}

TEST(FoundationStringHash, EmptyKeyAndEmptyLookups)
{
    // Keys with a long common prefix make the hash skip characters; the empty
    // name must not be read beyond its terminator.
    static const char* const kPrefixed[] = {"prefix.one", "prefix.two", "prefix.three"};
    StringHash prefixed(nullptr, kPrefixed, 3, 0, 1);
    // The shared text "prefix." is 7 characters long. At index 7 the keys still read o, t, t,
    // while at index 8 they read n, w, h, which are all different.
    EXPECT_EQ(prefixed.GetPrefixLength(), 8u);
    EXPECT_EQ(prefixed.Lookup(""), -1);
    // The name is shorter than the skipped part, so the skip has to wrap inside it and the
    // comparison must then reject it.
    EXPECT_EQ(prefixed.Lookup("p"), -1);
    EXPECT_EQ(prefixed.Lookup("prefix.two"), 1);

    // "#" becomes the empty key.
    static const char* const kWithEmpty[] = {"abc", "#", "abd"};
    StringHash withEmpty(nullptr, kWithEmpty, 3, 0, 1);
    // The empty name is a miss in other lists but a real key here, so Lookup() cannot reject it up
    // front without looking at the keys.
    EXPECT_EQ(withEmpty.Lookup(""), 1);
    EXPECT_EQ(withEmpty.Lookup("abc"), 0);
    EXPECT_EQ(withEmpty.Lookup("abd"), 2);
    EXPECT_EQ(withEmpty.Lookup("#"), -1);
}

// Places text so that its terminator is the last readable byte before an
// inaccessible page: any read past the terminator faults.
class GuardedText {
public:
    // Maps two adjacent pages and closes the second one. If the mapping fails, the object still
    // exists, and callers must ask Ok() before they use Place().
    GuardedText()
    {
        fPage = size_t(sysconf(_SC_PAGESIZE));
        fBase = static_cast<char*>(mmap(nullptr, 2 * fPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (fBase != MAP_FAILED) {
            mprotect(fBase + fPage, fPage, PROT_NONE);
        }
    }
    ~GuardedText()
    {
        if (fBase != MAP_FAILED) {
            munmap(fBase, 2 * fPage);
        }
    }
    bool Ok() const { return fBase != MAP_FAILED; }
    // Copies the text with its terminator to the end of the first page. With 4096-byte pages "co"
    // starts at offset 4093 and its terminator lands on 4095. The text plus terminator must fit in
    // one page, and the next call may overwrite the returned text.
    const char* Place(const char* text)
    {
        const size_t length = std::strlen(text);
        char* at = fBase + fPage - (length + 1);
        std::memcpy(at, text, length + 1);
        return at;
    }

private:
    // Size of one page; the mapping spans two of them.
    size_t fPage;
    // Start of the mapping, owned by this object, or MAP_FAILED when there is nothing to unmap.
    char* fBase;
};

TEST(FoundationStringHash, LookupNeverReadsPastTheTerminator)
{
    GuardedText guard;
    ASSERT_TRUE(guard.Ok());
    static const char* const kKeys[] = {"content.width", "content.height", "content.x", "content.y"};
    StringHash hash(nullptr, kKeys, 4, 0, 1);
    // The test depends on this: only if more than one character is skipped are "" and "c" shorter
    // than the skipped part, which is where an overrun would happen.
    ASSERT_GT(hash.GetPrefixLength(), 1u);
    for (const char* name : {"", "c", "co", "content.", "content.x", "content.width"}) {
        const char* guarded = guard.Place(name);
        const int expected = std::string(name) == "content.x" ? 2 : (std::string(name) == "content.width" ? 0 : -1);
        EXPECT_EQ(hash.Lookup(guarded), expected) << "'" << name << "'";
    }
}

TEST(FoundationStringHash, PropertyListSizedTablesAreCollisionFree)
{
    std::vector<std::string> keys;
    const char* const stems[] = {"x", "y", "width", "height", "alpha", "rotation", "xScale", "yScale",
                                 "anchorX", "anchorY", "isVisible", "blendMode", "fill", "stroke",
                                 "strokeWidth", "maskX", "maskY", "contentBounds", "parent", "numChildren"};
    for (const char* stem : stems) {
        keys.push_back(stem);
    }
    for (int i = 0; i < 40; ++i) {
        keys.push_back("property" + std::to_string(i));
    }
    // Taken only after the last push_back, because growth of the vector can move the strings and
    // leave earlier pointers dangling.
    const std::vector<const char*> pointers = Pointers(keys);
    StringHash hash(nullptr, pointers.data(), U32(pointers.size()), 0, 1);
    ASSERT_TRUE(hash.HasTable());
    EXPECT_LE(hash.GetTableSize(), StringHash::kMaxTableSize);
    // 20 stems and 40 numbered names make 60 keys, so the smallest possible table has 67 slots.
    EXPECT_GE(hash.GetTableSize(), U32(keys.size()) + 7);
    for (size_t k = 0; k < keys.size(); ++k) {
        EXPECT_EQ(hash.Lookup(keys[k].c_str()), int(k)) << keys[k];
        // An appended underscore gives a name that begins with a whole key, which catches a
        // comparison that stops at the end of the key.
        EXPECT_EQ(hash.Lookup((keys[k] + "_").c_str()), -1) << keys[k];
    }
}

// The search's answer against a plain search through Hash(): the first
// collision-free hash length, then table size, then seed.
TEST(FoundationStringHash, SearchTakesTheFirstCollisionFreeParameters)
{
    // seedIndex and hashLength are where the search starts, not the expected results; those are
    // worked out in the loop below.
    struct Case {
        std::vector<std::string> keys;
        U32 seedIndex;
        U32 hashLength;
    };
    std::vector<std::string> long_;
    for (int i = 0; i < 30; ++i) {
        long_.push_back("stage" + std::to_string(i * 7) + "Width");
    }
    const Case cases[] = {
        {{"x", "y", "width", "height", "alpha", "rotation", "xScale", "yScale", "isVisible", "anchorX"}, 0, 2},
        {{"content.width", "content.height", "content.x", "content.y", "contentBounds"}, 0, 1},
        {{"", "a", "ab", "abc", "b"}, 0, 1},
        {{"fill", "stroke", "path", "strokeWidth", "blendMode"}, 5, 3},
        {long_, 0, 2},
    };
    for (const Case& c : cases) {
        const std::vector<const char*> pointers = Pointers(c.keys);
        const U32 count = U32(pointers.size());
        StringHash hash(nullptr, pointers.data(), count, c.seedIndex, c.hashLength);
        // The length of the longest key bounds the hash length, so this is where the outer loop
        // gives up.
        size_t longest = 0;
        for (const std::string& k : c.keys) {
            longest = std::max(longest, k.size());
        }
        bool found = false;
        U32 seed = 0, length = 0, size = 0;
        // The nesting order is the contract: every size and seed is tried for one hash length
        // before the next length. Swapping the loops would find other, equally collision-free
        // parameters and the comparison would fail.
        for (U32 n = c.hashLength; !found && n <= longest; ++n) {
            // Sizes grow in steps of 11 from the key count plus 7, so ten keys try 17, 28, 39 and
            // so on.
            for (U32 m = count + 7; !found && m <= StringHash::kMaxTableSize; m += 11) {
                // Each new size starts again at the requested seed index, not at 0.
                for (U32 i = c.seedIndex; !found && i < StringHash::kSeedCount; ++i) {
                    std::vector<bool> taken(m, false);
                    bool clash = false;
                    for (const std::string& k : c.keys) {
                        // The prefix length is taken from the table under test, so this search
                        // derives only the seed, the hash length and the size by itself.
                        const U32 slot =
                            StringHash::Hash(k.c_str(), StringHash::SeedValue(i), hash.GetPrefixLength(), n, m);
                        // The slot must be tested before it is marked, or every key would clash
                        // with itself.
                        clash = clash || taken[slot];
                        taken[slot] = true;
                    }
                    if (!clash) {
                        found = true;
                        seed = i;
                        length = n;
                        size = m;
                    }
                }
            }
        }
        ASSERT_EQ(found, hash.HasTable()) << c.keys[0];
        EXPECT_EQ(seed, hash.GetSeedIndex()) << c.keys[0];
        EXPECT_EQ(length, hash.GetHashLength()) << c.keys[0];
        EXPECT_EQ(size, hash.GetTableSize()) << c.keys[0];
        for (U32 k = 0; k < count; ++k) {
            EXPECT_EQ(int(k), hash.Lookup(c.keys[k].c_str())) << c.keys[k];
        }
    }
}

TEST(FoundationStringHash, ListsWithoutATableStillAnswer)
{
    // More than 247 keys leave no table size up to 254.
    std::vector<std::string> keys;
    // 260 keys would need at least 267 slots, which is over the limit.
    for (int i = 0; i < 260; ++i) {
        keys.push_back("k" + std::to_string(i));
    }
    const std::vector<const char*> pointers = Pointers(keys);
    StringHash big(nullptr, pointers.data(), U32(pointers.size()), 0, 1);
    EXPECT_FALSE(big.HasTable());
    EXPECT_EQ(big.Lookup("k0"), 0);
    EXPECT_EQ(big.Lookup("k259"), 259);
    // One past the last key, so the answer must come from comparing names and not from the number
    // in them.
    EXPECT_EQ(big.Lookup("k260"), -1);
    EXPECT_EQ(big.Lookup(""), -1);

    // A starting seed index outside the seed table.
    static const char* const kKeys[] = {"a", "b"};
    StringHash badSeed(nullptr, kKeys, 2, 40, 1);
    EXPECT_EQ(badSeed.Lookup("a"), 0);
    EXPECT_EQ(badSeed.Lookup("b"), 1);
    EXPECT_EQ(badSeed.Lookup("c"), -1);

    // Duplicate keys never separate: the first one answers.
    static const char* const kDuplicates[] = {"same", "same#", "other"};
    // Once "same#" loses its mark it equals the first key, and equal text gets the same slot under
    // every seed, length and size.
    StringHash duplicates(nullptr, kDuplicates, 3, 0, 1);
    EXPECT_FALSE(duplicates.HasTable());
    EXPECT_EQ(duplicates.Lookup("same"), 0);
    // The duplicate still occupies index 1, so later keys keep their position in the list.
    EXPECT_EQ(duplicates.Lookup("other"), 2);
}

} // namespace

TEST(FoundationStringHash, KeysStartingWithBytesAboveAscii)
{
    // Keys may begin with any byte; a name whose first byte starts no key is
    // no key, and one that does is compared in full.
    const char* const keys[] = {"\xc3\xa9t\xc3\xa9", "\xff", "x", "summer"};
    // In the first key the escape \xa9 ends at t because t is not a hex digit. A letter from a to
    // f in that place would be read as part of the escape.
    Vex::StringHash hash(nullptr, keys, 4, 0, 2);
    EXPECT_EQ(hash.Lookup("\xc3\xa9t\xc3\xa9"), 0);
    // As a signed char this byte is -1, so it exposes code that uses the first character as an
    // index without converting it to unsigned.
    EXPECT_EQ(hash.Lookup("\xff"), 1);
    EXPECT_EQ(hash.Lookup("x"), 2);
    EXPECT_EQ(hash.Lookup("summer"), 3);
    EXPECT_EQ(hash.Lookup("\xc3\xa9t"), -1);
    EXPECT_EQ(hash.Lookup("\xfe"), -1);
    // Only the first byte differs from the first key; the rest is identical.
    EXPECT_EQ(hash.Lookup("\xc4\xa9t\xc3\xa9"), -1);
    EXPECT_EQ(hash.Lookup("winter"), -1);
    EXPECT_EQ(hash.Lookup("xx"), -1);
}
