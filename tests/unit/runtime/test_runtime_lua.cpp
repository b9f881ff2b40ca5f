// The Lua glue over a loaded game's state: dispatch to listeners and to the
// global Runtime, references, calls with C arguments, copies between states,
// the error path's report of non-string errors, and the runtime delegate.
#include "Vex_LinuxPlatform.h"
#include "Vex_LinuxRuntimeDelegate.h"
#include "Vex_Lua.h"
#include "Vex_LuaContext.h"
#include "Vex_Runtime.h"
#include "Vex_RuntimeEvents.h"

#include "Vex_FileUtils.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <string>

#include "lauxlib.h"
#include "lua.h"
#include "lualib.h"

namespace {

// A loaded game whose main.lua is given by the test.
class LuaGlueTest : public ::testing::Test {
protected:
    // Takes the place of a SetUp because each test brings its own main.lua, so it must be the
    // first call in a test. The script has run by the time it returns, and its globals can be read
    // through L.
    void Load(const char* mainSource)
    {
        fDir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/runtime-tmp/lua-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Vex_DeleteDirectory(fDir.c_str());
        Vex_MakeDirectory(fDir.c_str());
        Vex_WriteFile((fDir + "/main.lua").c_str(), mainSource, std::strlen(mainSource));
        fPlatform = new Vex::LinuxPlatform(nullptr, fDir, fDir + "/data");
        fRuntime = new Vex::Runtime(*fPlatform);
        fRuntime->SetDelegate(&fDelegate);
        fRuntime->SetProperty(Vex::Runtime::kLoadFromFileSystem, true);
        ASSERT_EQ(0, fRuntime->LoadApplication(Vex::Runtime::LoadParameters()));
        fRuntime->BeginRunLoop();
        // L belongs to the runtime and is gone once the runtime is deleted.
        L = fRuntime->L();
    }
    // Tolerates a runtime that the test has already deleted, provided the pointer was set to null.
    void TearDown() override
    {
        delete fRuntime;
        delete fPlatform;
    }
    // Reads a global as text and leaves the stack as it was. Numbers are converted, while other
    // values give their type in angle brackets, so an unset global reads "<nil>".
    std::string Global(const char* name)
    {
        lua_getglobal(L, name);
        // The text is copied into a std::string before the pop, since Lua guarantees the pointer
        // just while the value is on the stack.
        std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : std::string("<") + luaL_typename(L, -1) + ">";
        lua_pop(L, 1);
        return value;
    }

    std::string fDir;
    Vex::MRuntimeDelegate fDelegate;
    Vex::LinuxPlatform* fPlatform = nullptr;
    Vex::Runtime* fRuntime = nullptr;
    lua_State* L = nullptr;
};

// CallMethod takes a va_list, so this turns ordinary arguments into one. The object must be on top
// of the stack; the return value is the number of results.
int CallMethodWith(lua_State* L, const char* method, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = Vex::Lua::CallMethod(L, format, args, method);
    va_end(args);
    return n;
}

// Run through lua_pcall, because DispatchEvent raises a Lua error for such a table and an error
// outside a protected call would end the process. The reference arrives as light userdata.
int ProtectedDispatchToTableWithoutMethod(lua_State* L)
{
    Vex::Lua::Ref* ref = static_cast<Vex::Lua::Ref*>(lua_touserdata(L, 1));
    Vex::Lua::NewEvent(L, "tap");
    Vex::Lua::DispatchEvent(L, ref, 0);
    return 0;
}

TEST_F(LuaGlueTest, DispatchEventCallsFunctionAndTableListeners)
{
    Load("seen = ''\n"
         "function onTap(event) seen = seen .. 'f:' .. event.name .. ' ' end\n"
         "listener = { tap = function(self, event) seen = seen .. (self == listener and 't:' or '?:') .. event.name end }\n"
         "empty = {}\n");
    const int top = lua_gettop(L);
    lua_getglobal(L, "onTap");
    // The reference keeps the function reachable, so the stack copy can be popped right away.
    Vex::Lua::Ref* function = Vex::Lua::NewRef(L, -1);
    lua_pop(L, 1);
    lua_getglobal(L, "listener");
    Vex::Lua::Ref* table = Vex::Lua::NewRef(L, -1);
    lua_pop(L, 1);

    // NewEvent leaves the event on the stack and DispatchEvent consumes it, which the height check
    // below confirms.
    Vex::Lua::NewEvent(L, "tap");
    Vex::Lua::DispatchEvent(L, function, 0);
    Vex::Lua::NewEvent(L, "tap");
    Vex::Lua::DispatchEvent(L, table, 0);
    EXPECT_EQ(top, lua_gettop(L));
    // The 't:' part appears only if the table itself was passed as self.
    EXPECT_EQ("f:tap t:tap", Global("seen"));

    // A table without a method named like the event: the error names the event.
    lua_getglobal(L, "empty");
    Vex::Lua::Ref* empty = Vex::Lua::NewRef(L, -1);
    lua_pop(L, 1);
    lua_pushcfunction(L, ProtectedDispatchToTableWithoutMethod);
    lua_pushlightuserdata(L, empty);
    ASSERT_NE(0, lua_pcall(L, 1, 0, 0));
    EXPECT_NE(nullptr, std::strstr(lua_tostring(L, -1), "Table listener's property 'tap' is not a function"));
    lua_settop(L, top);

    // References live in the Lua state, so they are released before TearDown closes it.
    Vex::Lua::DeleteRef(L, function);
    Vex::Lua::DeleteRef(L, table);
    Vex::Lua::DeleteRef(L, empty);
}

TEST_F(LuaGlueTest, RuntimeDispatchLeavesOneResultEvenWhenAListenerFails)
{
    Load("Runtime:addEventListener('ping', function(event) return event.value == 1 end)\n"
         "Runtime:addEventListener('bad', function(event) error('listener failed') end)\n");
    const int top = lua_gettop(L);
    Vex::Lua::NewEvent(L, "ping");
    lua_pushinteger(L, 1);
    // The 1 is on top and the event just below it, hence index -2; setting the field pops the 1
    // and leaves the event ready for dispatch.
    lua_setfield(L, -2, "value");
    Vex::Lua::DispatchRuntimeEvent(L, 1);
    ASSERT_EQ(top + 1, lua_gettop(L));
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);

    Vex::Lua::NewEvent(L, "bad");
    Vex::Lua::DispatchRuntimeEvent(L, 1);
    ASSERT_EQ(top + 1, lua_gettop(L));
    // A failed listener yields nil in place of its result, so callers can pop one value either
    // way.
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    // No unhandledError listener is registered here, so the platform is told once.
    EXPECT_EQ(1, fPlatform->GetRuntimeErrorNoticeCount());
}

TEST_F(LuaGlueTest, NonStringErrorsAreReportedAndDispatched)
{
    Load("received = 'nothing'\n"
         "Runtime:addEventListener('unhandledError', function(event) received = event.errorMessage return true end)\n"
         "Runtime:addEventListener('fail', function() error({}) end)\n");
    Vex::Lua::NewEvent(L, "fail");
    // The error value is a table without any text, so a description of its type is put into
    // errorMessage. Returning true from the unhandledError listener marks the error as handled.
    Vex::Lua::DispatchRuntimeEvent(L, 0);
    EXPECT_EQ("(error object is a table value)", Global("received"));
    // The listener handled it: no notice.
    EXPECT_EQ(0, fPlatform->GetRuntimeErrorNoticeCount());
}

TEST_F(LuaGlueTest, CallMethodPushesArgumentsByFormat)
{
    Load("object = { greet = function(self, name, count, flag) return name .. count .. tostring(flag) .. tostring(self == object) end }\n");
    const int top = lua_gettop(L);
    lua_getglobal(L, "object");
    // In "sd>b" the letters before '>' describe the arguments, a string and an integer, and what
    // follows stands for one result.
    EXPECT_EQ(1, CallMethodWith(L, "greet", "sd>b", "x", 7));
    ASSERT_EQ(top + 1, lua_gettop(L));
    // The flag was not passed and so reads nil, and the final true shows that the object arrived
    // as self. The result is still a string: it is not converted to match the 'b'.
    EXPECT_STREQ("x7niltrue", lua_tostring(L, -1));
    lua_settop(L, top);

    // A missing method, or no function at all, calls nothing.
    lua_getglobal(L, "object");
    EXPECT_EQ(0, CallMethodWith(L, "missing", ">b"));
    lua_settop(L, top);
    lua_pushinteger(L, 1);
    EXPECT_EQ(0, Vex::Lua::CallFunction(L, ">b"));
    lua_settop(L, top);
}

TEST_F(LuaGlueTest, CopyTableKeepsOnlyPlainValues)
{
    Load("source = { 1, 'a', f = print, nested = { x = true }, [print] = 1 }\n"
         "source.self = source\n");
    // An independent state, so nothing can be shared with L and the values must really be copied.
    // The test closes it itself.
    lua_State* other = luaL_newstate();
    lua_getglobal(L, "source");
    Vex::Lua::CopyTable(other, L, -1);
    lua_pop(L, 1);
    ASSERT_TRUE(lua_istable(other, -1));
    lua_rawgeti(other, -1, 1);
    EXPECT_EQ(1, lua_tointeger(other, -1));
    // Each value read stays on the stack, so the table moves one place down every time: -1, then
    // -2, -3 and -4.
    lua_rawgeti(other, -2, 2);
    EXPECT_STREQ("a", lua_tostring(other, -1));
    lua_getfield(other, -3, "f");
    EXPECT_TRUE(lua_isnil(other, -1));
    lua_getfield(other, -4, "nested");
    lua_getfield(other, -1, "x");
    EXPECT_TRUE(lua_toboolean(other, -1));
    // Drops the values read so far and leaves the copied table at index 1.
    lua_settop(other, 1);
    // The self-reference is copied to a bounded depth, not forever.
    lua_getfield(other, -1, "self");
    EXPECT_TRUE(lua_istable(other, -1));
    lua_close(other);
}

TEST_F(LuaGlueTest, EqualRefComparesWithTheValueTheIndexNamedBefore)
{
    Load("a = {} b = {}\n");
    lua_getglobal(L, "a");
    Vex::Lua::Ref* ref = Vex::Lua::NewRef(L, -1);
    lua_getglobal(L, "b");
    EXPECT_TRUE(Vex::Lua::EqualRef(L, ref, -2));
    // With b on top, index -1 has to mean b. If it were looked up after the referenced value had
    // been pushed, it would name that value and compare equal to itself.
    EXPECT_FALSE(Vex::Lua::EqualRef(L, ref, -1));
    EXPECT_FALSE(Vex::Lua::EqualRef(L, nullptr, -1));
    lua_pop(L, 2);
    Vex::Lua::DeleteRef(L, ref);
}

TEST_F(LuaGlueTest, TheStateKnowsItsEngineFromCoroutinesToo)
{
    Load("co = coroutine.create(function() end)\n");
    lua_getglobal(L, "co");
    // A coroutine has its own lua_State pointer, different from L, yet must lead to the same
    // runtime, platform and main thread.
    lua_State* thread = lua_tothread(L, -1);
    EXPECT_EQ(fRuntime, Vex::LuaContext::GetRuntime(thread));
    EXPECT_EQ(fPlatform, Vex::LuaContext::GetPlatform(thread));
    EXPECT_EQ(L, Vex::Lua::GetMainThread(thread));
    lua_pop(L, 1);
}

TEST_F(LuaGlueTest, AHolderTellsWhenTheStateIsGone)
{
    Load("");
    // The holder is a separate object that outlives the runtime, so it can still be asked after
    // the state has closed.
    const Vex::LuaStateHolder holder = fRuntime->VMContext().GetStateHolder();
    EXPECT_EQ(L, holder.GetLuaState());
    delete fRuntime;
    // Keeps TearDown from deleting the runtime a second time.
    fRuntime = nullptr;
    EXPECT_FALSE(holder.IsValid());
    EXPECT_EQ(nullptr, holder.GetLuaState());
}

// The table covers no application at all, one without metadata, an appId of the wrong type and a
// usable one. A number such as 5 is replaced by the delegate's name, while the string 'x' is kept.
TEST(LinuxRuntimeDelegate, GivesAnApplicationIdentifierWhenConfigHasNone)
{
    const struct {
        const char* config;
        const char* appId;
    } cases[] = {
        {"", "game"},
        {"application = {}", "game"},
        {"application = { metadata = { appId = 5 } }", "game"},
        {"application = { metadata = { appId = 'x' } }", "x"},
    };
    const std::string dir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/runtime-tmp/delegate";
    Vex::LinuxPlatform platform(nullptr, dir, dir + "/data");
    Vex::Runtime runtime(platform);
    Vex::LinuxRuntimeDelegate delegate("game");
    for (const auto& c : cases) {
        // A new state per row, because application is a global and would carry over to the next
        // one.
        lua_State* L = luaL_newstate();
        ASSERT_EQ(0, luaL_dostring(L, c.config));
        // A marker value: if the stack still holds one entry after the call, the delegate has
        // cleaned up after itself.
        lua_pushinteger(L, 42);
        delegate.DidLoadConfig(runtime, L);
        EXPECT_EQ(1, lua_gettop(L)) << c.config;
        ASSERT_EQ(0, luaL_dostring(L, "return application.metadata.appId")) << c.config;
        EXPECT_STREQ(c.appId, lua_tostring(L, -1)) << c.config;
        lua_close(L);
    }
}

} // namespace
