// The engine's changes to the Lua core: chunk format, error transport,
// profile marks and the os library.
#include "Vex_PlatformException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"

namespace {

// Runs short Lua chunks and C functions in fresh states and checks the status codes, error texts,
// dumped bytes and profile hook calls that come back. LuaState opens a state with the standard
// libraries and closes it at the end of the scope, and its Run reduces a chunk to a status and one
// string. Dump and Writer turn source into a binary chunk for the header tests. The two profile
// tests share gHookCalls, which RecordHook fills, so each clears it before installing the hook.
struct LuaState {
    lua_State* L = luaL_newstate();
    LuaState() { luaL_openlibs(L); }
    ~LuaState() { lua_close(L); }
    // Runs code in a protected call; returns the status and leaves a message in `out`.
    int Run(const char* code, std::string* out = nullptr) {
        int status = luaL_loadstring(L, code);
        // After a syntax error the message is already on the stack, so the call is skipped and the
        // load status is returned. One result is always requested, so a chunk that returns nothing
        // leaves nil.
        if (status == 0) status = lua_pcall(L, 0, 1, 0);
        if (out) {
            // Numbers are converted to text, so a year of 1970 arrives as "1970"; nil and booleans
            // give null and become an empty string. The text is copied before the stack is
            // cleared, since Lua may free the string afterwards.
            const char* s = lua_tostring(L, -1);
            *out = s ? s : "";
        }
        lua_settop(L, 0);
        return status;
    }
};

int Writer(lua_State*, const void* p, size_t size, void* ud) {
    auto* out = static_cast<std::string*>(ud);
    // lua_dump hands over the chunk in several pieces, so each is appended. Returning 0 tells it
    // to go on.
    out->append(static_cast<const char*>(p), size);
    return 0;
}

std::string Dump(lua_State* L, const char* code) {
    EXPECT_EQ(0, luaL_loadstring(L, code));
    std::string bytes;
    // lua_dump writes the function on top of the stack and leaves it there, hence the pop below.
    lua_dump(L, Writer, &bytes);
    lua_pop(L, 1);
    return bytes;
}

} // namespace

TEST(LuaCore, ChunkHeaderUsesFourByteSizeFields) {
    LuaState s;
    std::string bytes = Dump(s.L, "return 'hello', 42");
    const unsigned char expected[] = {0x1b, 0x4c, 0x75, 0x61, 0x51, 0x00, 0x01, 0x04, 0x04, 0x04, 0x08, 0x00};
    // This has to be an ASSERT: with a shorter dump the memcmp below would read past the end of
    // the buffer.
    ASSERT_GE(bytes.size(), sizeof expected);
    EXPECT_EQ(0, std::memcmp(bytes.data(), expected, sizeof expected));

    // Round trip: the dumped chunk loads and runs.
    ASSERT_EQ(0, luaL_loadbuffer(s.L, bytes.data(), bytes.size(), "=chunk"));
    ASSERT_EQ(0, lua_pcall(s.L, 0, 2, 0));
    EXPECT_STREQ("hello", lua_tostring(s.L, -2));
    EXPECT_EQ(42, lua_tointeger(s.L, -1));
}

TEST(LuaCore, StockSixtyFourBitChunkIsRefused) {
    LuaState s;
    std::string bytes = Dump(s.L, "return 1");
    std::string bad = bytes;
    // The header checked in the test above has 0x04 at index 8. Changing this one byte is enough
    // to have the chunk refused at load time, before any of it runs.
    bad[8] = 8;  // sizeof(size_t) of a stock 64-bit build
    ASSERT_EQ(LUA_ERRSYNTAX, luaL_loadbuffer(s.L, bad.data(), bad.size(), "=stock"));
    EXPECT_NE(nullptr, std::strstr(lua_tostring(s.L, -1), "bad header in precompiled chunk"));
}

namespace {
// lua_pcall calls this directly from C, so luaL_error finds no Lua line to put in front and the
// message starts with the text itself.
int ThrowToken(lua_State* L) { return luaL_error(L, "plain lua error"); }
int ThrowPlatform(lua_State*) { throw Vex::PlatformException("NSRangeException", "index 5 beyond bounds"); }
int ThrowStdException(lua_State*) { throw std::runtime_error("bad thing"); }
int ThrowString(lua_State*) { throw std::string("string thrown"); }
int ThrowInt(lua_State*) { throw 42; }
} // namespace

// Each C function fails in its own way under lua_pcall. An ordinary Lua error keeps LUA_ERRRUN; a
// thrown string, PlatformException or std::exception gives LUA_ERREXCEPTION with a text made from
// it; the thrown int carries no text and gives LUA_ERRUNKNOWN with a fixed message.
TEST(LuaCore, ExceptionsBecomeLuaErrorsInCatchOrder) {
    struct Case {
        lua_CFunction fn;
        int status;
        const char* prefix;
    } cases[] = {
        {ThrowToken, LUA_ERRRUN, "plain lua error"},
        {ThrowString, LUA_ERREXCEPTION, "string thrown"},
        {ThrowPlatform, LUA_ERREXCEPTION, "NSRangeException: index 5 beyond bounds\n"},
        {ThrowStdException, LUA_ERREXCEPTION, "std::runtime_error: bad thing\n"},
        {ThrowInt, LUA_ERRUNKNOWN, "Unknown exception"},
    };
    for (const Case& c : cases) {
        // A new state for each case keeps one failure from affecting the next.
        LuaState s;
        lua_pushcfunction(s.L, c.fn);
        int status = lua_pcall(s.L, 0, 0, 0);
        EXPECT_EQ(c.status, status) << c.prefix;
        const char* msg = lua_tostring(s.L, -1);
        ASSERT_NE(nullptr, msg);
        // Only the start of the message is compared, so text that follows the expected prefix does
        // not matter.
        EXPECT_EQ(0, std::strncmp(msg, c.prefix, std::strlen(c.prefix))) << msg;
    }
}

TEST(LuaCore, LuaPcallSeesNativeExceptionAsFalse) {
    LuaState s;
    lua_register(s.L, "boom", ThrowPlatform);
    std::string out;
    ASSERT_EQ(0, s.Run("local ok, e = pcall(boom); return tostring(ok) .. '|' .. e", &out));
    // Position 0 means that the result begins with this text. The Lua-side pcall returned false
    // plus the message, and the chunk itself ended normally with status 0.
    EXPECT_EQ(0u, out.find("false|NSRangeException: index 5 beyond bounds\n")) << out;
}

namespace {
std::vector<std::pair<int, int>> gHookCalls;
void RecordHook(int id, int entering, void*) { gHookCalls.emplace_back(id, entering); }

// mark(id) pushes a mark at the caller's level; depth(n, f) nests n calls then calls f.
int MarkFromLua(lua_State* L) {
    lua_profilemark(L, (int)luaL_checkinteger(L, 1));
    return 0;
}
} // namespace

TEST(LuaCore, FailingPcallPopsMarksAboveItsLevel) {
    LuaState s;
    gHookCalls.clear();
    lua_setprofilehook(s.L, RecordHook, nullptr);
    lua_register(s.L, "mark", MarkFromLua);
    std::string out;
    // Mark 2 is set in the main chunk, outside the pcall. Mark 5 is set two calls deep inside it,
    // just before the error, so unwinding to the pcall has to drop 5 and keep 2.
    ASSERT_EQ(0, s.Run(R"(
        local function inner() mark(5) ; error("x") end
        mark(2)
        local ok = pcall(function() local function a() inner() end a() end)
        return tostring(ok)
    )", &out));
    EXPECT_EQ("false", out);
    // The single recorded call is the leaving of mark 5. Setting a mark does not call the hook, or
    // there would be entries for 2 and 5 as well.
    ASSERT_EQ(1u, gHookCalls.size());
    EXPECT_EQ(std::make_pair(5, 0), gHookCalls[0]);
    int level = 0, count = 0;
    lua_getprofilestate(s.L, &level, &count);
    // Mark 2 is still there although the chunk that set it has returned. Index 0 finds it, and
    // index 1, past the count, gives -1.
    EXPECT_EQ(1, count);
    EXPECT_EQ(2, lua_getprofilemark(s.L, 0, nullptr));
    EXPECT_EQ(-1, lua_getprofilemark(s.L, 1, nullptr));
}

TEST(LuaCore, CoroutinesReportMarksOnResumeAndYield) {
    LuaState s;
    gHookCalls.clear();
    lua_setprofilehook(s.L, RecordHook, nullptr);
    lua_register(s.L, "mark", MarkFromLua);
    // The first resume sets marks 7 and 9 silently, and the yield then reports both as left. The
    // second resume reports both as entered and runs the function to its end, which adds no
    // further call.
    ASSERT_EQ(0, s.Run(R"(
        local co = coroutine.create(function() mark(7) mark(9) coroutine.yield() end)
        coroutine.resume(co)
        coroutine.resume(co)
    )"));
    // yield leaves the marks last to first, the second resume re-enters them first to last
    std::vector<std::pair<int, int>> expected = {{9, 0}, {7, 0}, {7, 1}, {9, 1}};
    EXPECT_EQ(expected, gHookCalls);
}

TEST(LuaCore, OsDateAcceptsOnlyCConversions) {
    LuaState s;
    std::string out;
    // A leading ! selects UTC, which makes the results independent of the machine's time zone:
    // time 0 falls in 1970 and 3600 is 01:00. A lone % at the end is kept as it is, and %E is
    // accepted before c but refused before z.
    struct Case {
        const char* code;
        int status;
        const char* result;
    } cases[] = {
        {"return os.date('!%Y-%m-%d', 0)", 0, "1970-01-01"},
        {"return os.date('!%Ec', 0) ~= nil and 'ok'", 0, "ok"},
        {"return os.date('!%Y%', 0)", 0, "1970%"},
        {"return os.date('!%H:%M %%', 3600)", 0, "01:00 %"},
        {"return os.date('%Q')", LUA_ERRRUN, "bad argument #1 to 'date' (invalid conversion specifier '%Q')"},
        {"return os.date('%Ez')", LUA_ERRRUN, "bad argument #1 to 'date' (invalid conversion specifier '%Ez')"},
        {"return os.date('!*t', 0).year", 0, "1970"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.status, s.Run(c.code, &out)) << c.code;
        // A substring search is used because error messages carry a chunk name and line number in
        // front.
        EXPECT_NE(std::string::npos, out.find(c.result)) << c.code << " -> " << out;
    }
}

TEST(LuaCore, OsExecuteIsNotAvailable) {
    LuaState s;
    // Both names must exist and raise this message; a missing field would fail with Lua's own
    // complaint about calling nil.
    for (const char* code : {"os.execute('true')", "os.execute2('true')"}) {
        std::string out;
        EXPECT_EQ(LUA_ERRRUN, s.Run(code, &out));
        EXPECT_NE(std::string::npos, out.find("execute() is not available on this platform")) << out;
    }
}

// An assignment of an absent key that a __newindex handles leaves no
// nil-valued key behind in the table (proxy tables would grow with every
// property name written); every other assignment behaves as before.
TEST(LuaCore, NewIndexOfAnAbsentKeyInsertsNothing) {
    LuaState s;
    std::string out;
    // With the collector stopped, the memory count moves only through new allocations. The keys
    // and the 1001 slots of seen are made beforehand, so 1000 handled assignments must add exactly
    // 0 KB. Slot 1001 is for the last handler call: setting present to nil is a raw store, and the
    // assignment of 3 that follows finds no value and raises count from 1000 to 1001.
    ASSERT_EQ(0, s.Run(R"(
        collectgarbage("stop")
        local keys = {}
        for i = 1, 1000 do keys[i] = "k" .. i end
        local seen = {}
        for i = 1, 1001 do seen[i] = false end
        local count = 0
        local t = setmetatable({ present = 1 }, { __newindex = function(t, k, v)
            count = count + 1
            seen[count] = k
        end })
        local before = collectgarbage("count")
        for i = 1, 1000 do t[keys[i]] = i end
        local grown = collectgarbage("count") - before
        -- Each nil-valued key left behind took a node until the next rehash.
        if grown ~= 0 then return "table grew by " .. grown .. " KB" end
        if count ~= 1000 or seen[1] ~= "k1" then return "handler saw " .. count end
        if rawget(t, "k1") ~= nil or next(t, "present") ~= nil then return "key stored" end

        t.present = 2                      -- present keys are set raw
        if rawget(t, "present") ~= 2 or count ~= 1000 then return "present key" end
        t.present = nil                    -- a nil-valued key goes to the handler again
        t.present = 3
        if rawget(t, "present") ~= nil or seen[1001] ~= "present" then return "dead key" end

        local inner = {}
        local chained = setmetatable({}, { __newindex = inner })
        chained.a = 1                      -- a table handler takes the value raw
        if rawget(chained, "a") ~= nil or inner.a ~= 1 then return "chained" end
        local plain = {}
        plain.b = 2
        if plain.b ~= 2 then return "plain" end
        return "ok"
    )", &out));
    // On failure the script returns the name of the step that went wrong, so the mismatch shows
    // where it stopped.
    EXPECT_EQ("ok", out);

    // Keys that cannot be stored raise their error at the assignment, as before.
    const char* const cases[][2] = {
        {"local t = setmetatable({}, { __newindex = function() end })\nt[nil] = 1", ":2: table index is nil"},
        {"local t = setmetatable({}, { __newindex = function() end })\nt[0/0] = 1", ":2: table index is NaN"},
        {"local t = {}\nt[nil] = 1", ":2: table index is nil"},
    };
    // The assignment is on the second line of each chunk, hence the ":2:". The first two cases
    // have a __newindex function, and the key error is raised all the same.
    for (const auto& c : cases) {
        EXPECT_EQ(LUA_ERRRUN, s.Run(c[0], &out)) << c[0];
        EXPECT_NE(std::string::npos, out.find(c[1])) << c[0] << " -> " << out;
    }
}

TEST(LuaCoreDeathTest, UnprotectedErrorPanicsWithStatusOne) {
    // The statement runs in a child process, since an error outside a protected call ends the
    // process. The exit code must be 1 and the child's stderr must contain the message.
    EXPECT_EXIT(
        {
            lua_State* L = luaL_newstate();
            lua_pushstring(L, "boom");
            lua_error(L);
        },
        ::testing::ExitedWithCode(1), "PANIC: fatal Lua error: boom");
}
