// "plugin.utf8": luautf8's character functions over UTF-8 strings; case
// mapping and display width from glibc's C.UTF-8 locale. Character positions
// count characters (negative ones from the end); invalid bytes count as one
// character each.
#include "lauxlib.h"
#include "lua.h"

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <string>
#include <vector>

namespace {

const unsigned kMaxCode = 0x10FFFF;

locale_t UTF8Locale()
{
    static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", (locale_t)0);
    return locale;
}

// Decodes the character at s[i] (i < n): its code and byte length; an invalid
// sequence is one byte whose code is the byte itself, with valid false.
size_t Decode(const unsigned char* s, size_t n, size_t i, unsigned* code, bool* valid = nullptr)
{
    const unsigned c = s[i];
    size_t length = 1;
    unsigned value = c;
    unsigned minimum = 0;
    if (c >= 0xF0 && c <= 0xF4) {
        length = 4, value = c & 0x07, minimum = 0x10000;
    } else if (c >= 0xE0) {
        length = c <= 0xEF ? 3 : 0, value = c & 0x0F, minimum = 0x800;
    } else if (c >= 0xC2) {
        length = 2, value = c & 0x1F, minimum = 0x80;
    } else if (c >= 0x80) {
        length = 0;
    }
    if (length > 1 && i + length <= n) {
        for (size_t k = 1; k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) {
                length = 0;
                break;
            }
            value = (value << 6) | (s[i + k] & 0x3F);
        }
        if (length && (value < minimum || value > kMaxCode || (value >= 0xD800 && value <= 0xDFFF))) {
            length = 0;
        }
    } else if (length > 1) {
        length = 0;
    }
    if (length == 0) {
        *code = c;
        if (valid) *valid = false;
        return 1;
    }
    *code = length == 1 ? c : value;
    if (valid) *valid = true;
    return length;
}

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
    std::vector<size_t> starts;
    unsigned code;
    for (size_t i = 0; i < n; i += Decode(s, n, i, &code)) {
        starts.push_back(i);
    }
    starts.push_back(n);
    return starts;
}

const unsigned char* CheckString(lua_State* L, int index, size_t* n)
{
    return reinterpret_cast<const unsigned char*>(luaL_checklstring(L, index, n));
}

// A Lua-style position (1-based, negative from the end) clamped to 0..count+1.
long Position(long pos, size_t count)
{
    if (pos >= 0) {
        return pos;
    }
    if ((size_t)-pos > count) {
        return 0;
    }
    return (long)count + pos + 1;
}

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
    const size_t limit = byBytePosition ? n : count;
    long i = Position(luaL_optlong(L, 2, 1), limit);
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
            if (!valid) {
                return luaL_error(L, "invalid UTF-8 code");
            }
            luaL_checkstack(L, 1, "string slice too long");
            lua_pushinteger(L, code);
            ++pushed;
        }
        return pushed;
    }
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
    long i = Position(luaL_optlong(L, 3, n >= 0 ? 1 : (long)len + 1), len);
    luaL_argcheck(L, i >= 1 && i <= (long)len + 1, 3, "position out of range");
    long p = i - 1;
    auto isCont = [&](long q) { return q < (long)len && (s[q] & 0xC0) == 0x80; };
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
        --n;
        while (n > 0 && p < (long)len) {
            do { ++p; } while (isCont(p));
            --n;
        }
    }
    if (n == 0) {
        lua_pushinteger(L, p + 1);
    } else {
        lua_pushnil(L);
    }
    return 1;
}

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

int CodesOf(lua_State* L)
{
    luaL_checkstring(L, 1);
    lua_pushcfunction(L, CodesIterator);
    lua_pushvalue(L, 1);
    lua_pushinteger(L, 0);
    return 3;
}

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

int MapString(lua_State* L, bool upper)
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
            Encode(out, MapCase(code, upper));
        } else {
            out += (char)s[i];
        }
        i += length;
    }
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

int MapCaseOf(lua_State* L, bool upper)
{
    if (lua_type(L, 1) == LUA_TNUMBER) {
        lua_pushinteger(L, MapCase((unsigned)lua_tointeger(L, 1), upper));
        return 1;
    }
    return MapString(L, upper);
}

int Upper(lua_State* L) { return MapCaseOf(L, true); }
int Lower(lua_State* L) { return MapCaseOf(L, false); }

int CodeWidth(unsigned code, bool ambiguousIsDouble, int defaultWidth)
{
    locale_t locale = UTF8Locale();
    int width = -1;
    if (locale) {
        locale_t previous = uselocale(locale);
        width = wcwidth((wchar_t)code);
        uselocale(previous);
    }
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
        long byte = Position(luaL_optlong(L, 2, 1), n);
        long k = 0;
        while (k + 1 < (long)starts.size() && (long)starts[k + 1] < byte) ++k;
        index = k + luaL_checklong(L, 3);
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
    long at = (long)count + 1;
    int subIndex = 2;
    if (lua_gettop(L) >= 3) {
        at = Position(luaL_checklong(L, 2), count);
        subIndex = 3;
    }
    size_t subLength;
    const char* sub = luaL_checklstring(L, subIndex, &subLength);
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
    long j = Position(luaL_optlong(L, 3, -1), count);
    if (i < 1) i = 1;
    if (j > (long)count) j = (long)count;
    if (i > j) {
        lua_pushvalue(L, 1);
        return 1;
    }
    std::string out(reinterpret_cast<const char*>(s), starts[i - 1]);
    out.append(reinterpret_cast<const char*>(s) + starts[j], n - starts[j]);
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

} // namespace

extern "C" int luaopen_plugin_utf8(lua_State* L)
{
    static const luaL_Reg kFunctions[] = {
        {"len", Len},           {"sub", Sub},         {"char", Char},       {"byte", Byte},
        {"codepoint", CodePoint}, {"offset", Offset}, {"codes", CodesOf},   {"reverse", Reverse},
        {"upper", Upper},       {"lower", Lower},     {"title", Upper},     {"fold", Lower},
        {"width", Width},       {"ncasecmp", NCaseCmp}, {"charpos", CharPos}, {"next", Next},
        {"insert", Insert},     {"remove", Remove},   {nullptr, nullptr},
    };
    lua_newtable(L);
    luaL_register(L, nullptr, kFunctions);
    // Lua 5.1 patterns end at a zero byte: "%z" stands for it.
    lua_pushliteral(L, "[%z\x01-\x7F\xC2-\xFD][\x80-\xBF]*");
    lua_setfield(L, -2, "charpattern");
    return 1;
}
