// Collision-free hash over a fixed list of key names, built once at run time:
// Lookup costs a bounded number of character steps and one comparison.
#pragma once

#include "Vex_Allocator.h"

namespace Vex {

class StringHash {
public:
    static constexpr U32 kSeedCount = 34;
    static constexpr U32 kMaxTableSize = 254;

    // Keys may end in one punctuation character (e.g. "stageBounds#"), which is
    // dropped. seedIndex (0..33) and hashLength are where the search starts.
    // sourcePath is accepted for the caller's bookkeeping and ignored.
    StringHash(Vex_Allocator* allocator, const char* const keys[], U32 count, U32 seedIndex, U32 hashLength,
               const char* sourcePath = nullptr);
    ~StringHash();
    StringHash(const StringHash&) = delete;
    StringHash& operator=(const StringHash&) = delete;

    // Index of name in the key list (0-based), or -1 for null or an unknown name.
    int Lookup(const char* name) const;

    U32 GetCount() const { return fCount; }
    // The key at index without its punctuation mark, or null outside the list.
    const char* GetKey(U32 index) const { return index < fCount ? fKeys[index] : nullptr; }
    U32 GetSeedIndex() const { return fSeedIndex; }
    U32 GetHashLength() const { return fHashLength; }
    U32 GetPrefixLength() const { return fPrefixLength; }
    U32 GetTableSize() const { return fTableSize; }
    // False when no collision-free table was found; lookups then compare every key.
    bool HasTable() const { return fTable != nullptr; }

    static U32 SeedValue(U32 seedIndex);
    // The slot of s for seed value h, prefix length p, hash length n and table size m.
    static U32 Hash(const char* s, U32 h, U32 p, U32 n, U32 m);

private:
    bool TryBuild(U32 seedIndex, U32 hashLength, U32 tableSize);

    U32 fSeedIndex;
    U32 fHashLength;
    U32 fPrefixLength;
    U32 fCount;
    const char* const* fCallerKeys;
    char** fKeys;
    U32 fTableSize;
    U16* fTable;
    // The table's seed value, and a bit for each first character of a key:
    // a name starting with any other character is no key, without hashing.
    U32 fTableSeed;
    // ceil(2^64 / table size): a slot is taken modulo the size by two
    // multiplications instead of a division.
    U64 fTableMagic;
    U8 fFirstChars[32];
    Vex_Allocator* fAllocator;
};

} // namespace Vex
