// Lua listeners held as resources, through a running Runtime: calls, table
// methods, results, release, and a Runtime that is gone before its listeners.
#include "Vex_LuaResource.h"

#include "Vex_Event.h"
#include "Vex_FileUtils.h"
#include "Vex_LinuxPlatform.h"
#include "Vex_LuaContext.h"
#include "Vex_Runtime.h"
#include "Vex_RuntimeDelegate.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

#include "lua.h"
#include "lauxlib.h"

namespace {

// Drives Vex::LuaResource, Vex::LuaResourceHolder and Vex::LuaTableIterator against the Lua state
// of a real Vex::Runtime. The fixture builds a scratch game directory, then the platform, then the
// runtime, and borrows the runtime's state as L. Tests turn a Lua expression into a resource,
// dispatch a CompletionEvent at it, and read the effect back from Lua globals or from the stack
// height. This counter lives outside Lua, so it can still show whether a listener ran once the
// state is closed.
int sNativeCalls = 0;

int CountingListener(lua_State*) {
    ++sNativeCalls;
    return 0;
}

// A running game (empty main.lua) on a platform without a screen.
class ListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The counter is a file global that outlives the fixture object, so a count left by an
        // earlier test has to be cleared here.
        sNativeCalls = 0;
        fGameDir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/listener-tmp/" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The directory carries the test's name, so tests do not share files. Leftovers of an
        // earlier run are deleted before it is made again.
        Vex_DeleteDirectory(fGameDir.c_str());
        Vex_MakeDirectory(fGameDir.c_str());
        Vex_WriteFile((fGameDir + "/main.lua").c_str(), "", 0);
        fPlatform.reset(new Vex::LinuxPlatform(nullptr, fGameDir, fGameDir + "/data"));
        // The runtime is built over a reference to the platform, so the platform has to exist
        // first and go last; TearDown resets them in that order.
        fRuntime.reset(new Vex::Runtime(*fPlatform));
        ASSERT_TRUE(fRuntime->IsValid());
        fRuntime->SetDelegate(&fDelegate);
        fRuntime->SetProperty(Vex::Runtime::kLoadFromFileSystem, true);
        ASSERT_EQ(0, fRuntime->LoadApplication(Vex::Runtime::LoadParameters()));
        fRuntime->BeginRunLoop();
        // L is borrowed from the runtime and dangles as soon as fRuntime is reset.
        L = fRuntime->L();
        lua_pushcfunction(L, CountingListener);
        lua_setglobal(L, "countingListener");
    }
    void TearDown() override {
        // A test may already have reset the runtime itself; resetting an empty unique_ptr does
        // nothing.
        fRuntime.reset();
        fPlatform.reset();
    }

    const Vex::LuaStateHolder& Holder() const { return fRuntime->VMContext().GetStateHolder(); }

    // A resource over the value of a Lua expression.
    Vex::LuaResource* Resource(const char* expression) {
        std::string code = std::string("return ") + expression;
        EXPECT_EQ(0, luaL_dostring(L, code.c_str()));
        // The resource is built from the value on top of the stack, which is popped right after,
        // so it has to hold a reference of its own. The caller owns the returned pointer. A failed
        // expression is only recorded by EXPECT, and the resource then wraps the error message.
        Vex::LuaResource* resource = new Vex::LuaResource(Holder(), -1);
        lua_pop(L, 1);
        return resource;
    }

    void Run(const char* code) {
        // A failed ASSERT leaves only this helper, and the test carries on. On success the whole
        // stack is cleared, so a test must not keep values there across a call.
        ASSERT_EQ(0, luaL_dostring(L, code)) << lua_tostring(L, -1);
        lua_settop(L, 0);
    }

    std::string Global(const char* name) {
        lua_getglobal(L, name);
        // lua_isstring also accepts numbers, so a count of 11 reads as "11". Other types give
        // their type name, such as "nil" or "function", and booleans are replaced below by "true"
        // or "false".
        std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : lua_typename(L, lua_type(L, -1));
        if (lua_isboolean(L, -1)) {
            value = lua_toboolean(L, -1) ? "true" : "false";
        }
        lua_pop(L, 1);
        return value;
    }

    std::string fGameDir;
    Vex::MRuntimeDelegate fDelegate;
    // Declared before fRuntime, so implicit destruction would also take the runtime down first.
    std::unique_ptr<Vex::LinuxPlatform> fPlatform;
    std::unique_ptr<Vex::Runtime> fRuntime;
    lua_State* L = nullptr;
};

} // namespace

TEST_F(ListenerTest, FunctionListenerReceivesTheEvent) {
    Run("received = nil function onCompletion(e) received = e.name end");
    std::unique_ptr<Vex::LuaResource> resource(Resource("onCompletion"));
    EXPECT_TRUE(resource->HasListener());
    EXPECT_EQ(L, resource->GetLuaState());

    int top = lua_gettop(L);
    EXPECT_EQ(0, resource->DispatchEvent(Vex::CompletionEvent()));
    EXPECT_EQ(top, lua_gettop(L));
    EXPECT_EQ("completion", Global("received"));
}

TEST_F(ListenerTest, TableListenerMethodGetsSelfAndEvent) {
    Run("listener = {} function listener:completion(e) selfOk = (self == listener) got = e.name end");
    std::unique_ptr<Vex::LuaResource> resource(Resource("listener"));

    Vex::CompletionEvent event;
    int top = lua_gettop(L);
    // The return value counts the arguments, self and event, and not the method beneath them: 2 is
    // returned while 3 values are pushed.
    EXPECT_EQ(2, resource->PushListener(event));
    EXPECT_EQ(top + 3, lua_gettop(L)) << "method, self, event";
    EXPECT_TRUE(lua_isfunction(L, top + 1));
    EXPECT_TRUE(lua_istable(L, top + 2));
    lua_settop(L, top);

    EXPECT_EQ(0, resource->DispatchEvent(event));
    EXPECT_EQ("true", Global("selfOk"));
    EXPECT_EQ("completion", Global("got"));
}

TEST_F(ListenerTest, TableWithoutTheMethodReportsAttemptToCall) {
    // The event looks for a field named completion; this table has only other, so the value that
    // gets called is nil.
    std::unique_ptr<Vex::LuaResource> resource(Resource("{other = function() end}"));
    int top = lua_gettop(L);
    int status = resource->DispatchEvent(Vex::CompletionEvent());
    EXPECT_NE(0, status);
    ASSERT_EQ(top + 1, lua_gettop(L)) << "the error object is left for the caller";
    std::string message = lua_tostring(L, -1);
    EXPECT_NE(std::string::npos, message.find("attempt to call")) << message;
    lua_settop(L, top);
}

TEST_F(ListenerTest, RequestedResultsStayOnTheStack) {
    std::unique_ptr<Vex::LuaResource> resource(Resource("function(e) return e.name == 'completion', 7 end"));
    int top = lua_gettop(L);
    // The second argument is the number of results wanted. They arrive in order, so true is at -2
    // and 7 at -1.
    ASSERT_EQ(0, resource->DispatchEvent(Vex::CompletionEvent(), 2));
    ASSERT_EQ(top + 2, lua_gettop(L));
    EXPECT_TRUE(lua_toboolean(L, -2));
    EXPECT_EQ(7, lua_tointeger(L, -1));
    lua_settop(L, top);
}

TEST_F(ListenerTest, NoValueHoldsNothingAndNeverDispatches) {
    Vex::LuaResource resource(Holder(), Vex::LuaResource::kNoValue);
    EXPECT_FALSE(resource.HasListener());
    int top = lua_gettop(L);
    EXPECT_EQ(0, resource.PushListener(Vex::CompletionEvent()));
    // The status is 0 here as well, so 0 alone does not prove that a listener ran.
    EXPECT_EQ(0, resource.DispatchEvent(Vex::CompletionEvent()));
    EXPECT_EQ(top, lua_gettop(L));
}

TEST_F(ListenerTest, ReleasingDropsTheReference) {
    // A table with weak values does not keep its function alive, so weak[1] turns nil at a full
    // collection once no strong reference remains.
    Run("weak = setmetatable({}, {__mode = 'v'}) weak[1] = function() end");
    Vex::LuaResource* resource = Resource("weak[1]");
    Run("collectgarbage('collect') kept = weak[1]");
    EXPECT_EQ("function", Global("kept")) << "the resource keeps its listener alive";
    // The global kept is a strong reference too. It must go before the second collection, or the
    // function would survive the deleted resource.
    Run("kept = nil");

    delete resource;
    Run("collectgarbage('collect') kept = weak[1]");
    EXPECT_EQ("nil", Global("kept")) << "the reference was released";
}

TEST_F(ListenerTest, ListenerWhoseStateIsGoneIsReleasedWithoutACall) {
    // Both forms lead to the same C function, one directly and one through the completion field,
    // so one dispatch each makes the counter 2.
    std::unique_ptr<Vex::LuaResource> function(Resource("countingListener"));
    std::unique_ptr<Vex::LuaResource> table(Resource("{completion = countingListener}"));
    ASSERT_EQ(0, function->DispatchEvent(Vex::CompletionEvent()));
    ASSERT_EQ(0, table->DispatchEvent(Vex::CompletionEvent()));
    ASSERT_EQ(2, sNativeCalls);

    // The Runtime goes first: its Lua context closes the state and invalidates the token.
    fRuntime.reset();
    L = nullptr;

    EXPECT_EQ(nullptr, function->GetLuaState());
    EXPECT_FALSE(function->IsValid());
    EXPECT_EQ(0, function->PushListener(Vex::CompletionEvent()));
    EXPECT_EQ(0, function->DispatchEvent(Vex::CompletionEvent()));
    // Even with one result requested the call returns 0, as there is no stack left to put a result
    // on.
    EXPECT_EQ(0, table->DispatchEvent(Vex::CompletionEvent(), 1));
    EXPECT_EQ(2, sNativeCalls) << "nothing was called after the state closed";

    // Releasing touches no Lua state (a freed state would be used here otherwise).
    function.reset();
    table.reset();
    EXPECT_EQ(2, sNativeCalls);
}

TEST_F(ListenerTest, HolderReplacesAndDeletesItsResource) {
    Run("count = 0 function first() count = count + 1 end function second() count = count + 10 end");
    Vex::LuaResourceHolder holder;
    EXPECT_EQ(0, holder.DispatchEvent(Vex::CompletionEvent())) << "no resource: nothing happens";
    holder.SetResource(Resource("first"));
    holder.DispatchEvent(Vex::CompletionEvent());
    holder.SetResource(Resource("second"));
    holder.DispatchEvent(Vex::CompletionEvent());
    // first adds 1 and second adds 10, so 11 means that each ran once and that the replaced
    // resource was not called again.
    EXPECT_EQ("11", Global("count"));
    holder.SetResource(holder.GetResource());  // the same resource again is kept
    holder.DispatchEvent(Vex::CompletionEvent());
    // One more call of second gives 11 + 10 = 21, which shows that the resource survived being set
    // over itself.
    EXPECT_EQ("21", Global("count"));
}

TEST_F(ListenerTest, TableIteratorReadsStringPairsAndRestoresTheStack) {
    ASSERT_EQ(0, luaL_dostring(L, "return {a = 'x', b = 2, [3] = 'three', c = {}}"));
    int top = lua_gettop(L);
    std::set<std::string> pairs;
    {
        // The inner block ends the iterator's life before the stack height is compared.
        Vex::LuaTableIterator it(L, -1);
        while (it.Next()) {
            std::string key = it.Key() ? it.Key() : "<none>";
            std::string value = it.Value() ? it.Value() : "<none>";
            pairs.insert(key + "=" + value);
        }
        EXPECT_FALSE(it.Next()) << "stays at the end";
    }
    EXPECT_EQ(top, lua_gettop(L));
    // The number value 2 is read as text, the number key 3 yields no key, and the table under c
    // yields no value. A set is compared because Lua promises no order of traversal.
    EXPECT_EQ((std::set<std::string>{"a=x", "b=2", "<none>=three", "c=<none>"}), pairs);
    {
        lua_pushnumber(L, 1);
        Vex::LuaTableIterator notATable(L, -1);
        EXPECT_FALSE(notATable.Next());
    }
    lua_settop(L, 0);
}
