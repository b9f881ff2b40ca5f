// The exported plug-in interface: the JSON dump of a property, logging with
// the caller's Lua position, libraries and providers on the Lua class system,
// calls into libraries from C, and the plug-in library base.
#include "TavrinLibrary.h"
#include "TavrinLua.h"
#include "TavrinLuaLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

namespace {

// ----------------------------------------------------------------------------
// A strict JSON checker (RFC 8259): the whole text must be one value.

class JsonChecker {
public:
    // The text is held by reference, so it must outlive the checker. A temporary works when the
    // check happens in the same full expression, as in IsValidMember, where the joined string
    // lives until Valid has returned.
    explicit JsonChecker(const std::string& text) : s(text), i(0) {}

    // Succeeds when one value, with optional whitespace around it, uses up the whole text. The
    // final position test is what rejects trailing matter: in "{} x" the value ends after the
    // brace, the cursor then stops at x, and the result is false.
    bool Valid()
    {
        Space();
        if (!Value()) {
            return false;
        }
        Space();
        return i == s.size();
    }

private:
    // Skips the four whitespace characters JSON allows. std::isspace would also let vertical tab
    // and form feed through, so it is not used here.
    void Space()
    {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n' || s[i] == '\r')) {
            ++i;
        }
    }
    // compare clips the range to what is left of the text, so a cut-off word such as "tr" compares
    // unequal instead of being read past its end. The cursor moves only on a match.
    bool Literal(const char* word)
    {
        const size_t n = std::strlen(word);
        if (s.compare(i, n, word) != 0) {
            return false;
        }
        i += n;
        return true;
    }
    // Picks the reader from the first character and leaves that character unread, so Object, Array
    // and String each step over their own opening mark. Objects and arrays come back here for
    // their contents, so the recursion goes as deep as the nesting.
    bool Value()
    {
        if (i >= s.size()) {
            return false;
        }
        switch (s[i]) {
        case '{':
            return Object();
        case '[':
            return Array();
        case '"':
            return String();
        case 't':
            return Literal("true");
        case 'f':
            return Literal("false");
        case 'n':
            return Literal("null");
        default:
            // Anything else has to be a number. Bare words such as inf or nil end up here too and
            // fail for want of a digit, which is why the dump has to write them in quotes.
            return Number();
        }
    }
    // Expects the cursor on the opening brace, which Value has already seen.
    bool Object()
    {
        ++i;
        Space();
        // The empty object is settled before the loop because the loop demands a key. That also
        // makes a trailing comma fail: after the comma in {"a": 1, } the key reader meets the
        // closing brace.
        if (i < s.size() && s[i] == '}') {
            ++i;
            return true;
        }
        for (;;) {
            Space();
            // No character has been looked at yet, so String itself has to refuse a key that does
            // not begin with a quote or a text that ends here.
            if (!String()) {
                return false;
            }
            Space();
            if (i >= s.size() || s[i] != ':') {
                return false;
            }
            ++i;
            Space();
            if (!Value()) {
                return false;
            }
            Space();
            if (i < s.size() && s[i] == ',') {
                ++i;
                continue;
            }
            if (i < s.size() && s[i] == '}') {
                ++i;
                return true;
            }
            return false;
        }
    }
    // Same shape as Object without the keys. In [1,] the loop asks for another value after the
    // comma, Number meets the closing bracket, and the array is refused.
    bool Array()
    {
        ++i;
        Space();
        if (i < s.size() && s[i] == ']') {
            ++i;
            return true;
        }
        for (;;) {
            Space();
            if (!Value()) {
                return false;
            }
            Space();
            if (i < s.size() && s[i] == ',') {
                ++i;
                continue;
            }
            if (i < s.size() && s[i] == ']') {
                ++i;
                return true;
            }
            return false;
        }
    }
    // Walks from the opening quote to the first unescaped closing one and leaves the cursor after
    // it. Escapes are checked but not decoded, so this says nothing about which characters the
    // string stands for.
    bool String()
    {
        if (i >= s.size() || s[i] != '"') {
            return false;
        }
        ++i;
        while (i < s.size()) {
            // Taken as unsigned because plain char may be signed. Bytes from 0x80 up would then be
            // negative and be mistaken for control characters in the test against 0x20.
            const unsigned char c = (unsigned char)s[i];
            if (c == '"') {
                ++i;
                return true;
            }
            // Raw control characters are not allowed inside a JSON string, so a newline or a zero
            // byte from Lua has to arrive here as an escape.
            if (c < 0x20) {
                return false;
            }
            if (c == '\\') {
                ++i;
                if (i >= s.size()) {
                    return false;
                }
                const char e = s[i];
                if (e == 'u') {
                    // The cursor is on the u, so the four hex digits are at offsets 1 to 4. The
                    // length test comes first in the condition, which keeps a truncated escape
                    // from being read past the end.
                    for (int k = 1; k <= 4; ++k) {
                        if (i + k >= s.size() || !std::isxdigit((unsigned char)s[i + k])) {
                            return false;
                        }
                    }
                    // Five characters: the u and its four digits. The backslash was stepped over
                    // earlier.
                    i += 5;
                    continue;
                }
                if (!std::strchr("\"\\/bfnrt", e)) {
                    return false;
                }
                ++i;
                continue;
            }
            if (c >= 0x80) {
                // Well-formed UTF-8 only.
                int n = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 ? 2 : 0;
                // The lead byte gives the sequence length: 0xc3 gives 2 and 0xe2 gives 3. Bytes
                // 0x80 to 0xc1 give 0, being stray continuation bytes or leads of overlong forms,
                // and leads above 0xf4 would pass the end of Unicode. The length test makes the
                // reads in the loop below stay inside the text.
                if (n == 0 || c > 0xf4 || i + n > s.size()) {
                    return false;
                }
                // The bytes after the lead must have the form 10xxxxxx. A character cut in half
                // before the closing quote fails here, since a quote is 0x22.
                for (int k = 1; k < n; ++k) {
                    if (((unsigned char)s[i + k] & 0xc0) != 0x80) {
                        return false;
                    }
                }
                i += n;
                continue;
            }
            ++i;
        }
        // The text ended before a closing quote was found.
        return false;
    }
    // Reads the longest prefix that is a JSON number and leaves judging the next character to the
    // caller. A plus sign, a bare point as in .5, and hexadecimal are not numbers here.
    bool Number()
    {
        const size_t start = i;
        if (i < s.size() && s[i] == '-') {
            ++i;
        }
        if (i >= s.size() || !std::isdigit((unsigned char)s[i])) {
            return false;
        }
        // A leading zero stands alone. For 012 the reader stops after the 0 and succeeds, and then
        // the caller finds a 1 where it needs a comma, a closing mark or the end of the text.
        if (s[i] == '0') {
            ++i;
        } else {
            while (i < s.size() && std::isdigit((unsigned char)s[i])) {
                ++i;
            }
        }
        // A point needs a digit after it, so "1." fails although "1" would pass.
        if (i < s.size() && s[i] == '.') {
            ++i;
            if (i >= s.size() || !std::isdigit((unsigned char)s[i])) {
                return false;
            }
            while (i < s.size() && std::isdigit((unsigned char)s[i])) {
                ++i;
            }
        }
        // The exponent may carry a sign but needs at least one digit: 1e-05, a form C number
        // formatting produces, passes, while 1e- does not.
        if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
            ++i;
            if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
                ++i;
            }
            if (i >= s.size() || !std::isdigit((unsigned char)s[i])) {
                return false;
            }
            while (i < s.size() && std::isdigit((unsigned char)s[i])) {
                ++i;
            }
        }
        return i > start;
    }

    const std::string& s;
    // Index of the next unread character. A reader that succeeds leaves it just past what it read;
    // after a failure its place has no meaning, because nothing backtracks and the false result
    // goes straight up to Valid.
    size_t i;
};

// A member list "a": 1 as written by TavrinLuaPropertyToJSON is valid when it
// is empty or makes a valid object in braces.
bool IsValidMember(const std::string& member)
{
    // Nothing written counts as valid, so a test that expects text must also compare the text or
    // check that it is not empty.
    return member.empty() || JsonChecker("{" + member + "}").Valid();
}

// A plain state with the standard libraries and the class-system modules.
class PluginInterface : public ::testing::Test {
protected:
    // Each test gets its own state, so globals and package.preload entries set by one test cannot
    // reach another. The standard libraries are opened first; the scripts rely on require, package
    // and assert being there.
    void SetUp() override
    {
        L = luaL_newstate();
        luaL_openlibs(L);
        TavrinLibraryInitialize(L);
    }
    void TearDown() override
    {
        // The pointer is null when a test has closed the state itself, as the last test does.
        // Closing it a second time would be undefined.
        if (L) {
            lua_close(L);
        }
    }

    // Runs a chunk named chunkName; "" on success, else the error message.
    std::string Run(const std::string& code, const char* chunkName = "=test")
    {
        // Loading and calling both leave a message on the stack when they fail, and the call is
        // skipped if loading failed, so one branch handles both. The "=" at the start of a chunk
        // name tells Lua to show the rest as it stands in positions, giving "test:1:" and the
        // like.
        if (luaL_loadbuffer(L, code.data(), code.size(), chunkName) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            // An error value that is neither a string nor a number gives a null pointer, which
            // std::string must not be built from. The text is copied before the pop, after which
            // Lua may collect it.
            std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(no message)";
            lua_pop(L, 1);
            return message;
        }
        return std::string();
    }

    // Evaluates an expression, leaving its value on the top.
    void Push(const std::string& expression)
    {
        const std::string code = "return " + expression;
        // A fatal assertion in a helper returns from the helper alone. The test is marked as
        // failed but carries on, without the value it expected on the stack.
        ASSERT_EQ(0, luaL_loadbuffer(L, code.data(), code.size(), "=value")) << lua_tostring(L, -1);
        ASSERT_EQ(0, lua_pcall(L, 0, 1, 0)) << lua_tostring(L, -1);
    }

    // Null before SetUp and again once a test has closed the state.
    lua_State* L = nullptr;
};

// Captures both output streams from construction until Take. Google Test allows one capture of a
// stream at a time, so Take must be called before another Output is made, and once per object.
struct Output {
    Output()
    {
        ::testing::internal::CaptureStdout();
        ::testing::internal::CaptureStderr();
    }
    std::string Take()
    {
        // Standard output comes first in the result and standard error after it, so the order of
        // messages written to different streams is lost. Tests search for pieces of the text for
        // that reason.
        const std::string out = ::testing::internal::GetCapturedStdout();
        return out + ::testing::internal::GetCapturedStderr();
    }
};

// ----------------------------------------------------------------------------
// TavrinLuaPropertyToJSON

std::string ToJSON(lua_State* L, const char* name, int size = 1024, int* result = nullptr)
{
    // The 16 extra bytes are guards beyond the room the function is told about. They also give the
    // buffer real storage when size is 0.
    std::vector<char> buffer((size_t)size + 16, '#');
    const int top = lua_gettop(L);
    // The value to dump is the one on the top of the stack, and it stays there, as the comparison
    // of the tops below demands.
    const int n = TavrinLuaPropertyToJSON(L, -1, name, buffer.data(), size, 0);
    EXPECT_EQ(top, lua_gettop(L)) << "stack changed";
    // A byte that is no longer '#' from index size onwards means the function wrote outside its
    // room.
    for (size_t k = (size_t)size; k < buffer.size(); ++k) {
        EXPECT_EQ('#', buffer[k]) << "wrote past the room at " << k;
    }
    if (result) {
        *result = n;
    }
    // With no room there cannot be a terminator, so the buffer must not be read as a string and
    // the text counts as empty. The next check then requires a returned length of 0.
    const std::string text = size > 0 ? std::string(buffer.data()) : std::string();
    EXPECT_EQ((int)text.size(), n);
    return text;
}

TEST_F(PluginInterface, PropertyToJSONWritesEachKindOfValue)
{
    // One value and the exact text it must give. The lua field is an expression for Push; an empty
    // expected field means that the value is left out of the dump.
    struct Case {
        const char* name;
        const char* lua;
        const char* expected;
    };
    const Case cases[] = {
        {"x", "0.5", "\"x\": 0.5"},
        {"n", "-12", "\"n\": -12"},
        {"s", "'12'", "\"s\": 12"},  // a string convertible to a number
        {"b", "true", "\"b\": \"true\""},
        {"b", "false", "\"b\": \"false\""},
        {"v", "nil", "\"v\": \"nil\""},
        {"s", "'say \"hi\"'", "\"s\": \"say \\\"hi\\\"\""},
        {"s", "'back\\\\slash'", "\"s\": \"back\\\\slash\""},
        {"s", "'a\\nb\\tc\\r\\0d\\1\\31'", "\"s\": \"a\\nb\\tc\\r\\u0000d\\u0001\\u001f\""},
        {"s", "'\\8\\12'", "\"s\": \"\\b\\f\""},
        {"s", "'caf\\195\\169'", "\"s\": \"caf\xc3\xa9\""},        // UTF-8 kept
        {"s", "'bad\\255\\192x'", "\"s\": \"bad\\u00ff\\u00c0x\""},  // malformed bytes escaped
        {"s", "'\\237\\160\\128'", "\"s\": \"\\u00ed\\u00a0\\u0080\""},  // no surrogates
        {"s", "''", "\"s\": \"\""},
        {"i", "1/0", "\"i\": \"inf\""},
        {"i", "-1/0", "\"i\": \"-inf\""},
        {"q\"\n", "1", "\"q\\\"\\n\": 1"},  // the name is escaped too
        {"f", "print", ""},
        {"c", "coroutine.create(function() end)", ""},
        {"t", "{}", ""},
        {"t", "{ a = 1, b = print }", "\"t\": { \"a\": 1 }"},
        {"t", "{ inner = { 1, 2 } }", ""},  // nested tables are not expanded
        {"t", "{ 'x' }", "\"t\": { \"1\": \"x\" }"},
        {"t", "{ [true] = 1 }", "\"t\": { \"true\": 1 }"},
        {"t", "{ [{}] = 1 }", ""},  // a key without text is skipped
        {"t", "{ ['\\1'] = '\\2' }", "\"t\": { \"\\u0001\": \"\\u0002\" }"},
        {"fill", "newproxy(true)", ""},
        {"other", "io.stdout", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " = " + c.lua);
        Push(c.lua);
        const std::string text = ToJSON(L, c.name);
        EXPECT_EQ(c.expected, text);
        // Also guards the table above: an expected text that is not valid JSON fails here even if
        // the function writes exactly that.
        EXPECT_TRUE(IsValidMember(text)) << text;
        // The pop matters in a loop this long, since Lua promises a C caller just 20 free stack
        // slots and there are more cases than that.
        lua_pop(L, 1);
    }
}

TEST_F(PluginInterface, PropertyToJSONTableWritesEveryMemberOnce)
{
    // Lua does not define the order in which named keys are visited, so the members are searched
    // for one by one instead of comparing the whole text.
    Push("{ a = 1, b = 'two', c = true, d = print, e = { 1 } }");
    const std::string text = ToJSON(L, "t");
    EXPECT_TRUE(IsValidMember(text)) << text;
    EXPECT_EQ(0u, text.find("\"t\": { "));
    // The last " }" must be the end of the text, so nothing may follow the closing brace.
    EXPECT_EQ(text.size() - 2, text.rfind(" }"));
    for (const char* member : {"\"a\": 1", "\"b\": \"two\"", "\"c\": \"true\""}) {
        EXPECT_NE(std::string::npos, text.find(member)) << member;
    }
    // The function and the nested table are left out along with their keys, not written with an
    // empty value.
    EXPECT_EQ(std::string::npos, text.find("\"d\""));
    EXPECT_EQ(std::string::npos, text.find("\"e\""));
}

TEST_F(PluginInterface, PropertyToJSONNestsTheListingOfShapeUserdata)
{
    // newproxy(true) makes a userdata with a fresh metatable of its own, so the two __index
    // functions do not affect each other. The first answers just the key _properties, with a
    // ready-made member list.
    ASSERT_EQ("", Run("local u = newproxy(true)\n"
                      "getmetatable(u).__index = function(_, key) if key == '_properties' then return '\"a\": 1' end end\n"
                      "shapeUserdata = u\n"
                      "local e = newproxy(true)\n"
                      "getmetatable(e).__index = function() error('no keys') end\n"
                      "failingUserdata = e"));
    lua_getglobal(L, "shapeUserdata");
    // The same userdata is dumped under four names. Its listing is expected under fill, stroke and
    // path but not under paint, so the property name decides as well as the value.
    EXPECT_EQ("\"fill\": { \"a\": 1 }", ToJSON(L, "fill"));
    EXPECT_EQ("\"stroke\": { \"a\": 1 }", ToJSON(L, "stroke"));
    EXPECT_EQ("\"path\": { \"a\": 1 }", ToJSON(L, "path"));
    EXPECT_EQ("", ToJSON(L, "paint"));
    lua_pop(L, 1);
    // An index operation that fails writes nothing and raises nothing.
    lua_getglobal(L, "failingUserdata");
    EXPECT_EQ("", ToJSON(L, "fill"));
    lua_pop(L, 1);
}

TEST_F(PluginInterface, PropertyToJSONNeverWritesPastItsRoomAndStaysValid)
{
    // Every room from none to more than enough: the text is either whole or
    // empty, never longer than the room allows.
    const char* values[] = {"0.125", "'a \"quoted\"\\nline'", "true", "nil", "{ a = 1, bb = 'x\\1y', ccc = 3.5 }"};
    for (const char* value : values) {
        Push(value);
        // A dump with ample room serves as the reference for the smaller rooms tried below.
        const std::string full = ToJSON(L, "name", 4096);
        ASSERT_FALSE(full.empty());
        for (int size = 0; size <= (int)full.size() + 2; ++size) {
            SCOPED_TRACE(std::string(value) + " in " + std::to_string(size));
            int n = -1;
            const std::string text = ToJSON(L, "name", size, &n);
            // The length leaves out the terminator, so it must stay below the room. For a room of
            // 0 the bound becomes 1, which lets through a length of 0 but no more.
            EXPECT_LT(n, size > 0 ? size : 1);
            EXPECT_TRUE(IsValidMember(text)) << text;
            // Whole text needs one byte more than its length: "name": 0.125 has 13 characters and
            // must be complete from a room of 14. Below that a scalar must give nothing, while a
            // table may come back with fewer members and is checked for validity alone.
            if (size > (int)full.size()) {
                EXPECT_EQ(full.size(), text.size());
            } else if (value[0] != '{') {
                EXPECT_EQ("", text);  // a scalar is written whole or not at all
            }
        }
        lua_pop(L, 1);
    }
}

TEST_F(PluginInterface, PropertyToJSONTableDropsMembersThatDoNotFit)
{
    // Three members of known length; a room for the header, two members and the
    // closing brace keeps two of them and a valid text.
    Push("{ 111111, 222222, 333333 }");
    const std::string full = ToJSON(L, "t", 4096);
    // Keys 1 to 3 come from a list constructor and are visited in order, so the full text can be
    // compared here.
    ASSERT_EQ("\"t\": { \"1\": 111111, \"2\": 222222, \"3\": 333333 }", full);
    // This comes to 33: 7 for the header, 11 for each of two members, 2 for the separator and 2
    // for the closing brace. With the terminator, a room of 34 is the smallest that can hold it.
    // One member alone would take 20 characters, so the room of 12 tried at the end holds none.
    const int twoMembers = (int)std::string("\"t\": { \"1\": 111111, \"2\": 222222 }").size();
    int n = 0;
    const std::string text = ToJSON(L, "t", twoMembers + 1, &n);
    EXPECT_EQ("\"t\": { \"1\": 111111, \"2\": 222222 }", text);
    EXPECT_EQ(twoMembers, n);
    // No room for any member: nothing at all.
    EXPECT_EQ("", ToJSON(L, "t", 12));
    lua_pop(L, 1);
}

TEST_F(PluginInterface, PropertyToJSONWritesAtPositionWithinTheGivenRoom)
{
    char buffer[64];
    std::memset(buffer, '#', sizeof buffer);
    // Copies the 8 characters without a terminator. What follows is still '#', so the string
    // comparison below works only if the function terminates its own output.
    std::memcpy(buffer, "\"a\": 1, ", 8);
    lua_pushnumber(L, 2);
    // Room 20 at position 8. The result is the 6 characters of "b": 2 alone and does not include
    // the text already in front of them.
    const int n = TavrinLuaPropertyToJSON(L, -1, "b", buffer, 20, 8);
    lua_pop(L, 1);
    EXPECT_EQ(6, n);
    EXPECT_EQ("\"a\": 1, \"b\": 2", std::string(buffer));
    // 28 is position 8 plus the room of 20, the first byte that has to be untouched if the room is
    // counted from the position.
    for (size_t k = 28; k < sizeof buffer; ++k) {
        EXPECT_EQ('#', buffer[k]);
    }
    // A table below the top level is not expanded.
    lua_newtable(L);
    // The table has a member that would be listed at position 0, so the empty result below comes
    // from the position and not from an empty table.
    lua_pushnumber(L, 1);
    lua_setfield(L, -2, "x");
    EXPECT_EQ(0, TavrinLuaPropertyToJSON(L, -1, "t", buffer, 20, 8));
    lua_pop(L, 1);
}

TEST_F(PluginInterface, PropertyToJSONTakesPseudoIndices)
{
    std::vector<char> buffer(65536);
    // LUA_GLOBALSINDEX is negative but is not an offset from the top, so it must not be turned
    // into an absolute index the way -1 is. The globals are mostly functions and tables, which the
    // dump leaves out; _VERSION is a string that is sure to be there.
    const int n = TavrinLuaPropertyToJSON(L, LUA_GLOBALSINDEX, "G", buffer.data(), (int)buffer.size(), 0);
    const std::string text(buffer.data());
    EXPECT_EQ((int)text.size(), n);
    EXPECT_TRUE(IsValidMember(text));
    EXPECT_NE(std::string::npos, text.find("\"_VERSION\": \"Lua 5.1\"")) << text;
    EXPECT_EQ(0, lua_gettop(L));
}

TEST_F(PluginInterface, PropertyToJSONCutsLongStringsAtACharacterBoundary)
{
    // 6000 two-byte characters: more than the 10240-byte dump room.
    std::string text;
    for (int k = 0; k < 6000; ++k) {
        text += "\xc3\xa9";
    }
    lua_pushlstring(L, text.data(), text.size());
    // The text is 12000 bytes long, so a room of 20000 could take it whole. Any shortening
    // therefore comes from the function's own limit on strings and not from the room.
    const std::string json = ToJSON(L, "s", 20000);
    lua_pop(L, 1);
    EXPECT_TRUE(IsValidMember(json));
    // Takes off the 7 characters of name, colon, space and quotes, leaving the length of the
    // string's contents.
    const size_t body = json.size() - std::strlen("\"s\": \"\"");
    EXPECT_LT(body, 10240u);
    EXPECT_GT(body, 10000u);
    // Every character is two bytes long, so an odd length would mean that one had been cut in
    // half.
    EXPECT_EQ(0u, body % 2);
}

// ----------------------------------------------------------------------------
// Logging

int CallError(lua_State* L)
{
    // lua_Integer may be wider than int. Without the cast, the %d in a variable argument list
    // could read the wrong size.
    TavrinLuaError(L, "value %d\n", (int)luaL_checkinteger(L, 1));
    return 0;
}

int CallWarning(lua_State* L)
{
    TavrinLuaWarning(L, "careful %s\n", luaL_checkstring(L, 1));
    return 0;
}

int CallLog(lua_State* L)
{
    TavrinLuaLog(L, "plain %d%%\n", 50);
    return 0;
}

TEST_F(PluginInterface, LogsCarryThePrefixAndTheCallersPosition)
{
    // Makes the C functions global so that the chunk can call them by name; the position logged is
    // that of the Lua line making the call.
    lua_register(L, "callError", CallError);
    lua_register(L, "callWarning", CallWarning);
    lua_register(L, "callLog", CallLog);
    Output output;
    const std::string status = Run("local x = 1\n"
                                   "callError(3)\n"
                                   "callWarning('now')\n"
                                   "callLog()\n"
                                   "pcall(callError, 4)\n",  // called from C: no position
                                   "=main.lua");
    // The capture ends before the checks, since Google Test prints its failures to the same
    // standard output.
    const std::string text = output.Take();
    EXPECT_EQ("", status);
    EXPECT_NE(std::string::npos, text.find("ERROR: main.lua:2: value 3\n")) << text;
    EXPECT_NE(std::string::npos, text.find("WARNING: main.lua:3: careful now\n")) << text;
    EXPECT_NE(std::string::npos, text.find("main.lua:4: plain 50%\n")) << text;
    EXPECT_NE(std::string::npos, text.find("ERROR: value 4\n")) << text;
}

TEST_F(PluginInterface, LogPositionIsDataAndANullStateHasNone)
{
    lua_register(L, "callError", CallError);
    Output output;
    // The chunk name holds format directives. If the position were pasted into the format string,
    // %s and %d would consume arguments; it has to appear in the log unchanged.
    EXPECT_EQ("", Run("callError(7)", "=odd%s%d.lua"));
    // Without a state there is no call stack to ask, so the message must still appear, with the
    // ERROR prefix and no position.
    TavrinLuaError(nullptr, "no state %d\n", 1);
    // The first string is the prefix and must be printed as it stands; the second is the format,
    // filled with "kept". The output is "%s%d kept".
    TavrinLuaLogPrefix(nullptr, "%s%d ", "%s\n", "kept");
    EXPECT_GE(TavrinLog("log %s\n", "line"), 0);
    const std::string text = output.Take();
    EXPECT_NE(std::string::npos, text.find("ERROR: odd%s%d.lua:1: value 7\n")) << text;
    EXPECT_NE(std::string::npos, text.find("ERROR: no state 1\n")) << text;
    EXPECT_NE(std::string::npos, text.find("%s%d kept\n")) << text;
    EXPECT_NE(std::string::npos, text.find("log line\n")) << text;
}

// ----------------------------------------------------------------------------
// The Lua class system

TEST_F(PluginInterface, PrototypeClassesInstancesAndExtensions)
{
    // A failed assert in the script comes back as the message from Run, so one comparison at the
    // end covers them all. Square:new(3) passes 3 for both sides to Shape.initialize, hence the
    // area of 9. The extension count of 3 comes from reading color, area and initialize; w is the
    // object's own field and adds nothing.
    const std::string error = Run(R"(
        local Prototype = require("TavrinPrototype")
        assert(require("TavrinPrototype") == Prototype)

        local Shape = Prototype:newClass("Shape")
        function Shape:initialize(w, h) self.w, self.h = w, h end
        function Shape:area() return self.w * self.h end
        local Square = Shape:newClass("Square")
        function Square:initialize(side) Shape.initialize(self, side, side) end

        local s = Square:new(3)
        assert(s:area() == 9, "inherited method")
        assert(s:instanceOf(Square) and s:instanceOf(Shape) and s:instanceOf(Prototype))
        assert(not Shape:new(1, 2):instanceOf(Square))
        assert(not s:instanceOf({}) and not s:instanceOf(nil))
        assert(Square:instanceOf(Shape), "a class is an instance of its supers")
        assert(s:getClass() == Square)
        assert(Square._className == "Square")

        -- Without the conversion flag, new makes a fresh table.
        local given = {}
        assert(Shape:new(given) ~= given)

        -- With it, the table given becomes the instance; initialize gets the rest.
        local Converting = Prototype:newClass("Converting")
        Converting.shouldNewConvertFirstParameterToInstance = true
        local seen
        function Converting:initialize(extra) seen = extra end
        local t = { field = 1 }
        assert(Converting:new(t, "more") == t and seen == "more")
        assert(t:instanceOf(Converting))

        -- Extensions answer first; nil falls back to the class.
        local calls = 0
        s:setExtension(function(object, key)
            calls = calls + 1
            assert(object == s)
            if key == "color" then return "red" end
            if key == "area" then return function() return -1 end end
        end)
        assert(s.color == "red")
        assert(s:area() == -1, "the extension answers before the class")
        assert(s.initialize == Square.initialize, "falls back to the class")
        assert(s.w == 3 and calls == 3, "own fields never reach the extension")
        assert(s:instanceOf(Square), "the class survives the extension")
        s:setExtension(nil)
        assert(s.color == nil and s:area() == 9)
        assert(getmetatable(s) == Square)

        -- Metamethods of the class still apply under an extension.
        function Square.__tostring(o) return "square " .. o.w end
        s:setExtension(function() end)
        assert(tostring(s) == "square 3")
    )");
    EXPECT_EQ("", error);
}

TEST_F(PluginInterface, LibraryClassChecksItsFieldsAndNamesAnonymousLibraries)
{
    // Two libraries without names must get different generated ones, made of a fixed word and a
    // number.
    EXPECT_EQ("", Run(R"(
        local Library = require("TavrinLibrary")
        local lib = Library:new({ name = "alpha", publisherId = "org.example", version = 2, revision = 5 })
        assert(lib:instanceOf(Library) and lib:instanceOf(require("TavrinPrototype")))
        assert(lib.name == "alpha" and lib.version == 2)
        local a = Library.new(Library, {})
        local b = Library.new(Library, {})
        assert(type(a.name) == "string" and a.name:match("^AnonymousLibrary%d+$"), a.name)
        assert(a.name ~= b.name)
        assert(lib:getProvider() == nil)
    )"));
    // The fields are pasted into a table constructor, and the message is the part of the error
    // that must name the field and the type it needs.
    struct Bad {
        const char* fields;
        const char* message;
    };
    const Bad bad[] = {
        {"name = 1", "'name' must be a string"},
        {"publisherId = {}", "'publisherId' must be a string"},
        {"version = 'one'", "'version' must be a number"},
        {"revision = true", "'revision' must be a number"},
    };
    for (const Bad& b : bad) {
        const std::string error =
            Run(std::string("local L = require('TavrinLibrary') L:new({ ") + b.fields + " })");
        // Searches for the message instead of comparing it whole, so text in front of it, such as
        // a chunk position, does no harm.
        EXPECT_NE(std::string::npos, error.find(b.message)) << b.fields << ": " << error;
    }
}

TEST_F(PluginInterface, LibrariesWithProvidersResolveUnknownKeysThroughTheProvider)
{
    Output output;
    // Shows the order in which a key is looked up: the library's own fields, then its class, then
    // the current provider. Provider modules are required by name, TavrinProvider.ads for the
    // default and TavrinProvider.ads.real for the named one, and preload supplies both. The last
    // library is also called "ads" but lacks usesProviders, so its nil shows that the flag and not
    // the name turns forwarding on.
    const std::string error = Run(R"(
        local Provider = require("TavrinProvider")
        -- The default provider of library "ads" and one named provider.
        package.preload["TavrinProvider.ads"] = function(name)
            local P = Provider:newClass(name)
            P.isStub = true
            function P.show() return "stub show" end
            return P
        end
        package.preload["TavrinProvider.ads.real"] = function()
            local P = require("TavrinProvider.ads"):new({ name = "real", publisherId = "org.example" })
            P.show = function() return "real show" end
            P.height = 50
            return P
        end
        local Library = require("TavrinLibrary")
        local ads = Library:new({ name = "ads", publisherId = "org.example", usesProviders = true })
        function ads.init() return "own" end
        assert(ads.init() == "own", "own fields first")
        assert(ads.show() == "stub show", "the default provider answers")
        assert(ads.isStub == true)
        assert(ads.setCurrentProvider == Library.setCurrentProvider, "class methods before the provider")
        assert(ads:setCurrentProvider("real") == true)
        assert(ads.show() == "real show" and ads.height == 50)
        assert(ads:getProvider().name == "real")
        assert(ads:getProvider():instanceOf(Provider))
        assert(ads:setCurrentProvider("missing") == false)
        assert(ads:getProvider().name == "real", "a failed change keeps the provider")
        assert(ads.unknownKey == nil)
        -- A library without providers does not forward.
        local plain = Library:new({ name = "ads", publisherId = "x" })
        assert(plain.show == nil)
    )");
    const std::string text = output.Take();
    EXPECT_EQ("", error);
    EXPECT_NE(std::string::npos, text.find("ERROR: Could not find provider (missing) for library (ads).")) << text;
}

// ----------------------------------------------------------------------------
// Libraries and providers from C

int Twice(lua_State* L)
{
    // The context pointer given at registration arrives as upvalue 1. lua_touserdata gives null
    // when no pointer was stored, and the factor then falls back to 2.
    const int* factor = static_cast<const int*>(lua_touserdata(L, lua_upvalueindex(1)));
    lua_pushinteger(L, (lua_Integer)(luaL_checkinteger(L, 1) * (factor ? *factor : 2)));
    return 1;
}

// The pair of null pointers ends the list; Lua's registration loops stop at a null name.
const luaL_Reg kFunctions[] = {{"twice", Twice}, {nullptr, nullptr}};

TEST_F(PluginInterface, LibraryNewMakesAnInstanceWithItsFunctions)
{
    // Static because the Lua function keeps the address, and the state is closed in TearDown,
    // after the locals of the test body are gone.
    static int factor = 2;
    const int top = lua_gettop(L);
    EXPECT_EQ(1, TavrinLibraryNew(L, "maths", "org.example", 3, 4, kFunctions, &factor));
    // Fatal, because the next line pops the library into a global and would take a wrong value if
    // nothing had been pushed.
    ASSERT_EQ(top + 1, lua_gettop(L));
    lua_setglobal(L, "maths");
    EXPECT_EQ("", Run(R"(
        assert(maths:instanceOf(require("TavrinLibrary")))
        assert(maths.name == "maths" and maths.publisherId == "org.example")
        assert(maths.version == 3 and maths.revision == 4)
        assert(maths.twice(21) == 42)
    )"));
    EXPECT_STREQ("TavrinLibrary", TavrinLibraryClassName());
}

TEST_F(PluginInterface, LibraryNewWithoutNameOrPublisherLogsAndStillMakesAnInstance)
{
    Output output;
    // Null for the name, the publisher, the functions and the context together. Missing names are
    // reported but do not stop the library from being made, so the result is still 1.
    EXPECT_EQ(1, TavrinLibraryNew(L, nullptr, nullptr, 1, 1, nullptr, nullptr));
    const std::string text = output.Take();
    lua_setglobal(L, "lib");
    EXPECT_NE(std::string::npos, text.find("ERROR: TavrinLibraryNew must have a 'name' parameter.\n")) << text;
    EXPECT_NE(std::string::npos, text.find("ERROR: TavrinLibraryNew must have a 'publisherId' parameter.\n"))
        << text;
    // The missing name is replaced by a generated one, while a missing publisher simply stays nil.
    EXPECT_EQ("", Run("assert(lib:instanceOf(require('TavrinLibrary'))) "
                      "assert(lib.name:match('^AnonymousLibrary%d+$')) assert(lib.publisherId == nil)"));
}

// Returns a table that is not an instance of the library class, which LibraryNewWithFactory must
// refuse.
int PlainTableFactory(lua_State* L)
{
    lua_newtable(L);
    return 1;
}

int NothingFactory(lua_State*)
{
    return 0;
}

// The chunk's return value is left on the stack by luaL_dostring, and returning 1 hands it on as
// the factory's result.
int LibraryFactory(lua_State* L)
{
    luaL_dostring(L, "return require('TavrinLibrary'):new({ name = 'made', publisherId = 'org.example' })");
    return 1;
}

TEST_F(PluginInterface, LibraryNewWithFactoryAcceptsOnlyLibraries)
{
    const int top = lua_gettop(L);
    EXPECT_EQ(0, TavrinLibraryNewWithFactory(L, nullptr, kFunctions, nullptr));
    EXPECT_EQ(0, TavrinLibraryNewWithFactory(L, PlainTableFactory, kFunctions, nullptr));
    EXPECT_EQ(0, TavrinLibraryNewWithFactory(L, NothingFactory, kFunctions, nullptr));
    // Compared after three refusals, so a value left behind by any of them would show.
    EXPECT_EQ(top, lua_gettop(L));
    EXPECT_EQ(1, TavrinLibraryNewWithFactory(L, LibraryFactory, kFunctions, nullptr));
    EXPECT_EQ(top + 1, lua_gettop(L));
    lua_setglobal(L, "made");
    // The context was null, so Twice used its fallback factor of 2, and 5 gives 10.
    EXPECT_EQ("", Run("assert(made.name == 'made' and made.twice(5) == 10)"));
}

// Called with the object at index 1 and the key at index 2. Returning no result reads as nil in
// Lua, which lets the lookup go on to the class, so lib.name keeps working under the extension.
int ExtensionAnswer(lua_State* L)
{
    const char* key = lua_tostring(L, 2);
    if (key && std::strcmp(key, "dynamic") == 0) {
        lua_pushstring(L, "from extension");
        return 1;
    }
    return 0;
}

TEST_F(PluginInterface, SetExtensionAppliesToLibrariesOnly)
{
    TavrinLibraryNew(L, "ext", "org.example", 1, 1, nullptr, nullptr);
    lua_pushcfunction(L, ExtensionAnswer);
    // The function is on the top and the library just below it, hence -2. The call takes the
    // function off the stack whether or not it is installed, and the two cases below check the
    // refusals.
    TavrinLibrarySetExtension(L, -2);
    ASSERT_EQ(1, lua_gettop(L)) << "the function is popped";
    lua_setglobal(L, "ext");
    // A plain table is not a library; the function is still popped.
    lua_newtable(L);
    lua_pushcfunction(L, ExtensionAnswer);
    TavrinLibrarySetExtension(L, -2);
    ASSERT_EQ(1, lua_gettop(L));
    lua_setglobal(L, "plain");
    // Not a function: popped, nothing installed.
    TavrinLibraryNew(L, "other", "org.example", 1, 1, nullptr, nullptr);
    lua_pushinteger(L, 5);
    TavrinLibrarySetExtension(L, -2);
    ASSERT_EQ(1, lua_gettop(L));
    lua_setglobal(L, "other");
    // ext.name shows that ordinary fields survive the extension, and ext.nothing shows that a key
    // nobody knows is still nil.
    EXPECT_EQ("", Run("assert(ext.dynamic == 'from extension') assert(ext.name == 'ext') assert(ext.nothing == nil) "
                      "assert(plain.dynamic == nil) assert(other.dynamic == nil)"));
}

TEST_F(PluginInterface, PushPropertyAndCallsReachTheModule)
{
    // The three functions differ on purpose: join returns nothing and leaves its trace in a
    // global, echo returns more than is asked for, and describe needs the module as self.
    ASSERT_EQ("", Run(R"(
        package.preload.util = function()
            local util = require("TavrinLibrary"):new({ name = "util", publisherId = "org.example", answer = 42 })
            function util.join(a, b) calls = (calls or 0) + 1; joined = tostring(a) .. ":" .. tostring(b) end
            function util.echo(s) return s, "extra" end
            function util:describe(n) return self.name .. n end
            return util
        end
    )"));
    const int top = lua_gettop(L);
    TavrinLibraryPushProperty(L, "util", "answer");
    EXPECT_EQ(42, lua_tointeger(L, -1));
    lua_pop(L, 1);
    Output output;
    // A module or name that cannot be resolved still pushes nil, so the caller can pop one value
    // in every case without testing first.
    TavrinLibraryPushProperty(L, "no.such.module", "answer");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    TavrinLibraryPushProperty(L, nullptr, "answer");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    // The text is not looked at, but the capture has to end here so that the second Output further
    // down can start its own.
    output.Take();
    ASSERT_EQ(top, lua_gettop(L));

    // The letters before ">" describe the arguments and those after it the results wanted: s for a
    // string, d for an integer. Here two arguments go in and nothing comes back.
    EXPECT_EQ(0, TavrinLibraryCallFunction(L, "util", "join", "sd>", "a", 2));
    EXPECT_EQ(top, lua_gettop(L));
    EXPECT_EQ("", Run("assert(joined == 'a:2', joined)"));
    // echo returns two values but one is asked for, so "extra" must be dropped and the stack grows
    // by one.
    EXPECT_EQ(1, TavrinLibraryCallFunction(L, "util", "echo", "s>s", "back"));
    EXPECT_STREQ("back", lua_tostring(L, -1));
    lua_pop(L, 1);
    // The module goes in as self and is not part of the signature, so "d>s" describes just the 7.
    // The name joined with it gives "util7".
    EXPECT_EQ(1, TavrinLibraryCallMethod(L, "util", "describe", "d>s", 7));
    EXPECT_STREQ("util7", lua_tostring(L, -1));
    lua_pop(L, 1);
    ASSERT_EQ(top, lua_gettop(L));

    // Failures leave the stack as it was and no results.
    Output failures;
    EXPECT_EQ(0, TavrinLibraryCallMethod(L, "util", "missing", ">s"));
    EXPECT_EQ(0, TavrinLibraryCallFunction(L, "util", "missing", ">s"));
    // The whole module is missing here, not just the function; the outcome for the caller is the
    // same.
    EXPECT_EQ(0, TavrinLibraryCallFunction(L, "no.such.module", "f", ""));
    // A function without results still leaves the results asked for.
    EXPECT_EQ(1, TavrinLibraryCallFunction(L, "util", "join", "ss>s", "x", "y"));
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    const std::string text = failures.Take();
    EXPECT_EQ(top, lua_gettop(L));
    EXPECT_NE(std::string::npos,
              text.find("Could not call object method (missing): No method with that name exists in table at top of "
                        "stack."))
        << text;
}

TEST_F(PluginInterface, CallThatFailsLeavesNoResults)
{
    ASSERT_EQ("", Run("package.preload.bad = function() return require('TavrinLibrary'):new({ name = 'bad', "
                      "publisherId = 'x', fail = function() error('fails') end }) end"));
    // Sits below the call so that a clean-up that pops too much after the error is noticed, not
    // just one that leaves something behind.
    lua_pushliteral(L, "sentinel");
    const int top = lua_gettop(L);
    Output output;
    // Two results were asked for, but an error must give 0 and push no nil in their place, unlike
    // a function that merely returns too little.
    EXPECT_EQ(0, TavrinLibraryCallFunction(L, "bad", "fail", ">ss"));
    output.Take();
    EXPECT_EQ(top, lua_gettop(L));
    EXPECT_STREQ("sentinel", lua_tostring(L, -1));
}

TEST_F(PluginInterface, ProvidersAreDefinedAndMadeFromC)
{
    const int top = lua_gettop(L);
    // Makes the class available to require under "TavrinProvider." plus the name given, and leaves
    // the stack alone. The class must be defined before a provider can be made from it.
    TavrinLibraryProviderDefine(L, "native.popup");
    EXPECT_EQ(top, lua_gettop(L));
    ASSERT_EQ(1, TavrinLibraryProviderNew(L, "native.popup", "social", "org.example"));
    EXPECT_EQ(top + 1, lua_gettop(L));
    lua_setglobal(L, "provider");
    EXPECT_EQ("", Run(R"(
        local class = require("TavrinProvider.native.popup")
        assert(class._className == "TavrinProvider.native.popup")
        assert(provider:instanceOf(class) and provider:instanceOf(require("TavrinProvider")))
        assert(provider.name == "social" and provider.publisherId == "org.example")
    )"));

    Output output;
    // No class was defined for "nothing", so its base module cannot be loaded. The broken one
    // below does load but fails in new, and the two are told apart by the log text.
    EXPECT_EQ(0, TavrinLibraryProviderNew(L, "nothing", "p", "org.example"));
    // A provider class whose new fails.
    ASSERT_EQ("", Run("package.preload['TavrinProvider.broken'] = function() return { new = function() "
                      "error('no') end } end"));
    EXPECT_EQ(0, TavrinLibraryProviderNew(L, "broken", "p", "org.example"));
    // The loader reports a class it cannot make.
    ASSERT_EQ("", Run("package.loaded.TavrinProvider = { newClass = function() error('cannot') end }"));
    // Defining raises nothing even though newClass now fails; the error appears when the module is
    // required below. The replaced TavrinProvider stays in this state, so nothing that needs the
    // real class can follow in this test.
    TavrinLibraryProviderDefine(L, "later");
    lua_getglobal(L, "pcall");
    lua_getglobal(L, "require");
    lua_pushliteral(L, "TavrinProvider.later");
    // Calls pcall(require, name) and asks for no results. Whether require fails or not, nothing is
    // left on the stack for the comparison below.
    lua_pcall(L, 2, 0, 0);
    const std::string text = output.Take();
    EXPECT_EQ(top, lua_gettop(L));
    EXPECT_NE(std::string::npos, text.find("ERROR: Could not create a new provider {name=p, publisherId=org.example} "
                                           "for library (nothing). The base provider module does not exist.\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("ERROR: Could not create a new provider {name=p, publisherId=org.example} "
                                           "for library (broken). There was an error with the base provider.\n"))
        << text;
    EXPECT_NE(std::string::npos, text.find("ERROR: Could not define a new provider class (TavrinProvider.later).\n"))
        << text;
}

TEST(PluginInterfaceConstants, EventKeysNamesAndVersion)
{
    // Pairs each function with its expected string. The strings are part of the interface that
    // scripts see, so a changed one fails here. No Lua state is needed, hence a plain TEST.
    const std::pair<const char* (*)(void), const char*> keys[] = {
        {TavrinEventNameKey, "name"},
        {TavrinEventProviderKey, "provider"},
        {TavrinEventPhaseKey, "phase"},
        {TavrinEventTypeKey, "type"},
        {TavrinEventResponseKey, "response"},
        {TavrinEventIsErrorKey, "isError"},
        {TavrinEventErrorCodeKey, "errorCode"},
        {TavrinEventDataKey, "data"},
        {TavrinEventAdsRequestName, "adsRequest"},
        {TavrinEventGameNetworkName, "gameNetwork"},
        {TavrinEventPopupName, "popup"},
        {TavrinVersionBuildString, "2024.3709"},
    };
    for (const auto& key : keys) {
        EXPECT_STREQ(key.second, key.first());
    }
}

// ----------------------------------------------------------------------------
// The TavrinLua forwarding members that have edge cases of their own

TEST_F(PluginInterface, ContextReferencesAndEvents)
{
    // Before any context has been set the answer is null and not an error.
    EXPECT_EQ(nullptr, TavrinLuaGetContext(L));
    int context = 0;
    TavrinLuaInitializeContext(L, &context, nullptr);
    EXPECT_EQ(&context, TavrinLuaGetContext(L));
    luaL_newmetatable(L, "ctx");
    lua_pop(L, 1);
    // Setting the context again, now with the name of a metatable, must still let the same pointer
    // be read back. The metatable was registered just above under that name.
    TavrinLuaInitializeContext(L, &context, "ctx");
    EXPECT_EQ(&context, TavrinLuaGetContext(L));

    lua_pushinteger(L, 1);
    lua_pushinteger(L, 2);
    lua_pushinteger(L, 3);
    // With three values on the stack, -1 becomes 3. An index that is already positive comes back
    // unchanged.
    EXPECT_EQ(3, TavrinLuaNormalize(L, -1));
    EXPECT_EQ(2, TavrinLuaNormalize(L, 2));
    // A null reference matches nothing, and it may also be deleted, as done below.
    EXPECT_EQ(0, TavrinLuaEqualRef(L, nullptr, -1));
    TavrinLuaRef ref = TavrinLuaNewRef(L, 2);
    EXPECT_EQ(1, TavrinLuaEqualRef(L, ref, 2));
    // The reference was made to the value 2 and the top holds 3, so the comparison looks at the
    // value itself.
    EXPECT_EQ(0, TavrinLuaEqualRef(L, ref, -1));
    // Neither making nor comparing a reference may take a value off the stack or leave one on it.
    EXPECT_EQ(3, lua_gettop(L));
    TavrinLuaDeleteRef(L, ref);
    TavrinLuaDeleteRef(L, nullptr);
    lua_settop(L, 0);

    TavrinLuaNewEvent(L, "tap");
    TavrinLuaDispatchEvent(L, nullptr, 0);
    ASSERT_EQ(1, lua_gettop(L)) << "a null listener leaves the event";
    lua_getfield(L, -1, "name");
    EXPECT_STREQ("tap", lua_tostring(L, -1));
    lua_settop(L, 0);
    Output output;
    // Without a name no event is made and nothing is pushed, so there is nothing to pop before the
    // next step.
    TavrinLuaNewEvent(L, nullptr);
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_NE(std::string::npos,
              output.Take().find("ERROR: Lua::NewEvent: missing parameter (L: "));
}

TEST_F(PluginInterface, DispatchToTableListenerCallsTheMethodWithTheTable)
{
    // The method records the event name only if self is the listener table itself; otherwise got
    // becomes false and the final assert fails.
    ASSERT_EQ("", Run("listener = { tap = function(self, event) got = (self == listener) and event.name end }"));
    lua_getglobal(L, "listener");
    TavrinLuaRef ref = TavrinLuaNewRef(L, -1);
    lua_pop(L, 1);
    // The check needs the table on the stack, so the lambda pushes it, asks and pops it again. The
    // stack is then empty when the event is pushed.
    EXPECT_EQ(1, [&] {
        lua_getglobal(L, "listener");
        const int yes = TavrinLuaIsListener(L, -1, "tap");
        lua_pop(L, 1);
        return yes;
    }());
    // The event has to be on the top when it is dispatched. With a real listener it is used up, as
    // the empty stack shows, whereas a null listener leaves it in place.
    TavrinLuaNewEvent(L, "tap");
    TavrinLuaDispatchEvent(L, ref, 0);
    EXPECT_EQ(0, lua_gettop(L));
    EXPECT_EQ("", Run("assert(got == 'tap')"));
    TavrinLuaDeleteRef(L, ref);
}

// ----------------------------------------------------------------------------
// The plug-in library base

int sLibrariesAlive = 0;

// Counts its live objects, so a test can see when the state deletes a library. The derived test
// libraries inherit the counting.
class CountedLibrary : public Tavrin::LuaLibrary {
public:
    CountedLibrary() { ++sLibrariesAlive; }
    ~CountedLibrary() override { --sLibrariesAlive; }
};

class KeyedLibrary : public CountedLibrary {
public:
    const char* GetName() const override { return "keyed"; }
    // The list is static because a pointer to it leaves the function. The null pair ends it.
    const luaL_Reg* GetFunctions() const override
    {
        static const luaL_Reg functions[] = {{"self", Self}, {nullptr, nullptr}};
        return functions;
    }
    // Answers the one key "computed". For other keys it returns no result, so fields such as name
    // are still found in the class or the object.
    int ValueForKey(lua_State* L) override
    {
        const char* key = lua_tostring(L, 2);
        if (key && std::strcmp(key, "computed") == 0) {
            lua_pushinteger(L, 99);
            return 1;
        }
        return 0;
    }
    // Gets the library object back from the running function and checks its real type. The cast
    // also holds for ProviderLibrary, which derives from this class, so the same function serves
    // both.
    static int Self(lua_State* L)
    {
        lua_pushboolean(L, dynamic_cast<KeyedLibrary*>(Tavrin::LuaLibrary::GetLibrary(L)) != nullptr);
        return 1;
    }
};

// Inherits ValueForKey and so could answer "computed". That the test finds nil there shows that no
// extension was installed for a library with providers.
class ProviderLibrary : public KeyedLibrary {
public:
    lua_CFunction GetFactory() const override { return Factory; }
    static int Factory(lua_State* L)
    {
        luaL_dostring(L, "return require('TavrinLibrary'):new({ name = 'prov', publisherId = 'org.example', "
                         "version = 7, revision = 8, usesProviders = true })");
        return 1;
    }
};

// Refuses to start. OpenWrapper then returns 0 and the object still belongs to the caller, who has
// to delete it.
class RefusingLibrary : public CountedLibrary {
public:
    bool Initialize(lua_State*, void*) override { return false; }
};

TEST_F(PluginInterface, LibraryBaseDefaults)
{
    // May live on the C++ stack because it is never opened; an opened library is deleted by the
    // Lua state.
    CountedLibrary library;
    EXPECT_EQ(nullptr, library.GetName());
    EXPECT_STREQ(TAVRIN_DEFAULT_PUBLISHER_ID, library.GetPublisherId());
    EXPECT_EQ(0, library.GetVersion());
    EXPECT_EQ(0, library.GetRevision());
    EXPECT_EQ(nullptr, library.GetFactory());
    EXPECT_EQ(nullptr, library.GetFunctions());
}

TEST_F(PluginInterface, LibraryBaseOpensExtendsAndLivesWithTheState)
{
    // Reset because the counter is shared by all tests in the process.
    sLibrariesAlive = 0;
    // Allocated with new because a successful OpenWrapper hands the object to the state, which
    // deletes it on closing.
    KeyedLibrary* keyed = new KeyedLibrary();
    ASSERT_EQ(1, keyed->OpenWrapper(L));
    lua_setglobal(L, "keyed");
    ProviderLibrary* provider = new ProviderLibrary();
    ASSERT_EQ(1, provider->OpenWrapper(L));
    lua_setglobal(L, "prov");
    RefusingLibrary* refusing = new RefusingLibrary();
    EXPECT_EQ(0, refusing->OpenWrapper(L));
    delete refusing;

    // The raw string is interrupted to insert the publisher macro, and the compiler joins the
    // adjacent pieces. The quotes around the macro belong to the Lua text, so the script compares
    // against a string.
    EXPECT_EQ("", Run(R"(
        assert(keyed.name == "keyed" and keyed.publisherId == ")" TAVRIN_DEFAULT_PUBLISHER_ID R"(")
        assert(keyed.computed == 99, "the extension reaches ValueForKey")
        assert(keyed.self() == true, "functions get the library as upvalue 1")
        assert(prov.computed == nil, "a provider library gets no extension")
        assert(prov.self() == true)
    )"));
    // The factory's table became the metadata.
    ASSERT_NE(nullptr, provider->GetMetadata());
    // Name, version and revision come from the factory's table and not from GetName, which would
    // say "keyed". These reads must come before the state is closed, because closing deletes the
    // provider.
    EXPECT_STREQ("prov", provider->GetMetadata()->GetName());
    EXPECT_EQ(7, provider->GetMetadata()->GetVersion());
    EXPECT_EQ(8, provider->GetMetadata()->GetRevision());

    // The two opened libraries; the refused one has already been deleted by hand.
    EXPECT_EQ(2, sLibrariesAlive);
    lua_close(L);
    // Keeps TearDown from closing the state a second time.
    L = nullptr;
    EXPECT_EQ(0, sLibrariesAlive) << "the registry's boxes delete the libraries";
}

} // namespace
