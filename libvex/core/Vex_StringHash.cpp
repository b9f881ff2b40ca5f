#include "Vex_StringHash.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace Vex {

namespace {

const U32 kSeeds[StringHash::kSeedCount] = {
    17, 5381, 27541, 29191, 29611, 31321, 34429, 36739, 40099, 40591, 42589, 46691,
    50821, 54251, 56897, 57793, 65213, 65599, 68111, 72073, 76147, 84631, 89041, 93563,
    28813, 37633, 43201, 47629, 60493, 63949, 65713, 69313, 73009, 76801,
};

const U16 kEmptySlot = 0xffff;

bool IsPunctuation(char c)
{
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    return c > ' ' && c < 0x7f && !alnum;
}

inline U32 RotateRight6(U32 h)
{
    return (h >> 6) | (h << 26);
}

inline U32 Step(U32 h, char c)
{
    const U32 value = U32(S32(static_cast<signed char>(c)));
    return (h ^ value) + RotateRight6(h);
}

} // namespace

U32 StringHash::SeedValue(U32 seedIndex)
{
    return seedIndex < kSeedCount ? kSeeds[seedIndex] : kSeeds[0];
}

U32 StringHash::Hash(const char* s, U32 h, U32 p, U32 n, U32 m)
{
    if (s[0] == '\0') {
        // The empty string has no character to cycle over: it hashes its
        // terminator n times and never reads past it.
        for (U32 i = 0; i < n; ++i) {
            h = Step(h, '\0');
        }
    } else {
        // The prefix walk: one character per step, back to the second one
        // after the terminator; past the end of the key it repeats with the
        // key's length as period, so it ends where this arithmetic says.
        U32 pos = 0;
        while (pos < p && s[pos] != '\0') {
            ++pos;
        }
        if (pos < p) {
            const U32 length = pos;
            pos = 1 + (p - length - 1) % length;
        }
        for (U32 i = 0; i < n; ++i) {
            if (s[pos] == '\0') {
                pos = 0;
            }
            h = Step(h, s[pos]);
            ++pos;
        }
    }
    return m ? h % m : h;
}

StringHash::StringHash(Vex_Allocator* allocator, const char* const keys[], U32 count, U32 seedIndex,
                       U32 hashLength, const char* sourcePath)
    : fSeedIndex(seedIndex), fHashLength(hashLength ? hashLength : 1), fPrefixLength(0), fCount(0),
      fCallerKeys(keys), fKeys(nullptr), fTableSize(0), fTable(nullptr), fTableSeed(0), fTableMagic(0), fFirstChars(), fAllocator(allocator)
{
    (void)sourcePath;
    if (!keys || count == 0) {
        return;
    }
    fKeys = static_cast<char**>(std::calloc(count, sizeof(char*)));
    if (!fKeys) {
        return;
    }
    fCount = count;
    size_t longest = 0;
    for (U32 k = 0; k < count; ++k) {
        const char* key = keys[k] ? keys[k] : "";
        size_t length = std::strlen(key);
        if (length > 0 && IsPunctuation(key[length - 1])) {
            --length;
        }
        fKeys[k] = strndup(key, length);
        const U8 first = length > 0 ? U8(key[0]) : 0;
        fFirstChars[first >> 3] |= U8(1u << (first & 7));
        if (length > longest) {
            longest = length;
        }
    }

    for (U32 i = 0; i < count; ++i) {
        for (U32 j = i + 1; j < count; ++j) {
            U32 common = 0;
            while (fKeys[i][common] && fKeys[i][common] == fKeys[j][common]) {
                ++common;
            }
            if (common > fPrefixLength) {
                fPrefixLength = common;
            }
        }
    }

    if (count == 1) {
        fSeedIndex = 0;
        fHashLength = 1;
        TryBuild(0, 1, 1);
        return;
    }

    // The first collision-free (hash length, table size, seed) in that order.
    // A key's slot is its running hash modulo the table size: the running
    // hashes of every seed advance one character per hash length, and each
    // table size costs a modulo per key.
    const U32 longestKey = U32(longest);
    const U32 firstSeed = seedIndex < kSeedCount ? seedIndex : kSeedCount;
    const U32 seeds = kSeedCount - firstSeed;
    std::vector<U32> hashes(size_t(seeds) * count);
    std::vector<U32> positions(count, 0);
    for (U32 k = 0; k < count; ++k) {
        const char* key = fKeys[k];
        U32& pos = positions[k];
        for (U32 i = 0; key[0] != '\0' && i < fPrefixLength; ++i) {
            pos = key[pos] == '\0' ? 1 : pos + 1;
        }
        for (U32 i = 0; i < seeds; ++i) {
            hashes[size_t(i) * count + k] = SeedValue(firstSeed + i);
        }
    }
    // Advances every running hash by one character of its key (the empty key
    // hashes its terminator).
    auto advance = [&]() {
        for (U32 k = 0; k < count; ++k) {
            const char* key = fKeys[k];
            U32& pos = positions[k];
            char c = '\0';
            if (key[0] != '\0') {
                if (key[pos] == '\0') {
                    pos = 0;
                }
                c = key[pos++];
            }
            for (U32 i = 0; i < seeds; ++i) {
                U32& h = hashes[size_t(i) * count + k];
                h = Step(h, c);
            }
        }
    };
    for (U32 n = 0; n < fHashLength; ++n) {
        advance();
    }
    U16 used[kMaxTableSize] = {};
    U16 stamp = 0;
    for (U32 n = fHashLength; n <= longestKey; ++n) {
        for (U32 m = count + 7; m <= kMaxTableSize; m += 11) {
            for (U32 i = 0; i < seeds; ++i) {
                // A fresh stamp per attempt marks the slots it took.
                if (++stamp == 0) {
                    std::memset(used, 0, sizeof used);
                    stamp = 1;
                }
                const U32* h = &hashes[size_t(i) * count];
                U32 k = 0;
                for (; k < count; ++k) {
                    U16& slot = used[h[k] % m];
                    if (slot == stamp) {
                        break;
                    }
                    slot = stamp;
                }
                if (k == count && TryBuild(firstSeed + i, n, m)) {
                    fSeedIndex = firstSeed + i;
                    fHashLength = n;
                    return;
                }
            }
        }
        advance();
    }
    // No collision-free combination: Lookup falls back to comparing every key.
}

bool StringHash::TryBuild(U32 seedIndex, U32 hashLength, U32 tableSize)
{
    U16* table = static_cast<U16*>(std::malloc(sizeof(U16) * tableSize));
    if (!table) {
        return false;
    }
    for (U32 slot = 0; slot < tableSize; ++slot) {
        table[slot] = kEmptySlot;
    }
    const U32 seed = SeedValue(seedIndex);
    for (U32 k = 0; k < fCount; ++k) {
        const U32 slot = Hash(fKeys[k], seed, fPrefixLength, hashLength, tableSize);
        if (table[slot] != kEmptySlot) {
            std::free(table);
            return false;
        }
        table[slot] = U16(k);
    }
    std::free(fTable);
    fTable = table;
    fTableSeed = seed;
    fTableSize = tableSize;
    fTableMagic = UINT64_C(0xFFFFFFFFFFFFFFFF) / tableSize + 1;
    return true;
}

StringHash::~StringHash()
{
    for (U32 k = 0; k < fCount; ++k) {
        std::free(fKeys[k]);
    }
    std::free(fKeys);
    std::free(fTable);
}

int StringHash::Lookup(const char* name) const
{
    if (!name || fCount == 0) {
        return -1;
    }
    const U8 first = U8(name[0]);
    if (!(fFirstChars[first >> 3] & (1u << (first & 7)))) {
        return -1;
    }
    if (!fTable) {
        for (U32 k = 0; k < fCount; ++k) {
            if (std::strcmp(name, fKeys[k]) == 0) {
                return int(k);
            }
        }
        return -1;
    }
    // h % size for every 32-bit h (the fast remainder by a precomputed inverse).
    const U64 low = fTableMagic * Hash(name, fTableSeed, fPrefixLength, fHashLength, 0);
    const U32 slot = U32((static_cast<unsigned __int128>(low) * fTableSize) >> 64);
    const U16 index = fTable[slot];
    if (index & 0x8000) {
        return -1;
    }
    return std::strcmp(name, fKeys[index]) == 0 ? int(index) : -1;
}

} // namespace Vex
