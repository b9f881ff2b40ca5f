// Owned NUL-terminated byte strings with path helpers, and null-safe string
// comparisons. Not thread-safe; main thread only.
#pragma once

#include "Vex_Allocator.h"

#include <cstddef>

namespace Vex {

class String {
public:
    String();
    explicit String(const char* text);
    explicit String(Vex_Allocator* allocator);
    String(Vex_Allocator* allocator, const char* text);
    String(const String& other);
    String(String&& other) noexcept;
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;
    ~String();

    // The value: the borrowed reference when set, else the owned buffer (may be null).
    const char* GetString() const { return fReference ? fReference : fBuffer; }
    bool IsEmpty() const;
    size_t GetLength() const;
    Vex_Allocator* GetAllocator() const { return fAllocator; }

    // Replaces the value by an owned copy of text (null gives a null string).
    void Set(const char* text);
    // Makes text the value without copying; text must outlive the string or its
    // next change. The owned buffer is freed.
    void SetReference(const char* text);
    // Appends text (null appends nothing; a null string counts as empty).
    void Append(const char* text);
    // Discards the value and returns a writable block of length + 1 bytes.
    char* Reserve(size_t length);

    void TrimLeft(const char* set);
    void TrimRight(const char* set);
    void Trim(const char* set);

    // Joins with exactly one separator where either side brings one.
    void AppendPathComponent(const char* component);
    void AppendPathSeparator();
    void TrimTrailingSeparators();
    void RemoveLastPathComponent();
    // Trims trailing separators, then points into the own buffer just past the
    // last separator (null for a null or empty string).
    const char* GetLastPathComponent();

private:
    // Copies a borrowed value into the owned buffer and clears the reference.
    void MakeOwned();

    char* fBuffer;
    const char* fReference;
    Vex_Allocator* fAllocator;
    const char* fSeparators;
};

// Fixed-size array of strings, created empty with the array's allocator.
class StringArray {
public:
    StringArray(Vex_Allocator* allocator, S32 count);
    ~StringArray();
    StringArray(const StringArray&) = delete;
    StringArray& operator=(const StringArray&) = delete;

    S32 GetLength() const { return fCount; }
    // Null for an index outside the array.
    const char* GetElement(S32 index) const;
    String* GetElementRef(S32 index);
    void SetElement(S32 index, const char* text);

    // The k (0 <= k < count) for which pointer == base + k, else defaultIndex.
    static S32 IndexOf(const void* base, const void* pointer, S32 count, S32 defaultIndex);

private:
    S32 fCount;
    String* fItems;
    Vex_Allocator* fAllocator;
};

} // namespace Vex

// Null-safe comparisons: two nulls compare equal, a null sorts first.
int Vex_StringCompare(const char* a, const char* b);
int Vex_StringCompareNoCase(const char* a, const char* b);
bool Vex_StringStartsWith(const char* s, const char* prefix);
bool Vex_StringEndsWith(const char* s, const char* suffix);
bool Vex_StringEndsWithNoCase(const char* s, const char* suffix);
bool Vex_StringIsEmpty(const char* s);
