/*
 * Keeps a string as either an owned malloc buffer or a borrowed reference, and builds appending,
 * trimming and path joining on top. GetString prefers the reference, and methods that edit the
 * text first call MakeOwned, so borrowed text is never written to. The path methods work through
 * TrimRight, Set and Append with the string's own separator set. StringArray holds a fixed run of
 * such strings, and null-safe comparisons of plain C strings follow at the end.
 */
#include "Vex_String.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <strings.h>

namespace {

const char kPathSeparators[] = "/";

// Null text gives null, so a null string stays distinct from an empty one, which gets a one-byte
// block.
char* CopyText(const char* text)
{
    if (!text) {
        return nullptr;
    }
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy) {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

char* EmptyBlock()
{
    char* block = static_cast<char*>(std::malloc(1));
    if (block) {
        block[0] = '\0';
    }
    return block;
}

} // namespace

namespace Vex {

String::String() : String(static_cast<Vex_Allocator*>(nullptr)) {}

String::String(const char* text) : String(nullptr, text) {}

String::String(Vex_Allocator* allocator)
    : fBuffer(nullptr), fReference(nullptr), fAllocator(allocator), fSeparators(kPathSeparators)
{
}

String::String(Vex_Allocator* allocator, const char* text)
    : fBuffer(CopyText(text)), fReference(nullptr), fAllocator(allocator), fSeparators(kPathSeparators)
{
}

// Takes the value, borrowed or owned, as a fresh owned copy, so the new string does not depend on
// the lifetime of other's reference.
String::String(const String& other)
    : fBuffer(CopyText(other.GetString())), fReference(nullptr), fAllocator(other.fAllocator),
      fSeparators(kPathSeparators)
{
}

String::String(String&& other) noexcept
    : fBuffer(other.fBuffer), fReference(other.fReference), fAllocator(other.fAllocator),
      fSeparators(kPathSeparators)
{
    // Both pointers are cleared so that other becomes a null string and its destructor frees
    // nothing.
    other.fBuffer = nullptr;
    other.fReference = nullptr;
}

String& String::operator=(const String& other)
{
    if (this != &other) {
        Set(other.GetString());
    }
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    if (this != &other) {
        std::free(fBuffer);
        fBuffer = other.fBuffer;
        fReference = other.fReference;
        other.fBuffer = nullptr;
        other.fReference = nullptr;
    }
    return *this;
}

String::~String()
{
    std::free(fBuffer);
}

bool String::IsEmpty() const
{
    const char* s = GetString();
    return !s || !s[0];
}

size_t String::GetLength() const
{
    const char* s = GetString();
    return s ? std::strlen(s) : 0;
}

void String::MakeOwned()
{
    if (fReference) {
        // SetReference keeps the buffer when handed that same pointer, so the reference can equal
        // fBuffer. The text is then already owned and only the reference is cleared.
        if (fReference != fBuffer) {
            char* copy = CopyText(fReference);
            std::free(fBuffer);
            fBuffer = copy;
        }
        fReference = nullptr;
    }
}

void String::Set(const char* text)
{
    fReference = nullptr;
    if (text == fBuffer) {
        return;
    }
    // Copy before freeing: text may point into the buffer.
    char* copy = CopyText(text);
    std::free(fBuffer);
    fBuffer = copy;
}

void String::SetReference(const char* text)
{
    // The buffer is kept when text is that buffer, since freeing it would leave the reference
    // dangling.
    if (fBuffer && text != fBuffer) {
        std::free(fBuffer);
        fBuffer = nullptr;
    }
    fReference = text;
}

void String::Append(const char* text)
{
    if (!text) {
        return;
    }
    MakeOwned();
    const size_t oldLength = fBuffer ? std::strlen(fBuffer) : 0;
    const size_t addLength = std::strlen(text);
    // The joined text is built in a new block and the old buffer freed last, so text may point
    // into this string's own buffer. When malloc fails the value stays as it was.
    char* block = static_cast<char*>(std::malloc(oldLength + addLength + 1));
    if (!block) {
        return;
    }
    if (oldLength) {
        std::memcpy(block, fBuffer, oldLength);
    }
    std::memcpy(block + oldLength, text, addLength);
    block[oldLength + addLength] = '\0';
    std::free(fBuffer);
    fBuffer = block;
}

char* String::Reserve(size_t length)
{
    fReference = nullptr;
    std::free(fBuffer);
    fBuffer = static_cast<char*>(std::malloc(length + 1));
    if (fBuffer) {
        // Terminated at both ends so that an unfilled block still reads as text.
        fBuffer[0] = '\0';
        fBuffer[length] = '\0';
    }
    return fBuffer;
}

void String::TrimRight(const char* set)
{
    if (!set || !set[0]) {
        return;
    }
    MakeOwned();
    if (!fBuffer || !fBuffer[0]) {
        return;
    }
    const size_t length = std::strlen(fBuffer);
    size_t end = length;
    while (end > 0 && std::strchr(set, fBuffer[end - 1])) {
        --end;
    }
    if (end == length) {
        return;
    }
    if (end == 0) {
        char* block = EmptyBlock();
        std::free(fBuffer);
        fBuffer = block;
        return;
    }
    fBuffer[end] = '\0';
    // A failed realloc leaves the old block valid, and it is already terminated at the new end.
    if (char* shrunk = static_cast<char*>(std::realloc(fBuffer, end + 1))) {
        fBuffer = shrunk;
    }
}

void String::TrimLeft(const char* set)
{
    if (!set || !set[0]) {
        return;
    }
    MakeOwned();
    if (!fBuffer || !fBuffer[0]) {
        return;
    }
    const size_t length = std::strlen(fBuffer);
    // strspn counts the leading characters found in set: "--ab" with "-" gives n = 2, and the copy
    // starts at "ab".
    const size_t n = std::strspn(fBuffer, set);
    if (n == 0) {
        return;
    }
    char* block = n == length ? EmptyBlock() : CopyText(fBuffer + n);
    std::free(fBuffer);
    fBuffer = block;
}

void String::Trim(const char* set)
{
    TrimLeft(set);
    TrimRight(set);
}

void String::AppendPathComponent(const char* component)
{
    if (!component) {
        return;
    }
    MakeOwned();
    // A component that lies in our own buffer would not survive the changes below.
    char* aliased = nullptr;
    if (fBuffer && component >= fBuffer && component <= fBuffer + std::strlen(fBuffer)) {
        aliased = CopyText(component);
        component = aliased;
        if (!component) {
            return;
        }
    }
    if (!fBuffer || !fBuffer[0]) {
        Set(component);
    } else {
        const char last = fBuffer[std::strlen(fBuffer) - 1];
        const char first = component[0];
        const bool lastIsSeparator = std::strchr(fSeparators, last) != nullptr;
        const bool firstIsSeparator = first != '\0' && std::strchr(fSeparators, first) != nullptr;
        // Joining "a" and "b" adds a separator, giving "a/b". "a/" and "/b" lose the trailing one
        // before the append, and with a separator on just one side nothing is added or removed.
        if (!lastIsSeparator && !firstIsSeparator) {
            const char separator[2] = {fSeparators[0], '\0'};
            Append(separator);
        } else if (lastIsSeparator && firstIsSeparator) {
            TrimRight(fSeparators);
        }
        Append(component);
    }
    std::free(aliased);
}

void String::AppendPathSeparator()
{
    // An empty component has no leading separator, so "a" becomes "a/", while "a/" and an empty
    // string stay as they are.
    AppendPathComponent("");
}

void String::TrimTrailingSeparators()
{
    TrimRight(fSeparators);
}

void String::RemoveLastPathComponent()
{
    TrimRight(fSeparators);
    if (!fBuffer || !fBuffer[0]) {
        return;
    }
    char* cut = nullptr;
    // Finds the rightmost separator of any kind: "a/b/" was trimmed to "a/b" and is cut to "a".
    // Without a separator the text is left whole, so "a" stays "a".
    for (const char* sep = fSeparators; *sep; ++sep) {
        char* found = std::strrchr(fBuffer, *sep);
        if (found && (!cut || found > cut)) {
            cut = found;
        }
    }
    if (!cut) {
        return;
    }
    *cut = '\0';
    const size_t length = size_t(cut - fBuffer);
    if (char* shrunk = static_cast<char*>(std::realloc(fBuffer, length + 1))) {
        fBuffer = shrunk;
    }
}

// The result points into fBuffer, so the next change to the string may invalidate it. "/x/y/"
// gives "y"; a path made only of separators trims to empty and gives null.
const char* String::GetLastPathComponent()
{
    TrimRight(fSeparators);
    if (!fBuffer || !fBuffer[0]) {
        return nullptr;
    }
    const char* result = fBuffer;
    for (const char* p = fBuffer; *p; ++p) {
        if (std::strchr(fSeparators, *p)) {
            result = p + 1;
        }
    }
    return result;
}

// --- StringArray

StringArray::StringArray(Vex_Allocator* allocator, S32 count)
    : fCount(count > 0 ? count : 0), fItems(nullptr), fAllocator(allocator)
{
    if (fCount > 0) {
        // Raw storage and placement new let each element be built with the allocator argument. The
        // destructor must therefore destroy the elements one by one before it frees the storage.
        fItems = static_cast<String*>(::operator new(sizeof(String) * size_t(fCount)));
        for (S32 i = 0; i < fCount; ++i) {
            new (&fItems[i]) String(allocator);
        }
    }
}

StringArray::~StringArray()
{
    for (S32 i = 0; i < fCount; ++i) {
        fItems[i].~String();
    }
    ::operator delete(fItems);
}

const char* StringArray::GetElement(S32 index) const
{
    return (index >= 0 && index < fCount) ? fItems[index].GetString() : nullptr;
}

String* StringArray::GetElementRef(S32 index)
{
    return (index >= 0 && index < fCount) ? &fItems[index] : nullptr;
}

void StringArray::SetElement(S32 index, const char* text)
{
    if (index >= 0 && index < fCount) {
        fItems[index].Set(text);
    }
}

S32 StringArray::IndexOf(const void* base, const void* pointer, S32 count, S32 defaultIndex)
{
    // Addresses are compared as integers because the language does not define an order for
    // pointers into unrelated objects. With base 1000 and count 8, 1003 gives 3 and 1008 gives
    // defaultIndex.
    const uintptr_t b = reinterpret_cast<uintptr_t>(base);
    const uintptr_t p = reinterpret_cast<uintptr_t>(pointer);
    if (!base || !pointer || p < b || count <= 0) {
        return defaultIndex;
    }
    const uintptr_t k = p - b;
    return k < uintptr_t(count) ? S32(k) : defaultIndex;
}

} // namespace Vex

// --- Comparisons

int Vex_StringCompare(const char* a, const char* b)
{
    if (a && b) {
        return std::strcmp(a, b);
    }
    if (!a && !b) {
        return 0;
    }
    return a ? 1 : -1;
}

int Vex_StringCompareNoCase(const char* a, const char* b)
{
    if (a && b) {
        return strcasecmp(a, b);
    }
    if (!a && !b) {
        return 0;
    }
    return a ? 1 : -1;
}

bool Vex_StringStartsWith(const char* s, const char* prefix)
{
    // Only the length of prefix is compared, so an empty prefix matches any non-null s.
    return s && prefix && std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

bool Vex_StringEndsWith(const char* s, const char* suffix)
{
    if (!s || !suffix) {
        return false;
    }
    const size_t ls = std::strlen(s);
    const size_t lx = std::strlen(suffix);
    // The length test comes first so that s + (ls - lx) cannot start before s. For "lib.so" and
    // ".so" the comparison starts at offset 3.
    return ls >= lx && std::strcmp(s + (ls - lx), suffix) == 0;
}

bool Vex_StringEndsWithNoCase(const char* s, const char* suffix)
{
    if (!s || !suffix) {
        return false;
    }
    const size_t ls = std::strlen(s);
    const size_t lx = std::strlen(suffix);
    return ls >= lx && strcasecmp(s + (ls - lx), suffix) == 0;
}

bool Vex_StringIsEmpty(const char* s)
{
    return !s || !s[0];
}
