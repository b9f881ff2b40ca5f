// The engine's embedded Lua modules: generated chunks, preload openers, and
// the behaviour of the "init", "shell", "runtime", "launchpad" and "json" chunks
// in a plain Lua state of the engine's core.
#include "Vex_BundledModules.h"
#include "Vex_EmbeddedModuleList.h"
#include "Vex_LuaProxy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"

// The tests load embedded Lua chunks into new states and check what they do, mostly through assert
// calls in Lua source whose error text travels back to C++ as a string, where an empty one means
// success. Two tests walk the module table, and the others drive single chunks through their
// loaders or through require. Whatever a chunk picks up while it loads, such as preloads, a system
// table or the proxy functions, has to be in the state before the chunk runs. Values that outlast
// one Run call are kept in Lua globals, because the helper empties the stack each time.
extern "C" int luaopen_plugin_openssl(lua_State* L);

namespace {

// A Lua state with the standard libraries; Run() executes Lua code in a
// protected call and returns "" on success or the error message.
struct LuaState {
    // The initializer runs before the constructor body, so luaL_openlibs already has a state to
    // fill.
    lua_State* L = luaL_newstate();
    LuaState() { luaL_openlibs(L); }
    // Closing the state also runs the finalizers of userdata still in it. C++ objects that such
    // userdata refers to must therefore be declared before the LuaState, so that they are
    // destroyed after it.
    ~LuaState() { lua_close(L); }
    // The struct owns L. A copy would hold the same pointer, and the state would be closed twice.
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    std::string Run(const std::string& code) {
        std::string error;
        // The short circuit means lua_pcall runs only after the code compiled. Both kinds of
        // failure leave one error value on top of the stack, so the same lines read either. The
        // chunk name "=test" makes Lua prefix messages with "test:" and the line within the
        // string.
        if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            const char* s = lua_tostring(L, -1);
            // An error value that is neither a string nor a number, such as a table, gives a null
            // pointer here. The placeholder text keeps null out of std::string and still counts as
            // a failure.
            error = s ? s : "(non-string error)";
        }
        // This drops everything on the stack, including values a caller pushed earlier. Tests read
        // results from globals after the call and must not keep stack slots across it.
        lua_settop(L, 0);
        return error.empty() ? "" : error;
    }

    // Loads and runs an embedded chunk with no arguments.
    std::string RunChunk(lua_CFunction loader) {
        std::string error;
        // The loader returns 0 with the chunk's function on top, which is just what lua_pcall
        // needs for a call with no arguments. With another status the top holds the error message,
        // so syntax and runtime failures are reported alike.
        if (loader(L) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            const char* s = lua_tostring(L, -1);
            error = s ? s : "(non-string error)";
        }
        lua_settop(L, 0);
        return error;
    }
};

// Each chunk must begin with exactly these 12 bytes. The first test compares them one for one and
// also requires the chunk to be longer than the header.
const unsigned char kEngineHeader[12] = {0x1b, 0x4c, 0x75, 0x61, 0x51, 0x00, 0x01, 0x04, 0x04, 0x04, 0x08, 0x00};

}  // namespace

// --- Generated chunks ----------------------------------------------------------

TEST(EmbeddedModules, EveryChunkIsInTheEngineFormatAndLoads) {
    size_t count = 0;
    const Vex::EmbeddedModule* modules = Vex::GetEmbeddedModules(&count);
    // Without a lower bound, an empty table would let the loop below pass without checking a
    // single module.
    ASSERT_GE(count, 6u);
    for (size_t i = 0; i < count; ++i) {
        const Vex::EmbeddedModule& m = modules[i];
        // Adds the module's name to failure messages from this iteration, since the same
        // assertions run for each table entry.
        SCOPED_TRACE(m.name);
        size_t size = 0;
        const unsigned char* bytes = m.getter(&size);
        // These two checks are fatal because memcmp on the following line reads 12 bytes through
        // the pointer. A null pointer or a shorter chunk has to stop the test first.
        ASSERT_NE(nullptr, bytes);
        ASSERT_GT(size, sizeof kEngineHeader);
        EXPECT_EQ(0, std::memcmp(bytes, kEngineHeader, sizeof kEngineHeader));

        // The loader pushes a function, without line information unless the
        // build keeps it.
        LuaState s;
        // The status is checked before the stack is used, because after a failure the top holds a
        // message instead of a function. That message is what the assertion prints.
        ASSERT_EQ(0, m.loader(s.L)) << lua_tostring(s.L, -1);
        ASSERT_TRUE(lua_isfunction(s.L, -1));
        lua_getglobal(s.L, "debug");
        lua_getfield(s.L, -1, "getinfo");
        // The stack now holds the chunk, the debug table and getinfo, so index -3 is the chunk. It
        // is copied as the first argument of debug.getinfo, and the option "L" asks for the table
        // of active lines.
        lua_pushvalue(s.L, -3);
        lua_pushstring(s.L, "L");
        ASSERT_EQ(0, lua_pcall(s.L, 2, 1, 0));
        lua_getfield(s.L, -1, "activelines");
        // A nil key starts a traversal. lua_next returns 0 for an empty table, so one step is
        // enough to tell whether any line information survived, and the result must equal the
        // build's constant in both directions.
        lua_pushnil(s.L);
        EXPECT_EQ(Vex::kEmbeddedModulesKeepDebugInfo, lua_next(s.L, -2) != 0) << "line information";

        // The lookup must return the address of the table's own entry, so comparing pointers is
        // enough. It also catches two entries with the same name, because a search by name can
        // return only one of them.
        EXPECT_EQ(&m, Vex::FindEmbeddedModule(m.name));
        EXPECT_EQ(m.loader, Vex::GetEmbeddedModuleLoader(m.name));
        // A module has both a preload name and an opener, or neither.
        EXPECT_EQ(m.preloadName != nullptr, m.opener != nullptr);
    }
    // Unknown names and a null name are ordinary misses that give null, not errors.
    EXPECT_EQ(nullptr, Vex::FindEmbeddedModule("nosuchmodule"));
    EXPECT_EQ(nullptr, Vex::FindEmbeddedModule(nullptr));
    EXPECT_EQ(nullptr, Vex::GetEmbeddedModuleLoader("nosuchmodule"));

    // The named getter and the table agree.
    size_t size = 0;
    // The getter takes a null size pointer when the caller wants only the bytes. Equal addresses
    // show that the named function and the table entry hand out the same storage.
    EXPECT_EQ(Vex::luaget_init(&size), Vex::FindEmbeddedModule("init")->getter(nullptr));
    EXPECT_EQ(Vex::luaload_json, Vex::GetEmbeddedModuleLoader("json"));
    EXPECT_EQ(Vex::luapreload_json, Vex::FindEmbeddedModule("json")->opener);
    EXPECT_STREQ("json", Vex::FindEmbeddedModule("json")->preloadName);
    // init, shell and runtime have no preload name and therefore, by the pairing checked in the
    // loop, no opener. The tests below start them through their loaders instead of require.
    EXPECT_EQ(nullptr, Vex::FindEmbeddedModule("init")->preloadName);
    EXPECT_EQ(nullptr, Vex::FindEmbeddedModule("shell")->preloadName);
    EXPECT_EQ(nullptr, Vex::FindEmbeddedModule("runtime")->preloadName);
}

TEST(EmbeddedModules, EveryChunkRunsInAPlainState) {
    size_t count = 0;
    const Vex::EmbeddedModule* modules = Vex::GetEmbeddedModules(&count);
    for (size_t i = 0; i < count; ++i) {
        SCOPED_TRACE(modules[i].name);
        // A new state for each module keeps a chunk from passing only because an earlier one left
        // a global or a loaded package behind.
        LuaState s;
        Vex::RegisterEmbeddedPreloads(s.L);  // chunks may require each other
        Vex::PreloadEngineModules(s.L);      // and the bundled modules (re needs lpeg,
        Vex_PreloadNetworkModules(s.L);      // socket needs socket.core,
        lua_pushcfunction(s.L, luaopen_plugin_openssl);  // LuaSec's parts its natives)
        // Runs the native opener and discards its results. The call is unprotected, so an error in
        // it would reach Lua's panic handler and not a test assertion.
        lua_call(s.L, 0, 0);
        EXPECT_EQ("", s.RunChunk(modules[i].loader));
    }
}

TEST(EmbeddedModules, PreloadsOpenTheirChunksThroughRequire) {
    LuaState s;
    // The returned count is pinned, so a change in the number of modules with a preload name has
    // to be matched here. The stack check after it shows that registration leaves nothing behind.
    EXPECT_EQ(38, Vex::RegisterEmbeddedPreloads(s.L));
    EXPECT_EQ(0, lua_gettop(s.L));
    // The two version strings prove the separation: had json changed dkjson's table in place,
    // dkjson.version would read "dkjson 2.6-1" too. The second require must return the cached
    // table. The launchpad chunk returns the same table that it stores in the global
    // TavrinLaunchAnalytics.
    EXPECT_EQ("", s.Run(R"lua(
        assert(type(package.preload.json) == "function")
        local json, dkjson = require("json"), require("dkjson")
        assert(json ~= dkjson, "json must not share dkjson's table")
        assert(dkjson.version == "dkjson 2.6", dkjson.version)
        assert(json.version == "dkjson 2.6-1", json.version)
        assert(require("json") == json)
        local launchpad = require("launchpad")
        assert(launchpad == TavrinLaunchAnalytics)
        assert(launchpad.launchAnalytics() == "none")
    )lua"));

    // The opener passes require's arguments to the chunk.
    EXPECT_EQ("", s.Run(R"lua(
        package.loaded.launchpad = nil
        assert(require("launchpad").launchAnalytics() == "none")
    )lua"));

    // Without the package library nothing is registered.
    lua_State* bare = luaL_newstate();
    EXPECT_EQ(0, Vex::RegisterEmbeddedPreloads(bare));
    // The early exit must leave the stack balanced too, even though the lookup of the package
    // library found nothing to work with.
    EXPECT_EQ(0, lua_gettop(bare));
    lua_close(bare);
}

TEST(EmbeddedModules, OpenerReportsALoaderFailure) {
    LuaState s;
    // The outer function plays the part of a preload opener. The inner one is a loader that fails
    // as a real one would, with a message on the stack and a non-zero status. Neither lambda
    // captures anything, which is what allows them to convert to lua_CFunction.
    lua_pushcfunction(s.L, [](lua_State* L) -> int {
        return Vex::OpenEmbeddedModule(L, [](lua_State* L2) -> int {
            lua_pushstring(L2, "bad chunk");
            return LUA_ERRSYNTAX;
        });
    });
    lua_pushstring(s.L, "mod");
    // The single argument is the module name that require would pass. OpenEmbeddedModule has to
    // turn the loader's status into a Lua error and keep the message as it is, with no position or
    // other text added.
    ASSERT_NE(0, lua_pcall(s.L, 1, 1, 0));
    EXPECT_STREQ("bad chunk", lua_tostring(s.L, -1));
}

// --- shell, runtime, launchpad ---------------------------------------------------

TEST(EmbeddedModules, ShellCallsOnShellCompleteOnceWithNoObject) {
    LuaState s;
    // The chunk is loaded but not run. Its function becomes the global shell, so the Lua code
    // below can call it with its own arguments, which RunChunk cannot pass.
    ASSERT_EQ(0, Vex::luaload_shell(s.L));
    lua_setglobal(s.L, "shell");
    // select("#", ...) counts the arguments, so a callback given an explicit nil would yield 1 and
    // fail. A check for a nil parameter could not tell the two cases apart.
    EXPECT_EQ("", s.Run(R"lua(
        local calls, args = 0, nil
        shell({ overlay = {}, onShellComplete = function(...)
            calls = calls + 1
            args = select("#", ...)
        end })
        assert(calls == 1, "calls " .. calls)
        assert(args == 0, "arguments " .. args)
        shell(nil)   -- no table: nothing to call, no error
    )lua"));
}

TEST(EmbeddedModules, RuntimeBuildsTheImageSuffixTable) {
    LuaState s;
    ASSERT_EQ("", s.RunChunk(Vex::luaload_runtime));
    // Of six entries three survive, ordered by ascending scale: 1.5, 2, 4. The key 3 is not a
    // string, "x" is not a number, and 0/0 is NaN, which has no order and would upset a sort. When
    // no entry qualifies, as with { [1] = 2 }, the result is nil and not an empty table, so
    // callers can test it directly.
    EXPECT_EQ("", s.Run(R"lua(
        local t = _createImageSuffixTable({ ["@4x"] = 4, ["@2x"] = 2, ["@1.5x"] = 1.5,
                                            [3] = 3, bad = "x", nan = 0/0 })
        assert(#t == 3, #t)
        assert(t[1].suffix == "@1.5x" and t[1].scale == 1.5)
        assert(t[2].suffix == "@2x" and t[2].scale == 2)
        assert(t[3].suffix == "@4x" and t[3].scale == 4)
        assert(_createImageSuffixTable({}) == nil)
        assert(_createImageSuffixTable({ [1] = 2 }) == nil)
        assert(_createImageSuffixTable(nil) == nil)
    )lua"));
}

// --- init: library helpers ---------------------------------------------------------

TEST(EmbeddedInit, LibraryHelpers) {
    LuaState s;
    // init runs here without system or display tables, so it must tolerate their absence. All the
    // cases share this one state.
    ASSERT_EQ("", s.RunChunk(Vex::luaload_init));
    struct Case {
        const char* expression;
        const char* expected;  // tostring of the result
    };
    // Halves round up, as floor(x + 0.5) does: -2.5 gives floor(-2.0) = -2, while -2.51 gives
    // floor(-2.01) = -3. table.copy joins its arguments and stops reading each at its first nil,
    // so {3, nil, 5} adds only the 3. Helpers given a value of the wrong type answer nil instead
    // of raising an error.
    const Case cases[] = {
        {"table.indexOf({10, 20, 30, 20}, 20)", "2"},
        {"table.indexOf({10, 20}, 99)", "nil"},
        {"table.indexOf({}, nil)", "nil"},
        {"table.indexOf('abc', 'a')", "nil"},
        {"table.indexOf(nil, 1)", "nil"},
        {"table.concat(table.copy({1, 2}, {3, nil, 5}, {}, {6}), ',')", "1,2,3,6"},
        {"#table.copy()", "0"},
        {"table.concat(table.copy({'a', 'b'}), ',')", "a,b"},
        {"(function() local t = {1}; return table.copy(t) ~= t end)()", "true"},
        {"math.round(2.5)", "3"},
        {"math.round(2.49)", "2"},
        {"math.round(-2.5)", "-2"},
        {"math.round(-2.51)", "-3"},
        {"string.starts('hello', 'he')", "true"},
        {"string.starts('hello', 'lo')", "false"},
        {"string.starts('he', 'hello')", "false"},
        {"string.starts('hello', '')", "true"},
        {"('hello'):starts('hell')", "true"},
        {"string.ends('hello', 'lo')", "true"},
        {"string.ends('hello', 'he')", "false"},
        {"string.ends('lo', 'hello')", "false"},
        {"string.ends('hello', '')", "true"},
        {"string.ends('', '')", "true"},
        {"('hello'):ends('hello')", "true"},
        {"#cloneArray({1, 2, 3})", "3"},
        {"type(Runtime)", "table"},
        {"Runtime._G == _G", "true"},
        {"Runtime.verifyListener(print, 'x') == print", "true"},
        {"Runtime.verifyListener({x = print}, 'x') ~= nil", "true"},
        {"Runtime.verifyListener({x = 1}, 'x')", "nil"},
        {"Runtime.verifyListener(42, 'x')", "nil"},
        {"Runtime.callListener(function(a, b) return a + b end, 'n', 2, 3)", "5"},
        {"Runtime.callListener({n = function(self, a) return self.k + a end, k = 10}, 'n', 5)", "15"},
        {"select('#', Runtime.callListener({}, 'n', 5))", "0"},
        {"getmetatable(Runtime.Object:new({})) == Runtime.Object", "true"},
        {"collectgarbage('count') > 0", "true"},
        {"collectgarbage('collectlua')", "0"},
        {"collectgarbage('collectorphans')", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        // tostring makes nil, booleans and numbers comparable as text. It raises an error when
        // given no value at all, which is why the case for a listener table without the method
        // counts its results with select('#').
        EXPECT_EQ("", s.Run(std::string("result = tostring(") + c.expression + ")"));
        lua_getglobal(s.L, "result");
        const char* got = lua_tostring(s.L, -1);
        // If the expression raised an error, result is still nil and lua_tostring gives null,
        // which is shown as "(error)".
        EXPECT_STREQ(c.expected, got ? got : "(error)");
        lua_pop(s.L, 1);
        // Clearing the global keeps a case that fails from reading the answer of the case before
        // it.
        s.Run("result = nil");
    }
}

// --- init: event dispatch -----------------------------------------------------------

namespace {

// Dispatcher cases run against the global Runtime and against a plain table
// made a dispatcher with system.newEventDispatcher.
const char* kDispatcherCases = R"lua(
local d = ...
local log = {}
local function f1(e) log[#log + 1] = "f1:" .. e.name end
local function f2(e) log[#log + 1] = "f2:" .. e.name; return "f2" end

-- Duplicates are allowed; removing once leaves one registration.
assert(d:addEventListener("tap", f1) == true)
assert(d:addEventListener("tap", f1) == true)
assert(d:removeEventListener("tap", f1) == true)
assert(d:hasEventListener("tap", f1) == true)
assert(d:dispatchEvent({ name = "tap" }) == false)
assert(#log == 1 and log[1] == "f1:tap", table.concat(log, " "))
assert(d:removeEventListener("tap", f1) == true)
assert(d:hasEventListener("tap", f1) == false)
assert(d:removeEventListener("tap", f1) == nil)
assert(not d:respondsToEvent("tap"))

-- Function listeners before table listeners; the table's method named like
-- the event gets (table, event); the last true result is returned.
log = {}
local t = { tag = "t" }
function t.touch(self, e) log[#log + 1] = "t:" .. self.tag .. ":" .. e.phase; return true end
d:addEventListener("touch", t)
d:addEventListener("touch", f2)
assert(d:respondsToEvent("touch"))
assert(d:dispatchEvent({ name = "touch", phase = "began" }) == true)
assert(table.concat(log, " ") == "f2:touch t:t:began", table.concat(log, " "))
assert(d:hasEventListener("touch", t))
d:removeEventListener("touch", t)
d:removeEventListener("touch", f2)
log = {}
assert(d:dispatchEvent({ name = "touch" }) == false)
assert(#log == 0)

-- A table without the method is skipped.
d:addEventListener("key", {})
assert(d:dispatchEvent({ name = "key" }) == false)

-- A listener that removes a later one during the dispatch: the later one is not
-- called. A listener added during the dispatch is not called in it.
log = {}
local late
local function remover(e) log[#log + 1] = "remover"; d:removeEventListener("drag", late) end
late = function(e) log[#log + 1] = "late" end
local function adder(e) log[#log + 1] = "adder"; d:addEventListener("drag", f1) end
d:addEventListener("drag", remover)
d:addEventListener("drag", late)
d:addEventListener("drag", adder)
d:dispatchEvent({ name = "drag" })
assert(table.concat(log, " ") == "remover adder", table.concat(log, " "))
log = {}
d:dispatchEvent({ name = "drag" })
assert(table.concat(log, " ") == "remover adder f1:drag", table.concat(log, " "))

-- A removed table listener is skipped too.
log = {}
local t2 = { swipe = function() log[#log + 1] = "t2" end }
local t1 = { swipe = function() log[#log + 1] = "t1"; d:removeEventListener("swipe", t2) end }
d:addEventListener("swipe", t1)
d:addEventListener("swipe", t2)
d:dispatchEvent({ name = "swipe" })
assert(table.concat(log, " ") == "t1", table.concat(log, " "))

-- With no listener the dispatcher itself is the listener when it has a field
-- named like the event.
log = {}
d.ping = function(self, e) log[#log + 1] = "self"; return 7 end
assert(d:addEventListener("ping") == true)
assert(d:hasEventListener("ping"))
assert(d:dispatchEvent({ name = "ping" }) == 7)
assert(log[1] == "self")
assert(d:removeEventListener("ping") == true)
assert(not d:hasEventListener("ping"))
d.ping = nil

-- A missing listener is an error; removing one is not.
local ok, err = pcall(d.addEventListener, d, "nothing")
assert(not ok and err:find("addEventListener: listener cannot be nil: nil", 1, true), err)
assert(d:removeEventListener("nothing") == nil)
assert(d:hasEventListener("nothing") == false)

-- Listener lists belong to the dispatcher.
local other = system.newEventDispatcher()
other:addEventListener("solo", f1)
assert(not d:hasEventListener("solo", f1))
)lua";

}  // namespace

TEST(EmbeddedInit, DispatcherOnRuntimeAndOnANewEventDispatcher) {
    LuaState s;
    // The table must exist before init runs, because init adds newEventDispatcher to it.
    ASSERT_EQ("", s.Run("system = {}"));
    ASSERT_EQ("", s.RunChunk(Vex::luaload_init));
    // Compiles the cases without running them. The function is kept as a global so that each call
    // can pass its dispatcher as the chunk's "..." and start with new local variables.
    ASSERT_EQ(0, luaL_loadstring(s.L, kDispatcherCases));
    lua_setglobal(s.L, "dispatcherCases");
    // In the "drag" case the listeners are remover, late and adder. The first dispatch logs
    // "remover adder", and the second logs "remover adder f1:drag", because the f1 added in the
    // first round is now in the list, while the one added in the second is not yet called.
    EXPECT_EQ("", s.Run("dispatcherCases(Runtime)"));
    // The run on Runtime leaves some listeners registered, among them those for "drag". The same
    // cases pass here only if the new dispatcher starts with lists of its own.
    EXPECT_EQ("", s.Run("dispatcherCases(system.newEventDispatcher())"));
    // Two dispatchers are separate tables, yet they use the very functions that Runtime has. Only
    // the listener lists differ.
    EXPECT_EQ("", s.Run(R"lua(
        local a, b = system.newEventDispatcher(), system.newEventDispatcher()
        assert(a ~= b and a.dispatchEvent == Runtime.dispatchEvent)
    )lua"));
}

namespace {

// Stand-ins for the engine libraries that record what "init" asks of them.
const char* kStubLibraries = R"lua(
calls = {}
local function record(...) calls[#calls + 1] = table.concat({...}, ",") end
local profiles = 0
registry = {}
system = {
    beginListener = function(name) record("begin", name) end,
    endListener = function(name) record("end", name) end,
    hasEventSource = function(name) return name == "accelerometer" end,
    __proxyindex = function() end,
    __proxynewindex = function() end,
    __proxyregister = function(name, class) registry[name] = class; return true end,
    getInfo = function(key)
        local info = { isoLanguageCode = language, isoCountryCode = country, platform = "linux",
                       model = "(null)", environment = environment or "device" }
        return info[key]
    end,
    DocumentsDirectory = "docs",
}
display = {
    _initProfiling = function() record("initProfiling") end,
    _allocateProfile = function(name) profiles = profiles + 1; record("allocate", name); return profiles end,
    _beginProfile = function(id) record("beginProfile", id); return "list" .. id end,
    _addProfileEntry = function(list, listener) record("entry", list, type(listener)) end,
    _endProfile = function(list) record("endProfile", tostring(list)) end,
    _collectOrphans = function() record("orphans") end,
    newImage = function(...) record("newImage", ...); return { image = true } end,
}
tavrinbaselib = { print = function(...) record("print", ...) end }
)lua";

}  // namespace

class EmbeddedInitWithLibraries : public ::testing::Test {
protected:
    void SetUp() override {
        // The stubs come first because init uses them while it loads: it calls
        // display._initProfiling and takes _collectOrphans off the display table. A fatal failure
        // in SetUp keeps the test body from running.
        ASSERT_EQ("", s.Run(kStubLibraries));
        ASSERT_EQ("", s.RunChunk(Vex::luaload_init));
    }
    // The calls recorded since the last Calls(), joined by " ".
    std::string Calls() {
        // The stubs' record function looks up the global calls each time, so replacing the table
        // is enough to start a new recording.
        EXPECT_EQ("", s.Run("recorded = table.concat(calls, ' '); calls = {}"));
        lua_getglobal(s.L, "recorded");
        // The text is copied before the pop, since Lua may free a string once nothing refers to
        // it.
        std::string out = lua_tostring(s.L, -1) ? lua_tostring(s.L, -1) : "";
        lua_pop(s.L, 1);
        return out;
    }
    // GoogleTest creates a new fixture object for each test, so each starts with its own state and
    // its own recording.
    LuaState s;
};

TEST_F(EmbeddedInitWithLibraries, LoadTimeSetUp) {
    // Loading init records exactly one call. Tests that compare the whole recording therefore call
    // Calls() first to discard it.
    EXPECT_EQ("initProfiling", Calls());
    // _collectOrphans is gone from display, but init still has it, as the collectgarbage test
    // shows. The last two checks call hasEventSource once with a colon and once with a dot, so the
    // function has to accept both forms.
    EXPECT_EQ("", s.Run(R"lua(
        assert(print == tavrinbaselib.print, "print is the console sink")
        assert(display._collectOrphans == nil)
        assert(Runtime._proxy.__index == system.__proxyindex)
        assert(Runtime._proxy.__newindex == system.__proxynewindex)
        assert(type(registry.DisplayObject) == "table")
        assert(registry.DisplayObject.dispatchEvent == Runtime.dispatchEvent)
        assert(type(display.remove) == "function" and type(display.loadRemoteImage) == "function")
        assert(Runtime:hasEventSource("accelerometer") == true)
        assert(Runtime.hasEventSource("gyroscope") == false)
    )lua"));
}

TEST_F(EmbeddedInitWithLibraries, PhysicsCountsAreSharedAndEventSourcesBeginOnce) {
    Calls();
    // The object is a plain table that inherits from the registered class, with a _setHasListener
    // that records its calls. The collision count goes 1, 2, 3 across Runtime and the object, and
    // only the step from 0 to 1 calls beginListener.
    EXPECT_EQ("", s.Run(R"lua(
        local DisplayObject = registry.DisplayObject
        object = setmetatable({}, { __index = DisplayObject })
        function object:_setHasListener(name, flag) calls[#calls + 1] = "has," .. name .. "," .. tostring(flag) end
        f = function() end
        g = function() end
        Runtime:addEventListener("collision", f)
        object:addEventListener("collision", g)
        Runtime:addEventListener("collision", g)
    )lua"));
    EXPECT_EQ("begin,collision has,collision,true", Calls());
    // The count goes from 3 to 2, stays there for the repeated removal, then drops to 1. If the
    // removal that found nothing were counted, it would reach 0 here, and "end,collision" would
    // show up one step too early.
    EXPECT_EQ("", s.Run(R"lua(
        Runtime:removeEventListener("collision", f)
        Runtime:removeEventListener("collision", f)  -- nothing removed: the count stays
        object:removeEventListener("collision", g)
    )lua"));
    EXPECT_EQ("has,collision,false", Calls());
    // The last listener of either owner brings the shared count to 0, which ends the source.
    EXPECT_EQ("", s.Run("Runtime:removeEventListener('collision', g)"));
    EXPECT_EQ("end,collision", Calls());

    // Display objects report their first and last listener of each name.
    EXPECT_EQ("", s.Run(R"lua(
        object:addEventListener("tap", f)
        object:addEventListener("tap", g)
        object:removeEventListener("tap", f)
    )lua"));
    // Only the first listener is reported. Adding g and then removing f leaves the object with one
    // listener throughout, so neither step is recorded.
    EXPECT_EQ("has,tap,true", Calls());
    EXPECT_EQ("", s.Run("object:removeEventListener('tap', g)"));
    EXPECT_EQ("has,tap,false", Calls());

    // Event sources begin with their first Runtime listener and end with the last.
    EXPECT_EQ("", s.Run(R"lua(
        Runtime:addEventListener("accelerometer", f)
        Runtime:addEventListener("accelerometer", {accelerometer = f})
        Runtime:addEventListener("orientation", g)
    )lua"));
    // A function and a table listener share one begin call. "orientation" begins as well, although
    // the stub's hasEventSource answers true only for "accelerometer", so starting a source does
    // not depend on that answer.
    EXPECT_EQ("begin,accelerometer begin,orientation", Calls());
    EXPECT_EQ("", s.Run("Runtime:removeEventListener('accelerometer', f)"));
    // The table listener is still registered, so the source stays on after the function listener
    // is gone.
    EXPECT_EQ("", Calls());
    // The table listener was created inline and has no variable, so it is fetched from Runtime's
    // own list to be removed. The "tap" pair shows that a name without an event source causes no
    // begin or end call.
    EXPECT_EQ("", s.Run(R"lua(
        local t = Runtime._tableListeners.accelerometer[1]
        Runtime:removeEventListener("accelerometer", t)
        Runtime:removeEventListener("orientation", g)
        Runtime:addEventListener("tap", f)
        Runtime:removeEventListener("tap", f)
    )lua"));
    EXPECT_EQ("end,accelerometer end,orientation", Calls());
}

TEST_F(EmbeddedInitWithLibraries, DispatchProfilesEachEventName) {
    Calls();
    EXPECT_EQ("", s.Run(R"lua(
        Runtime:addEventListener("tap", function() end)
        Runtime:addEventListener("tap", {tap = function() end})
        Runtime:dispatchEvent({name = "tap"})
        Runtime:dispatchEvent({name = "tap"})
        Runtime:dispatchEvent({name = "nobody"})
    )lua"));
    // The first dispatch allocates the profile "tap (event)" and gets id 1, and the second reuses
    // it, so "allocate" appears once. Each listener adds an entry, functions before tables. The
    // event "nobody" has no listeners: nothing is allocated or begun, but _endProfile is still
    // called, with nil.
    EXPECT_EQ("allocate,tap (event) beginProfile,1 entry,list1,function entry,list1,table endProfile,list1 "
              "beginProfile,1 entry,list1,function entry,list1,table endProfile,list1 "
              "endProfile,nil",
              Calls());
}

TEST_F(EmbeddedInitWithLibraries, FrameBookkeepingAndHiddenErrorAlerts) {
    // Before the first enterFrame there is no frame id, and asking for one is an error. Afterwards
    // the id is the event's frame plus one, 5 giving 6, while the start time is passed on
    // unchanged. hideErrorAlerts works with a dot or a colon and registers one listener however
    // often it is called; that listener's true result makes the dispatch return true.
    EXPECT_EQ("", s.Run(R"lua(
        local ok, err = pcall(Runtime.getFrameID)
        assert(not ok and err:find("no frame", 1, true), tostring(err))
        Runtime:dispatchEvent({name = "enterFrame", frame = 5, time = 166})
        assert(Runtime.getFrameID() == 6)
        assert(Runtime.getFrameStartTime() == 166)

        assert(Runtime:dispatchEvent({name = "unhandledError", errorMessage = "x"}) == false)
        Runtime.hideErrorAlerts()
        Runtime:hideErrorAlerts()
        assert(Runtime:dispatchEvent({name = "unhandledError", errorMessage = "x"}) == true)
        assert(#Runtime._functionListeners.unhandledError == 1)
    )lua"));
}

TEST_F(EmbeddedInitWithLibraries, CollectGarbageReleasesOrphans) {
    Calls();
    EXPECT_EQ("", s.Run(R"lua(
        collectgarbage()
        collectgarbage("collect")
        collectgarbage("collectorphans")
        collectgarbage("collectlua")
        assert(collectgarbage("count") > 0)
        collectgarbage("step")
    )lua"));
    // The three entries come from the call with no argument, "collect" and "collectorphans".
    // "collectlua", "count" and "step" leave the orphans alone.
    EXPECT_EQ("orphans orphans orphans", Calls());
}

TEST_F(EmbeddedInitWithLibraries, SystemInfoLanguageAndCountryCodes) {
    // A null language or country stands for a value the system does not know, and is handed to Lua
    // as nil.
    struct Case {
        const char* language;
        const char* country;
        const char* key;
        const char* expected;
    };
    // Codes are lowered and "_" becomes "-". A Chinese code then gets its script from the country:
    // "zh_TW" with TW becomes "zh-tw-hant", but with SG it becomes "zh-tw-hans". "zh-Hans" already
    // names its script and keeps it even with TW. Missing codes give an empty string instead of
    // nil, and other keys pass through unchanged.
    const Case cases[] = {
        {"zh_TW", "TW", "isoLanguageCode", "zh-tw-hant"},
        {"zh_TW", "SG", "isoLanguageCode", "zh-tw-hans"},
        {"zh", "CN", "isoLanguageCode", "zh-hans"},
        {"zh", "HK", "isoLanguageCode", "zh-hant"},
        {"zh-Hans", "TW", "isoLanguageCode", "zh-hans"},
        {"zh_Hant_HK", "CN", "isoLanguageCode", "zh-hant-hk-hans"},
        {"en_US", "US", "isoLanguageCode", "en-us"},
        {nullptr, "US", "isoLanguageCode", ""},
        {"en", "US", "isoCountryCode", "us"},
        {"en", nullptr, "isoCountryCode", ""},
        {"en", "US", "platform", "linux"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language ? c.language : "nil") + " " + (c.country ? c.country : "nil") + " " + c.key);
        // Builds a line such as language = 'zh_TW'; country = 'TW'; result =
        // system.getInfo('isoLanguageCode'). The stub reads both globals when it is called, so
        // they can change after init has wrapped getInfo.
        std::string code = "language = " + (c.language ? "'" + std::string(c.language) + "'" : std::string("nil")) +
                           "; country = " + (c.country ? "'" + std::string(c.country) + "'" : std::string("nil")) +
                           "; result = system.getInfo('" + c.key + "')";
        EXPECT_EQ("", s.Run(code));
        lua_getglobal(s.L, "result");
        EXPECT_STREQ(c.expected, lua_tostring(s.L, -1));
        lua_pop(s.L, 1);
    }
}

TEST_F(EmbeddedInitWithLibraries, DisplayHelpers) {
    Calls();
    // display.remove calls removeSelf when there is one and ignores nil, an empty table and a
    // number. No network table exists yet, so loadRemoteImage has to notice the missing file name
    // and return before it reaches network.download.
    EXPECT_EQ("", s.Run(R"lua(
        local removed = 0
        display.remove({ removeSelf = function() removed = removed + 1 end })
        display.remove(nil)
        display.remove({})
        display.remove(42)
        assert(removed == 1)

        display.loadRemoteImage("http://x/y.png", "GET", function() end)
    )lua"));
    EXPECT_EQ("print,ERROR: no destination filename supplied to display.loadRemoteImage()", Calls());

    // The request reaches network.download; its handler makes the image and
    // calls the user's listener with the event.
    EXPECT_EQ("", s.Run(R"lua(
        local got
        network = { download = function(url, method, request, a, b, c)
            got = { url = url, method = method, request = request, a = a, b = b, c = c }
        end }
        local heard
        display.loadRemoteImage("http://x/y.png", "GET", function(event) heard = event end,
                                "y.png", 10, 20)
        assert(got.url == "http://x/y.png" and got.method == "GET")
        assert(got.a == "y.png" and got.b == "docs" and got.c == nil)
        assert(got.request.x == 10 and got.request.y == 20)
        local event = { name = "networkRequest", phase = "ended", isError = false }
        got.request:networkRequest(event)
        assert(heard == event and event.target.image == true)

        local params = { headers = {} }
        display.loadRemoteImage("u", "GET", { networkRequest = function() end }, params, "z.png", "tmp")
        assert(got.a == params and got.b == "z.png" and got.c == "tmp")
        assert(got.request.x == nil and got.request.baseDir == "tmp")
        network = nil
    )lua"));
    // Only the first request had its handler called, so one image is recorded. It uses the stub's
    // DocumentsDirectory, "docs", because no directory was given. The second request passed a
    // params table, which moves the file name and directory one argument further on.
    EXPECT_EQ("newImage,y.png,docs,10,20", Calls());
}

// --- init: the DisplayObject class behind real proxy tables ---------------------------

namespace {

// Called as a method, so index 1 is the object, 2 the event name and 3 the flag.
int RecordHasListener(lua_State* L) {
    lua_getglobal(L, "hasCalls");
    // Appends to the text gathered so far, starting from an empty string while the global is still
    // nil. Two calls give "tap,true tap,false ", with a space after each, and the test compares
    // that space too.
    lua_pushfstring(L, "%s%s,%s ", lua_tostring(L, -1) ? lua_tostring(L, -1) : "", luaL_checkstring(L, 2),
                    lua_toboolean(L, 3) ? "true" : "false");
    lua_setglobal(L, "hasCalls");
    return 0;
}

// A property table that knows "x" and the method "_setHasListener".
struct FakeProperties : Vex::LuaProxyVTable {
    // The return value is the number of results pushed. 0 says that the key is not a property, and
    // names such as addEventListener are then found through the class that init registered.
    int ValueForKey(lua_State* L, const Vex::MLuaProxyable&, const char key[], bool) const override {
        if (key && std::strcmp(key, "x") == 0) {
            lua_pushnumber(L, 5);
            return 1;
        }
        if (key && std::strcmp(key, "_setHasListener") == 0) {
            // Gives init a method to call when the object's first listener of a name is added or
            // its last is removed.
            lua_pushcfunction(L, RecordHasListener);
            return 1;
        }
        return 0;
    }
};

struct FakeObject : Vex::MLuaProxyable {
    // Borrowed and never freed here, so the property table must outlive the object.
    const FakeProperties* properties;
    Vex::LuaProxy* proxy = nullptr;
    explicit FakeObject(const FakeProperties& p) : properties(&p) {}
    void InitProxy(lua_State* L) override {
        // The guard makes a second call harmless: the object keeps its first proxy. The class name
        // has to match the one init registers, or the proxy would not find the listener methods.
        if (!proxy) proxy = Vex::LuaProxy::New(L, *this, *properties, "DisplayObject");
    }
    Vex::LuaProxy* GetProxy() const override { return proxy; }
    // Forgets the pointer without freeing anything, so the object is not left holding a proxy that
    // the Lua state has already collected.
    void DetachProxy() override { proxy = nullptr; }
};

}  // namespace

TEST(EmbeddedInit, DisplayObjectProxiesDispatchThroughTheRegisteredClass) {
    // Locals are destroyed in reverse order, so the state closes first, then the objects go, and
    // the property table they point to goes last.
    FakeProperties properties;
    FakeObject a(properties), b(properties);  // outlive the state: its collector detaches them
    LuaState s;
    Vex::LuaProxy::Initialize(s.L);
    // Here system holds the engine's real proxy functions. They must be in place before init
    // loads, because init copies the index functions and registers its DisplayObject class at that
    // moment.
    lua_newtable(s.L);
    lua_pushcfunction(s.L, Vex::LuaProxy::ProxyIndex);
    lua_setfield(s.L, -2, "__proxyindex");
    lua_pushcfunction(s.L, Vex::LuaProxy::ProxyNewIndex);
    lua_setfield(s.L, -2, "__proxynewindex");
    lua_pushcfunction(s.L, Vex::LuaProxy::ProxyRegister);
    lua_setfield(s.L, -2, "__proxyregister");
    lua_setglobal(s.L, "system");
    ASSERT_EQ("", s.RunChunk(Vex::luaload_init));

    // The proxies are made after init has run, when the class they name is already registered.
    a.InitProxy(s.L);
    b.InitProxy(s.L);
    a.proxy->PushTable(s.L);
    lua_setglobal(s.L, "a");
    b.proxy->PushTable(s.L);
    lua_setglobal(s.L, "b");
    // rawget bypasses the metatable, which proves that the listener list sits on the proxy's own
    // table and not in the shared class. beginListener and endListener are set only now, after
    // init loaded, so init has to look them up at each use. The collision count goes 1, 2, 1, 0
    // and yields one begin and one end.
    EXPECT_EQ("", s.Run(R"lua(
        assert(a.x == 5 and type(a._class) == "table")
        local log = {}
        local function onTap(event) log[#log + 1] = event.name .. ":" .. tostring(event.target == a); return true end
        local t = { tap = function(self, event) log[#log + 1] = "table" end }
        assert(a:addEventListener("tap", onTap))
        assert(a:addEventListener("tap", t))
        assert(rawget(a, "_functionListeners").tap[1] == onTap, "listeners live on the proxy table")
        assert(not b:hasEventListener("tap", onTap), "listeners are not shared between objects")
        assert(hasCalls == "tap,true ", tostring(hasCalls))
        assert(a:dispatchEvent({ name = "tap", target = a }) == true)
        assert(table.concat(log, " ") == "tap:true table", table.concat(log, " "))
        assert(b:dispatchEvent({ name = "tap" }) == false)
        a:removeEventListener("tap", onTap)
        a:removeEventListener("tap", t)
        assert(hasCalls == "tap,true tap,false ", tostring(hasCalls))

        -- Physics counting is shared with Runtime: begin once, end once.
        local physics = {}
        system.beginListener = function(name) physics[#physics + 1] = "begin:" .. name end
        system.endListener = function(name) physics[#physics + 1] = "end:" .. name end
        local f = function() end
        a:addEventListener("collision", f)
        Runtime:addEventListener("collision", f)
        a:removeEventListener("collision", f)
        Runtime:removeEventListener("collision", f)
        assert(table.concat(physics, " ") == "begin:collision end:collision", table.concat(physics, " "))
    )lua"));
}

// --- init: require ----------------------------------------------------------------------

TEST(EmbeddedInit, RequireRefusesSlashesAndFallsBackToUnderscores) {
    LuaState s;
    ASSERT_EQ("", s.RunChunk(Vex::luaload_init));
    // The preload function returns its argument, so "button:widget_button" shows that the fallback
    // passes the name with underscores. Missing modules are still reported under the dotted name
    // that was asked for. "dotted.failing" has an underscore form to fall back to, and runs == 2
    // shows that a module which failed while running is not tried again. Its table error also
    // arrives unchanged, not turned into text.
    EXPECT_EQ("", s.Run(R"lua(
        local ok, err = pcall(require, "a/b")
        assert(not ok)
        assert(err:find([[Error calling 'require("a/b")'. Lua requires package names to use '.' as path separators, not '/'. Replace the '/' characters with '.' and try again.]], 1, true), err)

        package.preload.widget_button = function(name) return "button:" .. name end
        assert(require("widget.button") == "button:widget_button")
        assert(require("widget_button") == "button:widget_button")

        -- A missing module keeps the standard message, naming what was asked for.
        ok, err = pcall(require, "timer")
        assert(not ok and err:find("module 'timer' not found", 1, true) == 1, err)
        ok, err = pcall(require, "no.such.module")
        assert(not ok and err:find("module 'no.such.module' not found", 1, true) == 1, err)

        -- A module that fails while running is run once, and its error surfaces.
        local runs = 0
        package.preload.failing = function() runs = runs + 1; error("boom", 0) end
        ok, err = pcall(require, "failing")
        assert(not ok and err == "boom" and runs == 1, tostring(err))
        package.preload["dotted.failing"] = function() runs = runs + 1; error({}) end
        ok, err = pcall(require, "dotted.failing")
        assert(not ok and type(err) == "table" and runs == 2, tostring(err))

        -- No timer/easing/transition modules yet: no globals.
        assert(timer == nil and easing == nil and transition == nil and network == nil)
    )lua"));

    // A file that does not compile: "error loading module" raised at the caller.
    char dir[] = "/tmp/vex_embedded_XXXXXX";
    // mkdtemp writes the final name over the X characters, so the template has to be a writable
    // array and not a pointer to a literal.
    ASSERT_NE(nullptr, mkdtemp(dir));
    std::string path = std::string(dir) + "/broken.lua";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(nullptr, f);
    std::fputs("this is not lua\n", f);
    std::fclose(f);
    // package.path is replaced, not extended, so the only file require can find is the one in the
    // temporary directory. The call sits in its own function to give the error a Lua caller to be
    // raised at.
    EXPECT_EQ("", s.Run(std::string("package.path = '") + dir + R"lua(/?.lua'
        local ok, err = pcall(function() return require("broken") end)
        assert(not ok and err:find("error loading module 'broken'", 1, true), err)
    )lua"));
    // The file goes first, because rmdir removes only empty directories.
    std::remove(path.c_str());
    rmdir(dir);
}

TEST(EmbeddedInit, EngineModulesBecomeGlobalsWhenPreloaded) {
    LuaState s;
    // These entries must be there before init runs, since it requires the modules while loading.
    // Each returns a table with its own kind, so the checks can tell that no global received the
    // wrong module.
    ASSERT_EQ("", s.Run(R"lua(
        package.preload.timer = function() return { kind = "timer" } end
        package.preload.easing = function() return { kind = "easing" } end
        package.preload.transition = function() return { kind = "transition" } end
        package.preload.network = function() return { kind = "network" } end
    )lua"));
    ASSERT_EQ("", s.RunChunk(Vex::luaload_init));
    EXPECT_EQ("", s.Run(R"lua(
        assert(timer.kind == "timer" and easing.kind == "easing")
        assert(transition.kind == "transition" and network.kind == "network")
    )lua"));
}

TEST(EmbeddedInit, LaunchAnalyticsOutsideTheSimulator) {
    LuaState s;
    // Makes the launchpad module available to require; the "none" expected below is what its
    // launchAnalytics returns.
    Vex::RegisterEmbeddedPreloads(s.L);
    // The stub reads the global environment at each call, so the test can switch to the simulator
    // without loading init again.
    ASSERT_EQ("", s.Run("environment = nil; system = { getInfo = function(k) if k == 'environment' then return environment end end }"));
    ASSERT_EQ("", s.RunChunk(Vex::luaload_init));
    // Outside the simulator the launchpad's answer is passed back. In the simulator the function
    // returns nil instead.
    EXPECT_EQ("", s.Run(R"lua(
        assert(sendLaunchAnalytics() == "none")
        environment = "simulator"
        assert(sendLaunchAnalytics() == nil)
    )lua"));
}

// --- json ------------------------------------------------------------------------------

TEST(EmbeddedJson, RoundTripAndEngineEntryPoints) {
    LuaState s;
    Vex::RegisterEmbeddedPreloads(s.L);
    // decode returns the position after the last character it used, so for the 11 characters of
    // {"a":[1,2]} it is 12. In json.encode(json.decode(...)) that number arrives as encode's state
    // argument and must be ignored. Passing json.null as the third argument keeps null visible in
    // an array, where nil would leave a hole. A nil input raises an error, but malformed text
    // returns nil, a position and a message.
    EXPECT_EQ("", s.Run(R"lua(
        local json = require("json")
        local value = { name = "vex", list = { 1, 2.5, "three", true, false }, nested = { a = { b = "c" } },
                        text = "quote \" backslash \\ newline \n tab \t unicode \226\130\172" }
        local encoded = json.encode(value)
        assert(type(encoded) == "string")
        local decoded, pos, err = json.decode(encoded)
        assert(err == nil and pos == #encoded + 1, tostring(err))
        assert(decoded.name == "vex" and decoded.text == value.text)
        assert(#decoded.list == 5 and decoded.list[2] == 2.5 and decoded.list[3] == "three")
        assert(decoded.list[4] == true and decoded.list[5] == false)
        assert(decoded.nested.a.b == "c")
        assert(json.encode({}) == "[]")
        assert(json.decode("null") == nil)
        assert(json.decode("[1,null,3]", 1, json.null)[2] == json.null)

        -- Values JSON cannot hold are written as a note instead of failing.
        local s = json.encode({ f = print })
        assert(s:find("not supported", 1, true), s)
        local state = {}
        json.encode({ 1 }, state)
        assert(state.exception ~= nil)
        -- decode's position beside the value, or any other non-table state,
        -- counts as no state.
        assert(json.encode(json.decode('{"a":[1,2]}')) == '{"a":[1,2]}')
        for _, other in ipairs({ 7, "indent", true, print }) do
            assert(json.encode({ 1, "x" }, other) == '[1,"x"]', tostring(other))
        end

        local ok, e = pcall(json.decode, nil)
        assert(not ok and e:find("json.decode called with nil string", 1, true), e)
        local bad, at, msg = json.decode("{\"a\":")
        assert(bad == nil and type(at) == "number" and type(msg) == "string")
    )lua"));
}

TEST(EmbeddedJson, DecodeFileAndPrettify) {
    LuaState s;
    Vex::RegisterEmbeddedPreloads(s.L);
    char dir[] = "/tmp/vex_json_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    std::string good = std::string(dir) + "/good.json", bad = std::string(dir) + "/bad.json";
    FILE* f = std::fopen(good.c_str(), "w");
    std::fputs("{\"b\": [1, 2], \"a\": \"x\"}\n", f);
    std::fclose(f);
    f = std::fopen(bad.c_str(), "w");
    // The text stops after the colon, so the parser fails at a position above 0.
    std::fputs("{\"b\": ", f);
    std::fclose(f);
    // decodeFile returns position 0 on success, unlike decode, and also when the file cannot be
    // opened; only a parse error gives a position above 0, so err has to be checked as well.
    // prettify sorts keys, which the a, b, c order shows. With extra data it prints a warning and
    // returns nil, looking up the global print at that moment, which is why the test can swap it.
    // Number and string keys cannot be compared with "<" in Lua, so the last case needs a sort
    // that copes with both.
    EXPECT_EQ("", s.Run(std::string("dir = '") + dir + "'" + R"lua(
        local json = require("json")
        local v, pos, err = json.decodeFile(dir .. "/good.json")
        assert(v.a == "x" and v.b[2] == 2 and pos == 0 and err == nil)
        v, pos, err = json.decodeFile(dir .. "/bad.json")
        assert(v == nil and type(pos) == "number" and pos > 0 and type(err) == "string")
        v, pos, err = json.decodeFile(dir .. "/missing.json")
        assert(v == nil and pos == 0 and err:find("Cannot open file ", 1, true) == 1, err)

        local pretty = json.prettify('{"b":1,"a":{"z":1,"y":2},"c":[1,2]}')
        assert(pretty:find('"a"') < pretty:find('"b"') and pretty:find('"b"') < pretty:find('"c"'), pretty)
        assert(pretty:find("\n", 1, true), "indented")
        assert(json.decode(pretty).a.y == 2)
        assert(json.prettify({ 3, 2, 1 }):gsub("%s", "") == "[3,2,1]")
        assert(json.prettify('{"a":1}\n'))   -- one trailing character is fine

        local warned
        local oldprint = print
        print = function(m) warned = m end
        local r = json.prettify('{"a":1} {"b":2}')
        print = oldprint
        assert(r == nil and warned == "Warning: json.prettify: extra data at end of JSON", tostring(warned))

        local ok, e = pcall(json.prettify, nil)
        assert(not ok and e:find("json.prettify called with nil string", 1, true), e)
        ok, e = pcall(json.prettify, 42)
        assert(not ok and e:find("json.prettify takes a string or a table (got number)", 1, true), e)
        ok, e = pcall(json.prettify, "{nope")
        assert(not ok and e:find("json.prettify: invalid input: ", 1, true), e)
        -- Keys of mixed types still sort.
        assert(json.prettify({ [1] = "a", x = "b" }))
    )lua"));
    // Both files are deleted before the directory, which must be empty for rmdir to succeed.
    std::remove(good.c_str());
    std::remove(bad.c_str());
    rmdir(dir);
}
