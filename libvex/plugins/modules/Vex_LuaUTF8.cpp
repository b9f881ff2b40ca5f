// "plugin.utf8": luautf8's character functions over UTF-8 strings; case
// mapping and display width from glibc's C.UTF-8 locale. Character positions
// count characters (negative ones from the end); invalid bytes count as one
// character each.
#include "lauxlib.h"
#include "lua.h"

#include <unicode/uchar.h>

#include <dlfcn.h>
#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace {

// The highest code point: Decode turns down sequences above it and Char refuses larger arguments,
// so the four-byte branch of Encode gets a code that fits its lead byte.
const unsigned kMaxCode = 0x10FFFF;

// The locale object is created on the first call and kept for the life of the process. newlocale
// gives a null locale when C.UTF-8 is not installed, and that result is kept too, which is why
// MapCase and CodeWidth test for it.
locale_t UTF8Locale()
{
    static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
    return locale;
}

// Decodes the character at s[i] (i < n): its code and byte length; an invalid
// sequence is one byte whose code is the byte itself, with valid false.
size_t Decode(const unsigned char* s, size_t n, size_t i, unsigned* code, bool* valid = nullptr)
{
    // The result is at least 1, so loops that add it to their offset make progress even over
    // broken input. For the bytes E2 82 AC the value goes 2, then 130, then 8364 (U+20AC), and the
    // length is 3.
    const unsigned c = s[i];
    size_t length = 1;
    unsigned value = c;
    unsigned minimum = 0;
    // The lead byte gives the length and the smallest value that needs it. Lead bytes that can't
    // start a character, 80 to C1 and F5 to FF, end up with length 0, which marks the sequence
    // invalid from here on.
    if (c >= 0xF0 && c <= 0xF4) {
        length = 4, value = c & 0x07, minimum = 0x10000;
    } else if (c >= 0xE0) {
        length = c <= 0xEF ? 3 : 0, value = c & 0x0F, minimum = 0x800;
    } else if (c >= 0xC2) {
        length = 2, value = c & 0x1F, minimum = 0x80;
    } else if (c >= 0x80) {
        length = 0;
    }
    // The length test comes before the loop so that a sequence cut off by the end of the string is
    // invalid rather than read past n.
    if (length > 1 && i + length <= n) {
        for (size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                length = 0;
                break;
            }
            value = (value << 6) | (s[i + k] & 0x3F);
        }
        // Rejects overlong forms, values above kMaxCode and surrogates. E0 80 80, for example,
        // decodes to 0, which is below the 0x800 minimum of a three-byte form.
        if (length && (value < minimum || value > kMaxCode || (value >= 0xD800 && value <= 0xDFFF))) {
            length = 0;
        }
    } else if (length > 1) {
        length = 0;
    }
    // Just the lead byte is consumed on failure, so decoding resumes at the very next byte. In E2
    // 82 41 the first two bytes become two invalid characters and the 41 is still read as "A".
    if (length == 0) {
        *code = c;
        if (valid) *valid = false;
        return 1;
    }
    *code = length == 1 ? c : value;
    if (valid) *valid = true;
    return length;
}

// Appends the shortest UTF-8 form of code and does no range check of its own, so callers must keep
// code within kMaxCode. U+00E9 gives C3 A9: 0xC0 | 3, then 0x80 | 0x29.
void Encode(std::string& out, unsigned code)
{
    if (code < 0x80) {
        out += (char)code;
    } else if (code < 0x800) {
        out += (char)(0xC0 | (code >> 6));
        out += (char)(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += (char)(0xE0 | (code >> 12));
        out += (char)(0x80 | ((code >> 6) & 0x3F));
        out += (char)(0x80 | (code & 0x3F));
    } else {
        out += (char)(0xF0 | (code >> 18));
        out += (char)(0x80 | ((code >> 12) & 0x3F));
        out += (char)(0x80 | ((code >> 6) & 0x3F));
        out += (char)(0x80 | (code & 0x3F));
    }
}

// Byte offsets of every character start, plus the end.
std::vector<size_t> Starts(const unsigned char* s, size_t n)
{
    // The extra end entry lets callers take character k (1-based) as the bytes from starts[k - 1]
    // up to starts[k], the last one included. "aéb" gives 0, 1, 3, 4 and the empty string gives
    // just 0, so the character count is the size minus one.
    std::vector<size_t> starts;
    unsigned code;
    for (size_t i = 0; i < n; i += Decode(s, n, i, &code)) {
        starts.push_back(i);
    }
    starts.push_back(n);
    return starts;
}

// The pointer belongs to the Lua string at index and stays valid while that string is on the
// stack. A number argument is converted to a string in place, and other types raise a Lua error.
const unsigned char* CheckString(lua_State* L, int index, size_t* n)
{
    return reinterpret_cast<const unsigned char*>(luaL_checklstring(L, index, n));
}

// A Lua-style position (1-based, negative from the end) clamped to 0..count+1.
long Position(long pos, size_t count)
{
    // A position that is not negative comes back unchanged, even beyond count, so callers do their
    // own upper clamp or check.
    if (pos >= 0) {
        return pos;
    }
    // With count 5, -1 gives 5, -5 gives 1 and -6 gives 0, the value that stands for "before the
    // start".
    if ((size_t)-pos > count) {
        return 0;
    }
    return (long)count + pos + 1;
}

// Counts the characters that start within bytes i..j. Positions here are byte positions, so
// Position is given n, not a character count. Without lax, the first invalid byte ends the count
// and the result is nil plus its 1-based byte position.
int Len(lua_State* L)
{
    size_t n;
    const unsigned char* s = CheckString(L, 1, &n);
    long i = Position(luaL_optlong(L, 2, 1), n);
    long j = Position(luaL_optlong(L, 3, -1), n);
    const bool lax = lua_toboolean(L, 4);
    luaL_argcheck(L, i >= 1 && i <= (long)n + 1, 2, "initial position out of string");
    luaL_argcheck(L, j <= (long)n, 3, "final position out of string");
    lua_Integer count = 0;
    size_t p = (size_t)(i - 1);
    // A character that starts at or before j is counted whole, even when its last bytes lie beyond
    // j. For "aéb" with j = 2 the loop decodes at offsets 0 and 1, moves to 3 and stops with a
    // count of 2.
    while ((long)p < j) {
        unsigned code;
        bool valid;
        const size_t length = Decode(s, n, p, &code, &valid);
        if (!valid && !lax) {
            lua_pushnil(L);
            lua_pushinteger(L, (lua_Integer)p + 1);
            return 2;
        }
        p += length;
        ++count;
    }
    lua_pushinteger(L, count);
    return 1;
}

// Cuts by character positions but copies the original bytes, so invalid bytes inside the range
// survive unchanged. Out-of-range positions are clamped instead of raising an error.
int Sub(lua_State* L)
{
    size_t n;
    const unsigned char* s = CheckString(L, 1, &n);
    const std::vector<size_t> starts = Starts(s, n);
    const size_t count = starts.size() - 1;
    long i = Position(luaL_checklong(L, 2), count);
    long j = Position(luaL_optlong(L, 3, -1), count);
    if (i < 1) i = 1;
    if (j > (long)count) j = (long)count;
    // This also covers the empty string, where j is clamped to 0 while i is at least 1. Past this
    // point 1 <= i <= j <= count holds, so both lookups in starts are in range.
    if (i > j) {
        lua_pushliteral(L, "");
        return 1;
    }
    lua_pushlstring(L, reinterpret_cast<const char*>(s) + starts[i - 1], starts[j] - starts[i - 1]);
    return 1;
}

int Char(lua_State* L)
{
    std::string out;
    const int top = lua_gettop(L);
    for (int k = 1; k <= top; ++k) {
        // The number is checked as a lua_Number before the cast, since converting a negative or
        // huge value to unsigned would lose the error. A fraction is cut off by the cast.
        const lua_Number code = luaL_checknumber(L, k);
        luaL_argcheck(L, code >= 0 && code <= kMaxCode, k, "value out of range");
        Encode(out, (unsigned)code);
    }
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

// Codes of the characters i..j; byFirstByte: i and j are byte positions
// (codepoint), else character positions (byte).
int Codes(lua_State* L, bool byBytePosition)
{
    size_t n;
    const unsigned char* s = CheckString(L, 1, &n);
    const std::vector<size_t> starts = Starts(s, n);
    const size_t count = starts.size() - 1;
    // The unit of i and j follows the mode, so negative positions count back from the last byte
    // for codepoint and from the last character for byte.
    const size_t limit = byBytePosition ? n : count;
    long i = Position(luaL_optlong(L, 2, 1), limit);
    // The end defaults to the start after its conversion, so a call with one position gives the
    // character at that position.
    long j = Position(luaL_optlong(L, 3, i), limit);
    if (byBytePosition) {
        luaL_argcheck(L, i >= 1, 2, "out of range");
        luaL_argcheck(L, j <= (long)n, 3, "out of range");
    }
    if (i < 1) i = 1;
    if (j > (long)limit) j = (long)limit;
    int pushed = 0;
    if (byBytePosition) {
        for (size_t p = (size_t)(i - 1); (long)p < j;) {
            unsigned code;
            bool valid;
            p += Decode(s, n, p, &code, &valid);
            // In byte-position mode a start in the middle of a character also ends here, because a
            // continuation byte doesn't decode as a lead byte. The character mode below returns
            // the byte's own value for invalid input instead.
            if (!valid) {
                return luaL_error(L, "invalid UTF-8 code");
            }
            // Lua guarantees a C function a small number of free stack slots, so the stack is
            // grown before each result; a long range would otherwise overrun it.
            luaL_checkstack(L, 1, "string slice too long");
            lua_pushinteger(L, code);
            ++pushed;
        }
        return pushed;
    }
    // For byte("aéb", 2, 3) the loop decodes at starts[1] = 1 and starts[2] = 3 and pushes 233 and
    // 98. With j below i, as for an empty string, it pushes nothing.
    for (long k = i; k <= j; ++k) {
        unsigned code;
        Decode(s, n, starts[k - 1], &code);
        luaL_checkstack(L, 1, "string slice too long");
        lua_pushinteger(L, code);
        ++pushed;
    }
    return pushed;
}

int Byte(lua_State* L) { return Codes(L, false); }
int CodePoint(lua_State* L) { return Codes(L, true); }

// offset(s, n[, i]): the byte position where the n-th character counted from
// byte position i starts.
int Offset(lua_State* L)
{
    size_t len;
    const unsigned char* s = CheckString(L, 1, &len);
    lua_Integer n = luaL_checkinteger(L, 2);
    // Counting backwards starts one past the last byte by default, so n = -1 gives the last
    // character. For "aé" the scan goes from offset 3 over the continuation byte at 2 to the lead
    // byte at 1, and the result is 2.
    long i = Position(luaL_optlong(L, 3, n >= 0 ? 1 : (long)len + 1), len);
    luaL_argcheck(L, i >= 1 && i <= (long)len + 1, 3, "position out of range");
    long p = i - 1;
    // Boundaries are found by looking for bytes that aren't continuation bytes, not by Decode, so
    // sequences aren't validated here. The length test lets p equal len without counting as a
    // continuation.
    auto isCont = [&](long q) { return q < (long)len && (s[q] & 0xC0) == 0x80; };
    // n = 0 asks for the start of the character that contains byte i, so this is the one mode in
    // which i may point into the middle of a character.
    if (n == 0) {
        while (p > 0 && isCont(p)) --p;
        lua_pushinteger(L, p + 1);
        return 1;
    }
    if (isCont(p)) {
        return luaL_error(L, "initial position is a continuation byte");
    }
    if (n < 0) {
        while (n < 0 && p > 0) {
            do { --p; } while (p > 0 && isCont(p));
            ++n;
        }
    } else {
        // The character at i is itself number 1, hence one step fewer than n. offset("éa", 2)
        // makes one step, from offset 0 over the continuation byte to 2, and returns 3.
        --n;
        while (n > 0 && p < (long)len) {
            do { ++p; } while (isCont(p));
            --n;
        }
    }
    // n reaches 0 when enough characters were there. The end counts as a position, so asking for
    // one character more than the string has gives len + 1, and anything beyond that gives nil.
    if (n == 0) {
        lua_pushinteger(L, p + 1);
    } else {
        lua_pushnil(L);
    }
    return 1;
}

// Keeps no state between calls: the control value is the previous character's byte position, and
// decoding that character again tells where the next one starts. The initial 0 means there is no
// previous character.
int CodesIterator(lua_State* L)
{
    size_t n;
    const unsigned char* s = CheckString(L, 1, &n);
    lua_Integer p = lua_tointeger(L, 2);  // byte position of the previous character
    size_t next = 0;
    if (p > 0) {
        unsigned code;
        next = (size_t)(p - 1) + Decode(s, n, (size_t)(p - 1), &code);
    }
    // Returning no values gives the generic for loop a nil control value, which ends it.
    if (next >= n) {
        return 0;
    }
    unsigned code;
    bool valid;
    Decode(s, n, next, &code, &valid);
    if (!valid) {
        return luaL_error(L, "invalid UTF-8 code");
    }
    lua_pushinteger(L, (lua_Integer)next + 1);
    lua_pushinteger(L, code);
    return 2;
}

// Returns the three values a generic for loop expects: the iterator, the string as its fixed state
// and 0 as the first control value. The string is checked here so that a bad argument fails at the
// call to codes.
int CodesOf(lua_State* L)
{
    luaL_checkstring(L, 1);
    lua_pushcfunction(L, CodesIterator);
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 0);
    return 3;
}

// Walks the character starts from the end and copies each character's bytes in their own order, so
// multi-byte characters stay intact: "aé" becomes "éa", not a string with swapped bytes.
int Reverse(lua_State* L)
{
    size_t n;
    const unsigned char* s = CheckString(L, 1, &n);
    const std::vector<size_t> starts = Starts(s, n);
    std::string out;
    out.reserve(n);
    for (size_t k = starts.size() - 1; k > 0; --k) {
        out.append(reinterpret_cast<const char*>(s) + starts[k - 1], starts[k] - starts[k - 1]);
    }
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

// Maps one code to one code, so mappings that need several characters are not made: "ß" can't
// become "SS". Without the C.UTF-8 locale just the ASCII letters change, by the fixed distance of
// 32 between the two cases.
unsigned MapCase(unsigned code, bool upper)
{
    locale_t locale = UTF8Locale();
    if (!locale) {
        if (upper && code >= 'a' && code <= 'z') return code - 32;
        if (!upper && code >= 'A' && code <= 'Z') return code + 32;
        return code;
    }
    return (unsigned)(upper ? towupper_l((wint_t)code, locale) : towlower_l((wint_t)code, locale));
}

// ICU's exported names carry its major version (u_totitle_72): the name is
// the macro's expansion.
#define VEX_UTF8_ICU_NAME(name) VEX_UTF8_ICU_STRING(name)
// The two-step definition is needed because # doesn't expand its argument. VEX_UTF8_ICU_NAME
// expands the name first, and this macro then turns the result into a string.
#define VEX_UTF8_ICU_STRING(name) #name

// The titlecase of a code point (U+01C6 "dz" with caron gives U+01C5, not
// the uppercase U+01C4): ICU's common library, opened on first use;
// uppercase when it cannot be opened.
unsigned TitleCase(unsigned code)
{
    using ToTitle = UChar32 (*)(UChar32);
    // The lookup runs once and its result, null included, is kept for later calls. The library is
    // never closed, since the function pointer points into it.
    static const ToTitle toTitle = []() -> ToTitle {
        void* handle = dlopen("libicuuc.so." VEX_UTF8_ICU_NAME(U_ICU_VERSION_MAJOR_NUM), RTLD_NOW | RTLD_LOCAL);
        return handle ? reinterpret_cast<ToTitle>(dlsym(handle, VEX_UTF8_ICU_NAME(u_totitle))) : nullptr;
    }();
    if (!toTitle || code > 0x10FFFF) {
        return MapCase(code, true);
    }
    return (unsigned)toTitle((UChar32)code);
}

enum CaseMapping { kLower, kUpper, kTitle };

// The one place where a mapping is chosen, so numbers and strings given to upper, lower and title
// are mapped alike.
unsigned MapCaseTo(unsigned code, CaseMapping mapping)
{
    return mapping == kTitle ? TitleCase(code) : MapCase(code, mapping == kUpper);
}

// Builds a new string instead of changing bytes in place, because a mapped character can need a
// different number of bytes: "ı" (U+0131) takes two and its uppercase "I" takes one.
int MapString(lua_State* L, CaseMapping mapping)
{
    size_t n;
    const unsigned char* s = CheckString(L, 1, &n);
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n;) {
        unsigned code;
        bool valid;
        const size_t length = Decode(s, n, i, &code, &valid);
        if (valid) {
            Encode(out, MapCaseTo(code, mapping));
        } else {
            // An invalid byte is copied as it is. Passing its value to Encode would turn the
            // single byte FF into the two bytes of U+00FF.
            out += (char)s[i];
        }
        i += length;
    }
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

// A number is taken as a code point and gives a number; anything else goes on as a string. The
// test is on the actual type, so the string "65" is mapped as text and not read as a code.
int MapCaseOf(lua_State* L, CaseMapping mapping)
{
    if (lua_type(L, 1) == LUA_TNUMBER) {
        lua_pushinteger(L, MapCaseTo((unsigned)lua_tointeger(L, 1), mapping));
        return 1;
    }
    return MapString(L, mapping);
}

int Upper(lua_State* L) { return MapCaseOf(L, kUpper); }
int Lower(lua_State* L) { return MapCaseOf(L, kLower); }
int Title(lua_State* L) { return MapCaseOf(L, kTitle); }

int CodeWidth(unsigned code, bool ambiguousIsDouble, int defaultWidth)
{
    locale_t locale = UTF8Locale();
    int width = -1;
    if (locale) {
        // wcwidth takes no locale argument, so the locale is switched around the call. uselocale
        // affects the calling thread alone, and the previous locale is put back at once so that
        // other code on the thread keeps its own.
        locale_t previous = uselocale(locale);
        width = wcwidth((wchar_t)code);
        uselocale(previous);
    }
    // wcwidth gives -1 for characters that can't be printed, such as control characters; the same
    // path is taken when the locale is missing, since width then keeps its starting value.
    if (width < 0) {
        return defaultWidth;
    }
    // C.UTF-8 gives East Asian ambiguous characters width 1; with
    // ambiguousIsDouble those outside ASCII and Latin-1 count 2.
    if (ambiguousIsDouble && width == 1 && code >= 0x2000) {
        return 2;
    }
    return width;
}

// Takes a code point or a string, and a string's width is the sum over its characters. The third
// argument is the width for characters without one and is 0 by default, so control characters then
// add nothing.
int Width(lua_State* L)
{
    const bool ambiguous = lua_toboolean(L, 2);
    const int defaultWidth = (int)luaL_optinteger(L, 3, 0);
    if (lua_type(L, 1) == LUA_TNUMBER) {
        lua_pushinteger(L, CodeWidth((unsigned)lua_tointeger(L, 1), ambiguous, defaultWidth));
        return 1;
    }
    size_t n;
    const unsigned char* s = CheckString(L, 1, &n);
    lua_Integer total = 0;
    for (size_t i = 0; i < n;) {
        unsigned code;
        i += Decode(s, n, i, &code);
        total += CodeWidth(code, ambiguous, defaultWidth);
    }
    lua_pushinteger(L, total);
    return 1;
}

// Compares the lowercase codes character by character and returns -1, 0 or 1. The order is by code
// point, not by a language's sorting rules.
int NCaseCmp(lua_State* L)
{
    size_t na, nb;
    const unsigned char* a = CheckString(L, 1, &na);
    const unsigned char* b = CheckString(L, 2, &nb);
    size_t i = 0, j = 0;
    while (i < na && j < nb) {
        unsigned ca, cb;
        i += Decode(a, na, i, &ca);
        j += Decode(b, nb, j, &cb);
        ca = MapCase(ca, false);
        cb = MapCase(cb, false);
        if (ca != cb) {
            lua_pushinteger(L, ca < cb ? -1 : 1);
            return 1;
        }
    }
    // One string has run out with no difference found, so the longer one is greater: "ab" against
    // "ABC" gives -1, and two strings that end together give 0.
    lua_pushinteger(L, i < na ? 1 : (j < nb ? -1 : 0));
    return 1;
}

// charpos(s[, charpos[, offset]]): the byte position and code of the character
// offset characters after the one starting at or before byte charpos.
int CharPos(lua_State* L)
{
    size_t n;
    const unsigned char* s = CheckString(L, 1, &n);
    const std::vector<size_t> starts = Starts(s, n);
    const size_t count = starts.size() - 1;
    long index;
    if (lua_isnoneornil(L, 3)) {
        // One argument: the character position itself.
        long k = Position(luaL_optlong(L, 2, 1), count);
        index = k - 1;
    } else {
        // With an offset given, the second argument is a byte position. The scan stops at the last
        // start at or before it: in "aéb" (starts 0, 1, 3, 4) byte 3 stops at k = 1, the "é" it
        // belongs to. The end entry can be reached as well, so a byte past the end with offset -1
        // gives the last character.
        long byte = Position(luaL_optlong(L, 2, 1), n);
        long k = 0;
        while (k + 1 < (long)starts.size() && (long)starts[k + 1] < byte) ++k;
        index = k + luaL_checklong(L, 3);
    }
    // The end entry of starts isn't a character, so an index equal to count gives no results, as
    // does one outside the string.
    if (index < 0 || index >= (long)count) {
        return 0;
    }
    unsigned code;
    Decode(s, n, starts[index], &code);
    lua_pushinteger(L, (lua_Integer)starts[index] + 1);
    lua_pushinteger(L, code);
    return 2;
}

// next(s[, charpos[, offset]]): the character after byte charpos (the first
// without one), offset - 1 characters further.
int Next(lua_State* L)
{
    size_t n;
    const unsigned char* s = CheckString(L, 1, &n);
    const std::vector<size_t> starts = Starts(s, n);
    const size_t count = starts.size() - 1;
    long index = 0;
    if (!lua_isnoneornil(L, 2)) {
        // starts holds 0-based offsets and byte is 1-based, so the scan below stops at the first
        // character that starts after byte. In "aéb" byte 1 leads to "é" at position 2, and byte 0
        // leads to the first character.
        const long byte = Position(luaL_checklong(L, 2), n);
        long k = 0;
        while (k < (long)count && (long)starts[k] < byte) ++k;
        index = k + (long)luaL_optlong(L, 3, 1) - 1;
    }
    if (index < 0 || index >= (long)count) {
        return 0;
    }
    unsigned code;
    Decode(s, n, starts[index], &code);
    lua_pushinteger(L, (lua_Integer)starts[index] + 1);
    lua_pushinteger(L, code);
    return 2;
}

// insert(s[, idx], sub): sub inserted before character idx (at the end without idx).
int Insert(lua_State* L)
{
    size_t n;
    const unsigned char* s = CheckString(L, 1, &n);
    const std::vector<size_t> starts = Starts(s, n);
    const size_t count = starts.size() - 1;
    // count + 1 is a valid place to insert: starts[count] is the byte length, so the first part
    // below is the whole string and the last part is empty.
    long at = (long)count + 1;
    int subIndex = 2;
    // The argument count decides which argument is the text to insert, since the position in the
    // middle may be left out.
    if (lua_gettop(L) >= 3) {
        at = Position(luaL_checklong(L, 2), count);
        subIndex = 3;
    }
    size_t subLength;
    const char* sub = luaL_checklstring(L, subIndex, &subLength);
    // Position 0, or a negative one before the first character, is an error here, unlike in Sub
    // and Remove, which clamp. insert("ac", 2, "b") gives "abc", and position -1 inserts before
    // the last character.
    luaL_argcheck(L, at >= 1 && at <= (long)count + 1, 2, "index out of range");
    std::string out(reinterpret_cast<const char*>(s), starts[at - 1]);
    out.append(sub, subLength);
    out.append(reinterpret_cast<const char*>(s) + starts[at - 1], n - starts[at - 1]);
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

// remove(s[, start[, stop]]): s without characters start..stop (the last one by default).
int Remove(lua_State* L)
{
    size_t n;
    const unsigned char* s = CheckString(L, 1, &n);
    const std::vector<size_t> starts = Starts(s, n);
    const size_t count = starts.size() - 1;
    long i = Position(luaL_optlong(L, 2, -1), count);
    // The end has its own default of -1, independent of the start, so remove("abc", 2) removes
    // everything from the second character on and gives "a".
    long j = Position(luaL_optlong(L, 3, -1), count);
    if (i < 1) i = 1;
    if (j > (long)count) j = (long)count;
    // Nothing to remove, which includes the empty string, where i is 1 and j is 0. The original
    // string is returned.
    if (i > j) {
        lua_pushvalue(L, 1);
        return 1;
    }
    std::string out(reinterpret_cast<const char*>(s), starts[i - 1]);
    out.append(reinterpret_cast<const char*>(s) + starts[j], n - starts[j]);
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}


// --- Patterns: Lua 5.1's pattern language over characters -------------------
// find, match, gmatch and gsub work on the decoded characters: "." and the
// classes match one character, "[...]" ranges compare code points, positions
// (find's results, position captures, init) count characters. A byte that is
// not part of valid UTF-8 is a character of its own that only "." and the same
// byte in the pattern match.

const unsigned kInvalidByte = 0x80000000u;
const int kMaxCaptures = 32;
// These two are negative so that they can share the len field of a capture with real lengths,
// which are 0 or more.
const int kCaptureUnfinished = -1;
const int kCapturePosition = -2;
// Limits how deeply Match may call itself, so that a complex pattern ends in a Lua error and not
// in an overflow of the C stack.
const int kMaxMatchDepth = 200;

// A string as characters, with the byte offset of each (and of the end).
struct Decoded {
    std::vector<unsigned> codes;
    std::vector<size_t> starts;
};

void DecodeAll(const unsigned char* s, size_t n, Decoded& out)
{
    out.codes.clear();
    out.starts.clear();
    out.codes.reserve(n + 1); // never a null pointer, which would read as "no match"
    // Adds one code and one start per character, so codes[k] and starts[k] belong together and
    // starts has one entry more than codes. PushRange needs that last entry for matches that end
    // at the end of the subject.
    for (size_t i = 0; i < n;) {
        unsigned code;
        bool valid;
        const size_t length = Decode(s, n, i, &code, &valid);
        out.codes.push_back(valid ? code : (kInvalidByte | code));
        out.starts.push_back(i);
        i += length;
    }
    out.starts.push_back(n);
}

// The state of one match attempt, shared by the functions below. The pointers refer to vectors and
// bytes owned by the caller, which must outlive the match. The first level captures are in use;
// before each new start position the callers set level and depth back to 0.
struct MatchState {
    const unsigned* srcInit;
    const unsigned* srcEnd;
    const unsigned* patternEnd;
    const char* bytes; // the subject's bytes
    const size_t* starts;
    lua_State* L;
    int level;
    int depth;
    struct {
        const unsigned* init;
        ptrdiff_t len;
    } capture[kMaxCaptures];
};

// Tests c against the class letter after "%". A character that names no class stands for itself,
// so "%." matches a dot. An uppercase letter gives the complement, so an invalid byte, which is in
// no letter class, does match "%A".
bool MatchClass(unsigned c, unsigned cl)
{
    bool res;
    locale_t locale = UTF8Locale();
    const bool valid = (c & kInvalidByte) == 0;
    // tolower is called for ASCII codes alone, since a larger code is outside the range it
    // accepts. The 0 leads to the default case, a plain comparison.
    switch (cl < 0x80 ? tolower((int)cl) : 0) {
    case 'a': res = valid && iswalpha_l((wint_t)c, locale); break;
    case 'c': res = valid && iswcntrl_l((wint_t)c, locale); break;
    case 'd': res = c >= '0' && c <= '9'; break;
    case 'l': res = valid && iswlower_l((wint_t)c, locale); break;
    case 'p': res = valid && iswpunct_l((wint_t)c, locale); break;
    case 's': res = valid && iswspace_l((wint_t)c, locale); break;
    case 'u': res = valid && iswupper_l((wint_t)c, locale); break;
    case 'w': res = valid && iswalnum_l((wint_t)c, locale); break;
    case 'x': res = c < 0x80 && isxdigit((int)c); break;
    case 'z': res = c == 0; break;
    default: return cl == c;
    }
    return (cl >= 'A' && cl <= 'Z') ? !res : res;
}

// Returns the position just after the single-character item at p, which is where a repetition sign
// would stand. It also raises the errors for unfinished items, so the functions that read an item
// afterwards can rely on its closing bracket or escaped character being there.
const unsigned* ClassEnd(MatchState* ms, const unsigned* p)
{
    const unsigned c = *p++;
    if (c == '%') {
        if (p >= ms->patternEnd) luaL_error(ms->L, "malformed pattern (ends with '%%')");
        return p + 1;
    }
    if (c == '[') {
        if (p < ms->patternEnd && *p == '^') p++;
        // The first character is consumed before the test for "]", so in "[]]" the first "]" is a
        // member of the set and the second one closes it.
        do { // look for the closing ']'
            if (p >= ms->patternEnd) luaL_error(ms->L, "malformed pattern (missing ']')");
            if (*(p++) == '%' && p < ms->patternEnd) p++;
        } while (p >= ms->patternEnd || *p != ']');
        return p + 1;
    }
    return p;
}

// ec points at the class's closing ']'.
bool MatchBracketClass(unsigned c, const unsigned* p, const unsigned* ec)
{
    bool sig = true;
    if (*(p + 1) == '^') {
        sig = false;
        p++;
    }
    while (++p < ec) {
        if (*p == '%') {
            p++;
            if (MatchClass(c, *p)) return sig;
        } else if (*(p + 1) == '-' && p + 2 < ec) {
            p += 2;
            if (*(p - 2) <= c && c <= *p) return sig;
        } else if (*p == c) {
            return sig;
        }
    }
    return !sig;
}

// Tests one subject character against one pattern item, where ep is the item's end from ClassEnd.
// At the end of the subject nothing matches, not even ".", and this check is what stops MaxExpand
// and MinExpand there.
bool SingleMatch(MatchState* ms, const unsigned* s, const unsigned* p, const unsigned* ep)
{
    if (s >= ms->srcEnd) return false;
    const unsigned c = *s;
    switch (*p) {
    case '.': return true;
    case '%': return MatchClass(c, *(p + 1));
    case '[': return MatchBracketClass(c, p, ep - 1);
    default: return *p == c;
    }
}

const unsigned* Match(MatchState* ms, const unsigned* s, const unsigned* p);

// Implements "%b": p points at the opening and closing characters, and the result is the position
// after the closing one that balances the first. For "%b()" on "(a(b)c)" the counter goes 1, 2, 1,
// 0 and the whole text matches.
const unsigned* MatchBalance(MatchState* ms, const unsigned* s, const unsigned* p)
{
    if (p + 1 >= ms->patternEnd) luaL_error(ms->L, "unbalanced pattern");
    if (s >= ms->srcEnd || *s != *p) return nullptr;
    const unsigned b = *p, e = *(p + 1);
    int cont = 1;
    while (++s < ms->srcEnd) {
        // The closing character is tested first, so that when both are the same, as in "%b''", the
        // next one found closes the pair instead of opening another level.
        if (*s == e) {
            if (--cont == 0) return s + 1;
        } else if (*s == b) {
            cont++;
        }
    }
    return nullptr;
}

// Counts how many characters in a row fit the item, then tries the rest of the pattern, which
// starts after the repetition sign at ep, with ever fewer of them. For "a*ab" on "aaab" the count
// is 3; the rest "ab" fails there and matches after giving one "a" back.
const unsigned* MaxExpand(MatchState* ms, const unsigned* s, const unsigned* p, const unsigned* ep)
{
    ptrdiff_t i = 0;
    while (SingleMatch(ms, s + i, p, ep)) i++;
    while (i >= 0) { // try with the longest repetition first
        const unsigned* res = Match(ms, s + i, ep + 1);
        if (res) return res;
        i--;
    }
    return nullptr;
}

// The reverse of MaxExpand: the rest of the pattern is tried first, and one more character is
// taken only when that fails. It gives up when the next character doesn't fit the item.
const unsigned* MinExpand(MatchState* ms, const unsigned* s, const unsigned* p, const unsigned* ep)
{
    for (;;) {
        const unsigned* res = Match(ms, s, ep + 1);
        if (res) return res;
        if (SingleMatch(ms, s, p, ep)) {
            s++;
        } else {
            return nullptr;
        }
    }
}

// Opens a capture and matches the rest of the pattern within this call, so that a failure can take
// the capture back before another alternative is tried. For a position capture, what is already
// its final len and no ")" closes it.
const unsigned* StartCapture(MatchState* ms, const unsigned* s, const unsigned* p, int what)
{
    if (ms->level >= kMaxCaptures) luaL_error(ms->L, "too many captures");
    ms->capture[ms->level].init = s;
    ms->capture[ms->level].len = what;
    ms->level++;
    const unsigned* res = Match(ms, s, p);
    if (!res) ms->level--; // undo the capture
    return res;
}

// Finds the innermost capture still open, which is the one a ")" belongs to. In "(a(b)c)" the
// first ")" closes index 1 and the second index 0.
int CaptureToClose(MatchState* ms)
{
    int level = ms->level;
    for (level--; level >= 0; level--) {
        if (ms->capture[level].len == kCaptureUnfinished) return level;
    }
    return luaL_error(ms->L, "invalid pattern capture");
}

const unsigned* EndCapture(MatchState* ms, const unsigned* s, const unsigned* p)
{
    const int l = CaptureToClose(ms);
    ms->capture[l].len = s - ms->capture[l].init;
    const unsigned* res = Match(ms, s, p);
    // The capture is opened again on failure, because the caller may go back and reach this ")"
    // with a different end.
    if (!res) ms->capture[l].len = kCaptureUnfinished;
    return res;
}

// Turns the digit of a back reference into an index: "%1" is capture 0. "%0" becomes -1 and is an
// error, as is a capture that isn't closed yet.
int CheckCapture(MatchState* ms, unsigned l)
{
    const int index = (int)l - '1';
    if (index < 0 || index >= ms->level || ms->capture[index].len == kCaptureUnfinished) {
        return luaL_error(ms->L, "invalid capture index");
    }
    return index;
}

const unsigned* MatchCapture(MatchState* ms, const unsigned* s, unsigned l)
{
    const int index = CheckCapture(ms, l);
    const size_t len = (size_t)ms->capture[index].len;
    // The length test comes first, so the comparison never reads past the subject. A position
    // capture's len of -2 becomes a huge size_t here, so a back reference to one doesn't match.
    if ((size_t)(ms->srcEnd - s) >= len &&
        std::equal(ms->capture[index].init, ms->capture[index].init + len, s)) {
        return s + len;
    }
    return nullptr;
}

// Counts the nesting of Match and undoes the count on each return path of that function, of which
// there are many.
struct DepthGuard {
    explicit DepthGuard(MatchState* ms) : fMatch(ms)
    {
        if (++ms->depth > kMaxMatchDepth) luaL_error(ms->L, "pattern too complex");
    }
    ~DepthGuard() { fMatch->depth--; }
    MatchState* fMatch;
};

// Matches the pattern from p at s and returns the end of the match, or null. Plain items are
// handled in the loop; captures and repetitions call Match again for the rest of the pattern, so
// that they can try another choice if it fails. Long literal text therefore adds nothing to the
// depth.
const unsigned* Match(MatchState* ms, const unsigned* s, const unsigned* p)
{
    DepthGuard guard(ms);
    for (;;) {
        if (p == ms->patternEnd) return s;
        switch (*p) {
        case '(':
            if (p + 1 < ms->patternEnd && *(p + 1) == ')') return StartCapture(ms, s, p + 2, kCapturePosition);
            return StartCapture(ms, s, p + 1, kCaptureUnfinished);
        case ')':
            return EndCapture(ms, s, p + 1);
        case '%':
            if (p + 1 < ms->patternEnd) {
                const unsigned next = *(p + 1);
                if (next == 'b') {
                    s = MatchBalance(ms, s, p + 2);
                    if (!s) return nullptr;
                    // Skips "%b" and its two delimiters.
                    p += 4;
                    continue;
                }
                if (next == 'f') {
                    p += 2;
                    if (p >= ms->patternEnd || *p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
                    const unsigned* ep = ClassEnd(ms, p);
                    // "%f" matches between two characters, where the previous one is outside the
                    // set and the current one inside, and consumes nothing. Both ends of the
                    // subject count as code 0. The previous character is looked up from the
                    // subject's start, so a search that begins later still sees what is before it.
                    const unsigned previous = (s == ms->srcInit) ? 0 : *(s - 1);
                    const unsigned current = (s == ms->srcEnd) ? 0 : *s;
                    if (MatchBracketClass(previous, p, ep - 1) || !MatchBracketClass(current, p, ep - 1)) return nullptr;
                    p = ep;
                    continue;
                }
                if (next >= '0' && next <= '9') {
                    s = MatchCapture(ms, s, next);
                    if (!s) return nullptr;
                    p += 2;
                    continue;
                }
            }
            break;
        case '$':
            // "$" is special as the last character of the pattern alone; elsewhere it is matched
            // as an ordinary character.
            if (p + 1 == ms->patternEnd) return (s == ms->srcEnd) ? s : nullptr;
            break;
        default:
            break;
        }
        // Reached by ordinary items: one character, a class or a set, perhaps followed by a
        // repetition sign. ep is that sign's place, or the pattern's end, where op is set to 0
        // instead of being read.
        const unsigned* ep = ClassEnd(ms, p);
        const bool m = SingleMatch(ms, s, p, ep);
        const unsigned op = ep < ms->patternEnd ? *ep : 0;
        switch (op) {
        case '?': {
            // Taking the character is tried first; if the rest then fails, the loop goes on past
            // the "?" with s unchanged, as if the item weren't there.
            if (m) {
                const unsigned* res = Match(ms, s + 1, ep + 1);
                if (res) return res;
            }
            p = ep + 1;
            continue;
        }
        case '*': return MaxExpand(ms, s, p, ep);
        // The first repetition is already checked by m, so the rest is "*" from the next
        // character.
        case '+': return m ? MaxExpand(ms, s + 1, p, ep) : nullptr;
        case '-': return MinExpand(ms, s, p, ep);
        default:
            if (!m) return nullptr;
            s++;
            p = ep;
            continue;
        }
    }
}

// Maps the two character pointers to byte offsets through starts and copies the original bytes, so
// the text isn't encoded again and invalid bytes come back unchanged.
void PushRange(MatchState* ms, const unsigned* s, const unsigned* e)
{
    const size_t from = ms->starts[s - ms->srcInit];
    const size_t to = ms->starts[e - ms->srcInit];
    lua_pushlstring(ms->L, ms->bytes + from, to - from);
}

void PushOneCapture(MatchState* ms, int i, const unsigned* s, const unsigned* e)
{
    // Without captures in the pattern, index 0 stands for the whole match. This is what makes "%1"
    // in a gsub replacement work for such a pattern.
    if (i >= ms->level) {
        if (i == 0) {
            PushRange(ms, s, e); // the whole match
        } else {
            luaL_error(ms->L, "invalid capture index");
        }
        return;
    }
    const ptrdiff_t len = ms->capture[i].len;
    if (len == kCaptureUnfinished) luaL_error(ms->L, "unfinished capture");
    if (len == kCapturePosition) {
        lua_pushinteger(ms->L, ms->capture[i].init - ms->srcInit + 1);
    } else {
        PushRange(ms, ms->capture[i].init, ms->capture[i].init + len);
    }
}

// A null s means that the whole match isn't wanted. find passes it because it has already pushed
// the positions, so a pattern without captures adds nothing there, while match, gmatch and gsub
// get the matched text.
int PushCaptures(MatchState* ms, const unsigned* s, const unsigned* e)
{
    const int levels = (ms->level == 0 && s) ? 1 : ms->level;
    luaL_checkstack(ms->L, levels, "too many captures");
    for (int i = 0; i < levels; i++) PushOneCapture(ms, i, s, e);
    return levels;
}

// Stores pointers and copies nothing, so subject, pattern and bytes must stay alive and unchanged
// as long as ms is used.
void InitMatch(MatchState& ms, lua_State* L, const Decoded& subject, const char* bytes, const Decoded& pattern)
{
    ms.L = L;
    ms.srcInit = subject.codes.data();
    ms.srcEnd = ms.srcInit + subject.codes.size();
    ms.patternEnd = pattern.codes.data() + pattern.codes.size();
    ms.bytes = bytes;
    ms.starts = subject.starts.data();
    ms.level = 0;
    ms.depth = 0;
}

bool HasSpecials(const Decoded& pattern)
{
    for (unsigned c : pattern.codes) {
        // strchr also finds the terminating zero of its list, so a zero character in the pattern
        // has to be excluded separately. The limit of 0x80 keeps larger codes from being cut down
        // to a byte that is in the list.
        if (c < 0x80 && std::strchr("^$*+?.([%-", (int)c) && c != 0) return true;
    }
    return false;
}

// Serves both find and match. Positions are in characters: find("aéb", "b") returns 3, 3 although
// "b" is the fourth byte.
int FindAux(lua_State* L, bool find)
{
    size_t n, pn;
    const unsigned char* s = CheckString(L, 1, &n);
    const unsigned char* p = CheckString(L, 2, &pn);
    Decoded subject, pattern;
    DecodeAll(s, n, subject);
    DecodeAll(p, pn, pattern);
    const long count = (long)subject.codes.size();
    long init = Position(luaL_optlong(L, 3, 1), (size_t)count);
    if (init < 1) init = 1;
    if (init > count + 1) {
        lua_pushnil(L);
        return 1;
    }
    const unsigned* begin = subject.codes.data();
    const unsigned* end = begin + count;
    // A plain search is used on request or when the pattern has no special characters, in which
    // case it finds the same thing as the matcher without its overhead.
    if (find && (lua_toboolean(L, 4) || !HasSpecials(pattern))) {
        const unsigned* at = std::search(begin + init - 1, end, pattern.codes.begin(), pattern.codes.end());
        // std::search returns end when nothing is found, but for an empty pattern it returns the
        // starting point, which may be end as well. That case is a match and gives init and init -
        // 1.
        if (at != end || pattern.codes.empty()) {
            lua_pushinteger(L, at - begin + 1);
            lua_pushinteger(L, at - begin + (long)pattern.codes.size());
            return 2;
        }
        lua_pushnil(L);
        return 1;
    }
    MatchState ms;
    InitMatch(ms, L, subject, reinterpret_cast<const char*>(s), pattern);
    const unsigned* pp = pattern.codes.data();
    const bool anchor = !pattern.codes.empty() && *pp == '^';
    if (anchor) pp++;
    const unsigned* start = begin + init - 1;
    do {
        ms.level = 0;
        ms.depth = 0;
        const unsigned* e = Match(&ms, start, pp);
        if (e) {
            if (find) {
                lua_pushinteger(L, start - begin + 1);
                // e is one past the last matched character, so its 0-based offset is already the
                // 1-based position of that last character.
                lua_pushinteger(L, e - begin);
                return PushCaptures(&ms, nullptr, nullptr) + 2;
            }
            return PushCaptures(&ms, start, e);
        }
    } while (start++ < end && !anchor);
    lua_pushnil(L);
    return 1;
}

int Find(lua_State* L) { return FindAux(L, true); }

int MatchFunction(lua_State* L) { return FindAux(L, false); }

// gmatch's state: the decoded subject and pattern and the next start, in a
// userdata kept as the iterator's upvalue (with the subject string, whose
// bytes it reads).
struct GMatchState {
    Decoded subject;
    Decoded pattern;
    size_t next = 0;
};

// Lua frees the userdata's memory itself but knows nothing of the vectors inside, so the
// destructor is called by hand to release them.
int GMatchStateGC(lua_State* L)
{
    static_cast<GMatchState*>(lua_touserdata(L, 1))->~GMatchState();
    return 0;
}

// Each call builds a new MatchState, and just the next start is kept between calls. The whole
// pattern goes to Match, so a leading "^" is an ordinary character here and not an anchor as in
// find and gsub.
int GMatchStep(lua_State* L)
{
    GMatchState* state = static_cast<GMatchState*>(lua_touserdata(L, lua_upvalueindex(1)));
    const char* bytes = lua_tostring(L, lua_upvalueindex(2));
    MatchState ms;
    InitMatch(ms, L, state->subject, bytes, state->pattern);
    const unsigned* begin = ms.srcInit;
    for (const unsigned* src = begin + state->next; src <= ms.srcEnd; src++) {
        ms.level = 0;
        ms.depth = 0;
        const unsigned* e = Match(&ms, src, state->pattern.codes.data());
        if (e) {
            // Without the extra step an empty match would be found at the same place forever.
            // After an empty match at the end, next is one past the end and the following call
            // finds nothing.
            state->next = (size_t)(e - begin) + (e == src ? 1 : 0); // an empty match moves on
            return PushCaptures(&ms, src, e);
        }
    }
    state->next = state->subject.codes.size() + 1;
    return 0;
}

int GMatch(lua_State* L)
{
    size_t n, pn;
    const unsigned char* s = CheckString(L, 1, &n);
    const unsigned char* p = CheckString(L, 2, &pn);
    void* memory = lua_newuserdata(L, sizeof(GMatchState));
    // The object is constructed before the metatable with __gc is attached, so the collector can't
    // run the destructor on raw memory. The vectors are filled after that, when their memory is
    // already covered by __gc.
    GMatchState* state = new (memory) GMatchState();
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, GMatchStateGC);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    DecodeAll(s, n, state->subject);
    DecodeAll(p, pn, state->pattern);
    // The userdata and the string are on top of the stack in this order and become upvalues 1 and
    // 2, as GMatchStep reads them. The string upvalue keeps the subject's bytes alive for as long
    // as the iterator exists.
    lua_pushvalue(L, 1);
    lua_pushcclosure(L, GMatchStep, 2);
    return 1;
}

// Adds the replacement for one match to the buffer. luaL_Buffer may keep pieces of its own on the
// Lua stack, so a value has to be on top when it is added and nothing else may be left behind.
void AddValue(MatchState* ms, luaL_Buffer* b, const unsigned* s, const unsigned* e, int replIndex)
{
    lua_State* L = ms->L;
    switch (lua_type(L, replIndex)) {
    case LUA_TFUNCTION: {
        lua_pushvalue(L, replIndex);
        const int n = PushCaptures(ms, s, e);
        lua_call(L, n, 1);
        break;
    }
    case LUA_TTABLE:
        // The key is the first capture, or the whole match when the pattern has none.
        PushOneCapture(ms, 0, s, e);
        lua_gettable(L, replIndex);
        break;
    default: { // a string or number: "%0".."%9" and "%%"
        size_t l;
        const char* news = lua_tolstring(L, replIndex, &l);
        for (size_t i = 0; i < l; i++) {
            // A "%" at the very end has nothing after it and is copied as it is. Before another
            // character that isn't a digit the "%" is dropped, so "%%" gives "%".
            if (news[i] != '%' || i + 1 == l) {
                luaL_addchar(b, news[i]);
                continue;
            }
            i++;
            if (!isdigit((unsigned char)news[i])) {
                luaL_addchar(b, news[i]);
            } else if (news[i] == '0') {
                PushRange(ms, s, e);
                luaL_addvalue(b);
            } else {
                PushOneCapture(ms, news[i] - '1', s, e);
                luaL_addvalue(b);
            }
        }
        return;
    }
    }
    if (!lua_toboolean(L, -1)) { // nil or false: keep the original text
        lua_pop(L, 1);
        PushRange(ms, s, e);
    } else if (!lua_isstring(L, -1)) {
        luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
    }
    luaL_addvalue(b);
}

// Goes through the subject once, adding replacements and unmatched characters to the buffer in
// order, and returns the new string and the number of matches.
int GSub(lua_State* L)
{
    size_t n, pn;
    const unsigned char* s = CheckString(L, 1, &n);
    const unsigned char* p = CheckString(L, 2, &pn);
    const int tr = lua_type(L, 3);
    luaL_argcheck(L, tr == LUA_TNUMBER || tr == LUA_TSTRING || tr == LUA_TFUNCTION || tr == LUA_TTABLE, 3,
                  "string/function/table expected");
    Decoded subject, pattern;
    DecodeAll(s, n, subject);
    DecodeAll(p, pn, pattern);
    // There can be at most one match per character plus an empty one at the end, so this default
    // means no limit.
    const long maxN = luaL_optlong(L, 4, (long)subject.codes.size() + 1);
    MatchState ms;
    InitMatch(ms, L, subject, reinterpret_cast<const char*>(s), pattern);
    const unsigned* pp = pattern.codes.data();
    const bool anchor = !pattern.codes.empty() && *pp == '^';
    if (anchor) pp++;
    const unsigned* src = ms.srcInit;
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    long count = 0;
    while (count < maxN) {
        ms.level = 0;
        ms.depth = 0;
        const unsigned* e = Match(&ms, src, pp);
        if (e) {
            count++;
            AddValue(&ms, &b, src, e, 3);
        }
        // A match that consumed text moves src to its end. After an empty match or none, one
        // character is copied and skipped, so the loop advances. gsub("abc", "%w*", "x") matches
        // "abc", then the empty text at the end, and gives "xx" and 2.
        if (e && e > src) {
            src = e;
        } else if (src < ms.srcEnd) {
            const size_t at = subject.starts[src - ms.srcInit];
            luaL_addlstring(&b, reinterpret_cast<const char*>(s) + at, subject.starts[src - ms.srcInit + 1] - at);
            src++;
        } else {
            break;
        }
        // With an anchor there is a single attempt at the start, whether it matched or not.
        if (anchor) break;
    }
    // Copies what is left when the limit or the anchor ended the loop early; when src is at the
    // end, this is empty.
    const size_t rest = subject.starts[src - ms.srcInit];
    luaL_addlstring(&b, reinterpret_cast<const char*>(s) + rest, n - rest);
    luaL_pushresult(&b);
    lua_pushinteger(L, count);
    return 2;
}

} // namespace

// Returns the function table without setting a global: with a null name luaL_register fills the
// table on top of the stack. "fold" is the same function as "lower", in line with NCaseCmp, which
// compares lowercase codes.
extern "C" int luaopen_plugin_utf8(lua_State* L)
{
    static const luaL_Reg kFunctions[] = {
        {"len", Len},           {"sub", Sub},         {"char", Char},       {"byte", Byte},
        {"codepoint", CodePoint}, {"offset", Offset}, {"codes", CodesOf},   {"reverse", Reverse},
        {"upper", Upper},       {"lower", Lower},     {"title", Title},     {"fold", Lower},
        {"width", Width},       {"ncasecmp", NCaseCmp}, {"charpos", CharPos}, {"next", Next},
        {"insert", Insert},     {"remove", Remove},   {"find", Find},       {"match", MatchFunction},
        {"gmatch", GMatch},     {"gsub", GSub},       {nullptr, nullptr},
    };
    lua_newtable(L);
    luaL_register(L, nullptr, kFunctions);
    // Lua 5.1 patterns end at a zero byte: "%z" stands for it.
    lua_pushliteral(L, "[%z\x01-\x7F\xC2-\xFD][\x80-\xBF]*");
    // The pattern describes one character byte by byte, an ASCII or lead byte followed by
    // continuation bytes, so it is meant for byte-wise matching such as string.gmatch.
    lua_setfield(L, -2, "charpattern");
    return 1;
}
