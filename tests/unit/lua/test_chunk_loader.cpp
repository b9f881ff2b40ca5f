// Damaged precompiled chunks: every count and size field of a function forged
// to a huge value must fail with Lua's error at once, having allocated about
// as much memory as the chunk holds, never what the field claims.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"

namespace {

// An allocator that counts the bytes in use and their peak.
struct Counter {
    size_t inUse = 0;
    size_t peak = 0;
};

void* CountingAlloc(void* ud, void* ptr, size_t osize, size_t nsize)
{
    auto* c = static_cast<Counter*>(ud);
    if (nsize == 0) {
        std::free(ptr);
        c->inUse -= osize;
        return nullptr;
    }
    // Anything far beyond a test chunk's needs is refused, as a full heap would.
    if (nsize > (size_t(64) << 20)) return nullptr;
    void* p = std::realloc(ptr, nsize);
    if (!p) return nullptr;
    c->inUse = c->inUse - osize + nsize;
    if (c->inUse > c->peak) c->peak = c->inUse;
    return p;
}

int Writer(lua_State*, const void* p, size_t size, void* ud)
{
    static_cast<std::string*>(ud)->append(static_cast<const char*>(p), size);
    return 0;
}

// Offsets of the top-level function's count fields in the engine's chunk format
// (12-byte header; 4-byte ints and 4-byte string sizes).
struct Fields {
    size_t source, code, constants, constantString, protos, lineinfo, locvars, upvalues;
};

uint32_t ReadU32(const std::string& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// Walks one function; records the offsets when `f` is given (the top level).
size_t WalkFunction(const std::string& b, size_t at, Fields* f)
{
    if (f) f->source = at;
    at += 4 + ReadU32(b, at);          // source
    at += 4 + 4 + 4;                   // line defined, last line, 4 bytes
    if (f) f->code = at;
    at += 4 + 4 * size_t(ReadU32(b, at));
    if (f) f->constants = at;
    uint32_t nk = ReadU32(b, at);
    at += 4;
    for (uint32_t i = 0; i < nk; ++i) {
        const int type = b[at++];
        if (type == LUA_TBOOLEAN) at += 1;
        else if (type == LUA_TNUMBER) at += sizeof(lua_Number);
        else if (type == LUA_TSTRING) {
            if (f && !f->constantString) f->constantString = at;
            at += 4 + ReadU32(b, at);
        }
    }
    if (f) f->protos = at;
    uint32_t np = ReadU32(b, at);
    at += 4;
    for (uint32_t i = 0; i < np; ++i) at = WalkFunction(b, at, nullptr);
    if (f) f->lineinfo = at;
    at += 4 + 4 * size_t(ReadU32(b, at));
    if (f) f->locvars = at;
    uint32_t nl = ReadU32(b, at);
    at += 4;
    for (uint32_t i = 0; i < nl; ++i) at += 4 + ReadU32(b, at) + 8;
    if (f) f->upvalues = at;
    uint32_t nu = ReadU32(b, at);
    at += 4;
    for (uint32_t i = 0; i < nu; ++i) at += 4 + ReadU32(b, at);
    return at;
}

const char kSource[] =
    "local up = 1\n"
    "local function g(a, b) local c = a + b + up return c end\n"
    "local t = { 'a string constant', 2.5, true }\n"
    "return g(t[2], 1)\n";

struct Case {
    const char* field;
    size_t Fields::*offset;
    uint32_t value;
};

TEST(LuaChunkLoader, ForgedCountsFailAtOnceWithinTheChunksSize)
{
    // The chunk, dumped with debug information by a state of its own.
    std::string chunk;
    {
        lua_State* L = luaL_newstate();
        ASSERT_EQ(0, luaL_loadbuffer(L, kSource, sizeof(kSource) - 1, "=forged"));
        lua_dump(L, Writer, &chunk);
        lua_close(L);
    }
    Fields fields{};
    ASSERT_EQ(chunk.size(), WalkFunction(chunk, 12, &fields));
    ASSERT_NE(0u, fields.constantString);

    const Case cases[] = {
        {"source size", &Fields::source, 0x7ffffff0u},
        {"instructions", &Fields::code, 0x7ffffff0u},
        {"constants", &Fields::constants, 0x7ffffff0u},
        {"string constant size", &Fields::constantString, 0xfffffff0u},
        {"nested functions", &Fields::protos, 0x7ffffff0u},
        {"line info", &Fields::lineinfo, 0x7ffffff0u},
        {"locals", &Fields::locvars, 0x7ffffff0u},
        {"upvalues", &Fields::upvalues, 0x7ffffff0u},
        {"instructions (moderate)", &Fields::code, 100000u},
        {"constants (moderate)", &Fields::constants, 100000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::string damaged = chunk;
        std::memcpy(&damaged[fields.*(c.offset)], &c.value, 4);

        Counter counter;
        lua_State* L = lua_newstate(CountingAlloc, &counter);
        ASSERT_NE(nullptr, L);
        const size_t baseline = counter.inUse;
        counter.peak = baseline;
        const int status = luaL_loadbuffer(L, damaged.data(), damaged.size(), "=forged");
        EXPECT_EQ(LUA_ERRSYNTAX, status);
        const char* message = lua_tostring(L, -1);
        EXPECT_NE(nullptr, std::strstr(message ? message : "", "in precompiled chunk")) << (message ? message : "");
        // The loader's own storage stays within a small multiple of the chunk.
        EXPECT_LT(counter.peak - baseline, 16 * 1024 + 8 * damaged.size());
        lua_close(L);
    }

    // The undamaged chunk still loads and runs.
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(0, luaL_loadbuffer(L, chunk.data(), chunk.size(), "=forged"));
    ASSERT_EQ(0, lua_pcall(L, 0, 1, 0));
    EXPECT_EQ(4.5, lua_tonumber(L, -1));
    lua_close(L);
}

TEST(LuaChunkLoader, LargeFunctionsStillRoundTrip)
{
    // Many instructions, constants, locals and strings: growth in steps must
    // load exactly what was dumped.
    std::string src = "local s = 0\n";
    for (int i = 0; i < 150; ++i) src += "local v" + std::to_string(i) + " = " + std::to_string(i) + ".5\n";
    src += "local big = '" + std::string(20000, 'x') + "'\n";
    for (int i = 0; i < 3000; ++i) src += "s = s + " + std::to_string(i) + " + #big\n";
    src += "return s, v149\n";

    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    ASSERT_EQ(0, luaL_loadbuffer(L, src.data(), src.size(), "=large"));
    std::string chunk;
    lua_dump(L, Writer, &chunk);
    lua_pop(L, 1);
    ASSERT_EQ(0, luaL_loadbuffer(L, chunk.data(), chunk.size(), "=large"));
    ASSERT_EQ(0, lua_pcall(L, 0, 2, 0));
    const double expected = 3000.0 * 2999.0 / 2.0 + 3000.0 * 20000.0;
    EXPECT_EQ(expected, lua_tonumber(L, -2));
    EXPECT_EQ(149.5, lua_tonumber(L, -1));
    lua_close(L);
}

} // namespace
