// Frame profiling: profiles, marks, the Lua-facing functions and the profile
// hook of the Lua core.
#include "Vex_Profiling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"

namespace {

// The destructor body runs before members are destroyed, so lua_close finishes while state still
// exists. The functions registered in Lua work on that object and need it to outlive the
// interpreter.
struct ProfilingTest : ::testing::Test {
    lua_State* L = luaL_newstate();
    Vex::ProfilingState state;

    ProfilingTest() {
        luaL_openlibs(L);
        lua_newtable(L);
        // The functions are put into the table on top of the stack, which lua_setglobal then pops
        // and names "display".
        state.RegisterFunctions(L);
        lua_setglobal(L, "display");
    }
    ~ProfilingTest() override { lua_close(L); }

    // Returns an empty string on success, otherwise the error text, or "?" if the error value is
    // not a string. Each call is a chunk of its own, so values shared between calls must be Lua
    // globals.
    std::string Run(const char* code) {
        std::string message;
        if (luaL_dostring(L, code) != 0) {
            message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
        }
        // Clearing the stack also drops the error value, so its text is copied into message first.
        lua_settop(L, 0);
        return message;
    }

    // display.getTimings(t, name) as a list of (identity, time) strings, and its result.
    std::vector<std::string> Timings(const char* name, int* count = nullptr) {
        lua_getglobal(L, "display");
        lua_getfield(L, -1, "getTimings");
        lua_newtable(L);
        lua_pushvalue(L, -1);
        // Keeps a second reference to the table below the function, since the call consumes its
        // arguments. The stack goes from display, f, t, t to display, t, f, t; after the call it
        // is display, t, count.
        lua_insert(L, -3);
        lua_pushstring(L, name);
        EXPECT_EQ(0, lua_pcall(L, 2, 1, 0));
        int written = (int)lua_tointeger(L, -1);
        if (count) {
            *count = written;
        }
        lua_pop(L, 1);
        std::vector<std::string> out;
        for (int i = 1; i <= written; ++i) {
            lua_rawgeti(L, -1, i);
            // Values that differ from run to run are replaced by fixed words so that whole lists
            // can be compared: times become "#" and listener pointers "listener". A false in the
            // time slot belongs to a marker and stays "false".
            switch (lua_type(L, -1)) {
                case LUA_TSTRING: out.push_back(lua_tostring(L, -1)); break;
                case LUA_TBOOLEAN: out.push_back(lua_toboolean(L, -1) ? "true" : "false"); break;
                case LUA_TNUMBER: out.push_back(lua_tonumber(L, -1) >= 0 ? "#" : "negative"); break;
                case LUA_TLIGHTUSERDATA: out.push_back("listener"); break;
                default: out.push_back(lua_typename(L, lua_type(L, -1))); break;
            }
            lua_pop(L, 1);
        }
        lua_settop(L, 0);
        return out;
    }
};

int MarkCount(lua_State* L) {
    int level = 0;
    int count = 0;
    // The call fills in both values, but the tests need just the number of marks still on the Lua
    // core's profile stack.
    lua_getprofilestate(L, &level, &count);
    return count;
}

} // namespace

TEST_F(ProfilingTest, UpdateAndRenderAreBuiltIn) {
    EXPECT_EQ(0, state.GetUpdateIndex());
    EXPECT_EQ(1, state.GetRenderIndex());
    EXPECT_STREQ("update", state.Get(0)->GetName());
    EXPECT_STREQ("render", state.Get(1)->GetName());
    EXPECT_EQ(state.Get(1), state.FindByName("render"));
    EXPECT_EQ(nullptr, state.FindByName("missing"));
    EXPECT_EQ(nullptr, state.FindByName(nullptr));
    // Create returns an index from 0, and the two built-in profiles take 0 and 1. Begin and the
    // Lua functions count from 1, which is why other tests add 1 to this result.
    EXPECT_EQ(2, state.Create("script"));
}

TEST_F(ProfilingTest, ScopeMarksBecomeTheLastCompletedRun) {
    const char* marks[] = {"Display::Update Begin", "Run sprite player", "Queue updatables", "Prepare for frame event",
                           "FrameEvent", "LateUpdate", "Display::Update End"};
    // Two identical frames are recorded, but 14 values are expected and not 28: a completed run
    // replaces the one before it.
    for (int frame = 0; frame < 2; ++frame) {
        // The scope opens the profile here and closes it at the end of each round. Only that close
        // turns the marks into a readable run.
        Vex::ProfilingScope scope(state, state.GetUpdateIndex());
        EXPECT_EQ(state.Get(0), state.GetOpen());
        for (const char* mark : marks) {
            Vex::Profiling::AddEntry(scope, mark);
        }
    }
    EXPECT_EQ(nullptr, state.GetOpen());

    int count = 0;
    std::vector<std::string> timings = Timings("update", &count);
    EXPECT_EQ(14, count);
    ASSERT_EQ(14u, timings.size());
    // Each mark takes two slots, identity then time, so mark 3 is at 6 and 7 in this list and at
    // t[7] and t[8] in Lua.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(marks[i], timings[2 * i]);
        EXPECT_EQ("#", timings[2 * i + 1]);
    }

    // Times are microseconds since the first mark, in order.
    const Vex::Profiling::EntryList& run = state.Get(0)->GetPrevious();
    for (size_t i = 1; i < run.size(); ++i) {
        // Equal times are allowed, because two marks can fall within the same microsecond.
        EXPECT_GE(run[i].time, run[i - 1].time);
    }
    EXPECT_EQ("", Run("local t = {} display.getTimings(t, 'update') assert(t[2] == 0, t[2])"));
    // Closing hands the entries over to the previous run and leaves the current list empty for the
    // next one.
    EXPECT_TRUE(state.Get(0)->GetCurrent().empty());
}

TEST_F(ProfilingTest, GetTimingsRefusesBadArguments) {
    // Bad arguments give a count of 0 and not a Lua error, so a script cannot tell an unknown name
    // from a profile with no completed run.
    EXPECT_EQ("", Run("assert(display.getTimings({}, 'nope') == 0)\n"
                      "assert(display.getTimings({}, 5) == 0)\n"
                      "assert(display.getTimings('x', 'update') == 0)\n"
                      "assert(display.getTimings({}, 'update') == 0)  -- no run completed yet\n"
                      "assert(display.getSums({}) == 0)\n"
                      "assert(display.getSums() == 0)"));
}

TEST_F(ProfilingTest, BeginTwiceFailsAndEntriesGoOnlyToTheTop) {
    int index = state.Create("outer") + 1;
    int inner = state.Create("inner") + 1;
    Vex::Profiling* outer = state.Begin(index);
    ASSERT_NE(nullptr, outer);
    EXPECT_EQ(nullptr, state.Begin(index)) << "already open";
    // Valid numbers start at 1, so 0 is refused just like a number past the end.
    EXPECT_EQ(nullptr, state.Begin(0));
    EXPECT_EQ(nullptr, state.Begin(99));

    Vex::Profiling* nested = state.Begin(inner);
    ASSERT_NE(nullptr, nested);
    // Open profiles form a stack, and only the top one accepts entries or can be ended. Both calls
    // on outer are ignored while inner is above it, and outer stays open.
    state.AddEntry(outer, Vex::Profiling::Entry("ignored"));  // open but not on top
    state.End(outer);                                         // not on top: nothing
    EXPECT_TRUE(outer->IsOpen());
    state.AddEntry(nested, Vex::Profiling::Entry("kept"));
    state.End(nested);
    state.End(outer);
    EXPECT_EQ(nullptr, state.GetOpen());

    EXPECT_EQ((std::vector<std::string>{"kept", "#"}), Timings("inner"));
    // Ending a nested profile adds its name with false as the time to the profile below, so a
    // reader of "outer" knows where to look up "inner".
    EXPECT_EQ((std::vector<std::string>{"inner", "false"}), Timings("outer")) << "only the close marker reaches the parent";
}

TEST_F(ProfilingTest, ScriptProfileInsideUpdateLeavesMarkerPair) {
    {
        Vex::ProfilingScope scope(state, state.GetUpdateIndex());
        Vex::Profiling::AddEntry(scope, "Display::Update Begin");
        // The scope is still open, so the script's profile nests inside "update". Ending it from
        // Lua puts its marker between the two C++ marks.
        ASSERT_EQ("", Run("local p = display._allocateProfile('tap (event)')\n"
                          "local prof = display._beginProfile(p)\n"
                          "assert(prof, 'begin')\n"
                          "assert(display._beginProfile(p) == nil, 'already open')\n"
                          "display._addProfileEntry(prof, function() end)\n"
                          "display._addProfileEntry(prof, function() end)\n"
                          "display._addProfileEntry(prof, {})\n"
                          "display._endProfile(prof)"));
        Vex::Profiling::AddEntry(scope, "Display::Update End");
    }
    EXPECT_EQ((std::vector<std::string>{"Display::Update Begin", "#", "tap (event)", "false", "Display::Update End", "#"}),
              Timings("update"));
    // A heading marker is added when the listener kind changes, not for each listener: function,
    // function, table gives two headings and three listeners, 10 values in all.
    EXPECT_EQ((std::vector<std::string>{"@functionListeners", "false", "listener", "#", "listener", "#",
                                        "@tableListeners", "false", "listener", "#"}),
              Timings("tap (event)"));
    EXPECT_EQ(0, MarkCount(L));
}

TEST_F(ProfilingTest, AddProfileEntryRejectsOtherListenerTypes) {
    std::string message = Run("local p = display._beginProfile(display._allocateProfile('x'))\n"
                              "display._addProfileEntry(p, 42)");
    // Searched for and not compared whole, since Lua may put the chunk name and line in front of
    // the message.
    EXPECT_NE(std::string::npos, message.find("Profile entry expected to be function or table listener, got number"))
        << message;
    // A stray light userdata is not taken for a profile.
    EXPECT_EQ("", Run("display._addProfileEntry(nil, print)"));
}

TEST_F(ProfilingTest, AllocatedNamesOutliveTheirLuaStrings) {
    // The name is built at run time and no variable keeps it, so the collector may free the Lua
    // string. The lookup below works only if the profile holds its own copy.
    EXPECT_EQ("", Run("idx = display._allocateProfile(string.rep('n', 3) .. ' (event)')\n"
                      "assert(display._allocateProfile(5) == nil)\n"
                      "collectgarbage('collect')"));
    Vex::Profiling* profile = state.FindByName("nnn (event)");
    ASSERT_NE(nullptr, profile);
    EXPECT_EQ(2, state.IndexOf(profile));
    // The same profile is 3 for Lua and 2 for IndexOf, because Lua's numbers start at 1.
    EXPECT_EQ("", Run("assert(idx == 3, idx)"));
}

TEST_F(ProfilingTest, EndWithoutProfileLeavesOtherMarksAlone) {
    // With the hook set up, beginning a profile also pushes a mark in the Lua core. Ending nil or
    // false must not pop that mark, as it belongs to "a".
    EXPECT_EQ("", Run("display._initProfiling()\n"
                      "p = display._beginProfile(display._allocateProfile('a'))\n"
                      "display._endProfile(nil)\n"
                      "display._endProfile(false)\n"
                      "assert(p)"));
    EXPECT_EQ(1, MarkCount(L)) << "the open profile keeps its mark";
    EXPECT_TRUE(state.FindByName("a")->IsOpen());
    EXPECT_EQ("", Run("display._endProfile(p)"));
    EXPECT_EQ(0, MarkCount(L));
    // p was already ended, so this covers a second end of the same profile as well as an end
    // without one.
    EXPECT_EQ("", Run("display._endProfile(nil) display._endProfile(p)"));
    EXPECT_EQ(0, MarkCount(L)) << "nothing underflowed the mark stack";
    // Takes the hook out again before the fixture closes the Lua state.
    lua_setprofilehook(L, nullptr, nullptr);
}

TEST_F(ProfilingTest, HookClosesProfileWhenAnErrorUnwindsIt) {
    // The error skips any _endProfile call. When pcall unwinds the function, the core drops its
    // mark and the hook closes the profile; otherwise "failing" would stay on the stack and block
    // later entries.
    EXPECT_EQ("", Run("display._initProfiling()\n"
                      "idx = display._allocateProfile('failing')\n"
                      "local ok = pcall(function()\n"
                      "  local p = display._beginProfile(idx)\n"
                      "  display._addProfileEntry(p, print)\n"
                      "  error('boom')\n"
                      "end)\n"
                      "assert(not ok)"));
    EXPECT_EQ(nullptr, state.GetOpen()) << "the unwound mark closed the profile";
    EXPECT_EQ(0, MarkCount(L));
    // The interrupted run counts as completed, with the entry added before the error still in it.
    EXPECT_EQ((std::vector<std::string>{"@functionListeners", "false", "listener", "#"}), Timings("failing"));
    lua_setprofilehook(L, nullptr, nullptr);
}

TEST_F(ProfilingTest, HookFollowsCoroutineYieldAndResume) {
    EXPECT_EQ("", Run("display._initProfiling()\n"
                      "idx = display._allocateProfile('co')\n"
                      "co = coroutine.create(function()\n"
                      "  local p = display._beginProfile(idx)\n"
                      "  coroutine.yield()\n"
                      "  display._endProfile(p)\n"
                      "end)\n"
                      "assert(coroutine.resume(co))"));
    // Checked while the coroutine is suspended. A profile left open here would collect entries
    // from code outside the coroutine and stop other profiles from ending.
    Vex::Profiling* co = state.FindByName("co");
    EXPECT_FALSE(co->IsOpen()) << "yield left the profile";
    // The coroutine goes on to _endProfile with the p it got before the yield. That handle must
    // still be usable, and nothing may stay open afterwards.
    EXPECT_EQ("", Run("assert(coroutine.resume(co))"));
    EXPECT_FALSE(co->IsOpen());
    EXPECT_EQ(nullptr, state.GetOpen());
    lua_setprofilehook(L, nullptr, nullptr);
}

TEST_F(ProfilingTest, ScopeClosesProfilesLeftOpenAboveIt) {
    int script = state.Create("left open") + 1;
    {
        Vex::ProfilingScope scope(state, state.GetUpdateIndex());
        // Never ended by the test. Only the top profile can be ended, so the scope has to close
        // this one before it can close "update".
        ASSERT_NE(nullptr, state.Begin(script));
    }
    EXPECT_EQ(nullptr, state.GetOpen());
    EXPECT_FALSE(state.Get(0)->IsOpen());

    // A scope over a profile that is already open leaves it open.
    ASSERT_NE(nullptr, state.Begin(script));
    {
        // The profile is already open, so this scope did not open it and must not close it. The -
        // 1 turns the number for Begin back into an index.
        Vex::ProfilingScope scope(state, script - 1);
    }
    EXPECT_TRUE(state.Get(script - 1)->IsOpen());
}

TEST_F(ProfilingTest, SumsCountOutermostLevelAndReset) {
    Vex::Profiling::Sum sum("physics");
    Vex::Profiling::Sum anonymous(nullptr, Vex::Profiling::kFunctionListener);
    Vex::Profiling::SetSumsEnabled(true);
    {
        // Timers are destroyed in reverse order, so inner ends while outer still runs. Depth for
        // "physics" goes 1, 2, 1, 0, and one use is counted for the outermost level.
        Vex::Profiling::SumTimer outer(sum);
        Vex::Profiling::SumTimer inner(sum);
        Vex::Profiling::SumTimer other(anonymous);
    }
    // Switched off only after the block, so that the timers started while sums were on also finish
    // while they are on.
    Vex::Profiling::SetSumsEnabled(false);
    EXPECT_EQ(1u, sum.count) << "a nested timer does not count again";
    EXPECT_EQ(0, sum.depth);

    // Each sum takes three slots, with the name first and the count third, so two sums give 6. The
    // names are sorted because their order is not relied on, and tostring makes the missing name
    // sortable as "nil".
    EXPECT_EQ("", Run("local t = {}\n"
                      "assert(display.getSums(t) == 6)\n"
                      "local names = {}\n"
                      "for i = 1, 6, 3 do names[#names + 1] = tostring(t[i]) assert(t[i + 2] == 1) end\n"
                      "table.sort(names)\n"
                      "assert(names[1] == 'nil' and names[2] == 'physics', table.concat(names, ','))"));
    Vex::Profiling::ResetSums();
    EXPECT_EQ(0u, sum.count);
    // A reset also takes the sums out of the report, so they do not appear as entries with a count
    // of 0.
    EXPECT_EQ("", Run("assert(display.getSums({}) == 0)"));

    {
        Vex::Profiling::SumTimer disabled(sum);
    }
    EXPECT_EQ(0u, sum.count) << "timers do nothing while sums are off";
}
