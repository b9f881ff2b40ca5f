// Platform notifiers in a running Runtime: direct calls, dispatch deferred to
// the next frame (from other threads too), one-shot and persistent listeners,
// listener overrides, notifiers that die with tasks pending, and the media
// provider's session and completion.
#include "Vex_LinuxPlatform.h"
#include "Vex_LuaContext.h"
#include "Vex_PlatformNotifier.h"
#include "Vex_Event.h"
#include "Vex_Runtime.h"
#include "Vex_RuntimeDelegate.h"

#include "Vex_FileUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "lauxlib.h"
#include "lua.h"

namespace {

// Atomic because events are also created on worker threads. SetUp zeroes it and TearDown expects
// zero, so a test that leaks an event fails even when its own checks pass.
std::atomic<int> sEventsAlive(0);

// {name = "notice", value = n}; counts the live instances.
class NoticeEvent : public Vex::MEvent {
public:
    explicit NoticeEvent(int value) : fValue(value) { ++sEventsAlive; }
    ~NoticeEvent() override { --sEventsAlive; }

    const char* Name() const override { return "notice"; }
    // Leaves one table on top of the stack and reports one result. Each value is pushed above the
    // table, so the table sits at -2 when lua_setfield stores the value and pops it.
    int Push(lua_State* L) const override
    {
        lua_createtable(L, 0, 2);
        lua_pushstring(L, Name());
        lua_setfield(L, -2, "name");
        lua_pushinteger(L, fValue);
        lua_setfield(L, -2, "value");
        return 1;
    }
    // Empty on purpose of these tests: whatever a listener records did not come through this
    // method.
    void Dispatch(lua_State*, Vex::Runtime&) const override {}

private:
    int fValue;
};

// Adds no behaviour of its own, so the tests exercise PlatformNotifier itself. With persistent
// true the listener stays after a call; with false the first call uses it up.
class TestNotifier : public Vex::PlatformNotifier {
public:
    TestNotifier(const Vex::LuaStateHolder& holder, bool persistent) : PlatformNotifier(holder, persistent) {}
};

// A game whose main.lua records every call of `listener` in `calls`.
class NotifierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder per test name keeps tests apart, and deleting it first removes what an earlier
        // run left.
        fDir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/runtime-tmp/notifier-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Vex_DeleteDirectory(fDir.c_str());
        Vex_MakeDirectory(fDir.c_str());
        // The recorded text tells which listener ran: event 1 gives "notice:1" from listener,
        // "other:1" from other and "method:1" from tableListener. The frames counter lets a test
        // prove that one Frame() call is one enterFrame.
        const char* main =
            "calls = {}\n"
            "function listener(event) calls[#calls + 1] = event.name .. ':' .. tostring(event.value) end\n"
            "other = function(event) calls[#calls + 1] = 'other:' .. tostring(event.value) end\n"
            "tableListener = { notice = function(self, event)\n"
            "  calls[#calls + 1] = (self == tableListener and 'method:' or 'wrong:') .. event.value end }\n"
            "frames = 0\n"
            "Runtime:addEventListener('enterFrame', function() frames = frames + 1 end)\n";
        Vex_WriteFile((fDir + "/main.lua").c_str(), main, std::strlen(main));
        fPlatform = new Vex::LinuxPlatform(nullptr, fDir, fDir + "/data");
        fRuntime = new Vex::Runtime(*fPlatform);
        fRuntime->SetDelegate(&fDelegate);
        fRuntime->SetProperty(Vex::Runtime::kLoadFromFileSystem, true);
        // Must come after main.lua is written, since the load defines the globals the tests look
        // up. If it fails, gtest skips the test body but still runs TearDown, which is why the
        // pointers start as null.
        ASSERT_EQ(0, fRuntime->LoadApplication(Vex::Runtime::LoadParameters()));
        fRuntime->BeginRunLoop();
        L = fRuntime->L();
        sEventsAlive = 0;
    }
    void TearDown() override
    {
        // The Runtime was built on a reference to the platform, so it goes first. Notifiers local
        // to a test are already gone by now, as the test body ends before TearDown.
        delete fRuntime;
        delete fPlatform;
        EXPECT_EQ(0, sEventsAlive.load()) << "every event is destroyed";
    }

    const Vex::LuaStateHolder& Holder() const { return fRuntime->VMContext().GetStateHolder(); }
    // Runs one frame on the test's own thread, so deferred tasks cannot run until a test calls
    // this.
    void Frame() { (*fRuntime)(); }

    // Sets the notifier's listener to the global of that name.
    void Listen(Vex::PlatformNotifier& notifier, const char* global)
    {
        lua_getglobal(L, global);
        // Takes a stack index, not a registry reference, and leaves the value on the stack for the
        // caller to pop.
        notifier.SetListenerRef(-1);
        lua_pop(L, 1);
    }

    std::string Calls()
    {
        luaL_dostring(L, "return table.concat(calls, ' ')");
        // Copied before the pop, because Lua may free the string once it is off the stack. The
        // null check matters because a std::string cannot be built from null.
        std::string text = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return text;
    }
    int Frames()
    {
        lua_getglobal(L, "frames");
        const int n = (int)lua_tointeger(L, -1);
        lua_pop(L, 1);
        return n;
    }

    std::string fDir;
    Vex::MRuntimeDelegate fDelegate;
    Vex::LinuxPlatform* fPlatform = nullptr;
    Vex::Runtime* fRuntime = nullptr;
    lua_State* L = nullptr;
};

TEST_F(NotifierTest, DispatchFromAnotherThreadArrivesInTheNextFrame)
{
    TestNotifier notifier(Holder(), true);
    Listen(notifier, "listener");
    const int top = lua_gettop(L);
    std::thread worker([&notifier] {
        notifier.ScheduleDispatch(new NoticeEvent(1));
        notifier.ScheduleDispatch(new NoticeEvent(2));
    });
    // After the join both events are surely queued, so a call made too early would show in the
    // next check.
    worker.join();
    EXPECT_EQ("", Calls()) << "nothing is called before the frame";
    // The queued tasks keep their events alive until the frame delivers them.
    EXPECT_EQ(2, sEventsAlive.load());
    const int frames = Frames();
    Frame();
    EXPECT_EQ(frames + 1, Frames());
    EXPECT_EQ("notice:1 notice:2", Calls()) << "in the order they were queued";
    EXPECT_EQ(0, sEventsAlive.load());
    EXPECT_EQ(top, lua_gettop(L));
    Frame();
    EXPECT_EQ("notice:1 notice:2", Calls()) << "each task runs once";
}

TEST_F(NotifierTest, ADeletedNotifiersPendingTasksAreDropped)
{
    TestNotifier* notifier = new TestNotifier(Holder(), true);
    Listen(*notifier, "listener");
    std::thread worker([notifier] { notifier->ScheduleDispatch(new NoticeEvent(1)); });
    worker.join();
    // Queues through the explicit-reference path too, so both kinds of pending task are dropped by
    // the delete.
    notifier->ScheduleDispatchWithRef(new NoticeEvent(2), notifier->GetListenerRef());
    delete notifier;
    Frame();
    EXPECT_EQ("", Calls());
    EXPECT_EQ(0, sEventsAlive.load()) << "dropped tasks still destroy their events";

    // A replacement notifier gets only its own tasks.
    TestNotifier* first = new TestNotifier(Holder(), true);
    Listen(*first, "listener");
    first->ScheduleDispatch(new NoticeEvent(3));
    delete first;
    // It listens with a different global, so a leaked event 3 would show up as "notice:3" or
    // "other:3" beside the expected "other:4".
    TestNotifier second(Holder(), true);
    Listen(second, "other");
    second.ScheduleDispatch(new NoticeEvent(4));
    Frame();
    EXPECT_EQ("other:4", Calls());
}

TEST_F(NotifierTest, OneShotCallsItsListenerOnlyOnce)
{
    TestNotifier notifier(Holder(), false);
    Listen(notifier, "listener");
    notifier.ScheduleDispatch(new NoticeEvent(1));
    // Both events are queued while the listener is still set. Delivering the first releases it, so
    // the second is destroyed without a call.
    notifier.ScheduleDispatch(new NoticeEvent(2));
    Frame();
    EXPECT_EQ("notice:1", Calls());
    EXPECT_FALSE(notifier.HasListener());
    EXPECT_EQ(0, sEventsAlive.load());
}

TEST_F(NotifierTest, PersistentCallsTheSameListenerForEveryEvent)
{
    TestNotifier notifier(Holder(), true);
    Listen(notifier, "tableListener");
    for (int i = 1; i <= 3; ++i) {
        notifier.ScheduleDispatch(new NoticeEvent(i));
    }
    Frame();
    // The "method:" prefix proves that the function named after the event was called with the
    // table itself as self; another self would record "wrong:".
    EXPECT_EQ("method:1 method:2 method:3", Calls());
    EXPECT_TRUE(notifier.HasListener());
}

TEST_F(NotifierTest, OverrideReplacesTheListenerForOneCall)
{
    TestNotifier notifier(Holder(), true);
    Listen(notifier, "listener");
    const int own = notifier.GetListenerRef();
    lua_getglobal(L, "other");
    // luaL_ref pops the function and returns its registry slot. A persistent notifier does not
    // release an override, so the test frees this one below.
    const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    std::thread worker([&] { notifier.ScheduleDispatchWithRef(new NoticeEvent(1), ref); });
    worker.join();
    notifier.ScheduleDispatch(new NoticeEvent(2));
    Frame();
    EXPECT_EQ("other:1 notice:2", Calls());
    EXPECT_EQ(own, notifier.GetListenerRef());
    luaL_unref(L, LUA_REGISTRYINDEX, ref);

    // Without a listener of its own the notifier still delivers an override.
    TestNotifier bare(Holder(), false);
    lua_getglobal(L, "other");
    const int once = luaL_ref(L, LUA_REGISTRYINDEX);
    // Here the one-shot notifier takes over the reference. The test must not unref it as well,
    // since freeing a slot twice corrupts the registry's free list.
    bare.ScheduleDispatchWithRef(new NoticeEvent(3), once);
    Frame();
    EXPECT_EQ("other:1 notice:2 other:3", Calls());
    EXPECT_FALSE(bare.HasListener());
    // The one-shot released the override: the slot is free again.
    lua_rawgeti(L, LUA_REGISTRYINDEX, once);
    // A freed slot may hold free-list bookkeeping instead of nil, so the check is only that the
    // function is gone.
    EXPECT_FALSE(lua_isfunction(L, -1));
    lua_pop(L, 1);
}

TEST_F(NotifierTest, NothingIsQueuedWithoutAListenerOrAState)
{
    TestNotifier silent(Holder(), true);
    silent.ScheduleDispatch(new NoticeEvent(1));
    EXPECT_EQ(0, sEventsAlive.load()) << "no listener: destroyed at once";
    // A null event is accepted and queues nothing.
    silent.ScheduleDispatch(nullptr);

    Vex::ValidityToken token;
    token.Create();
    Vex::LuaStateHolder dead(token, L);
    // Only the token is invalidated; L itself still works. The notifier must therefore refuse
    // because of the token, not because the state is broken.
    token.Invalidate();
    TestNotifier orphan(dead, true);
    EXPECT_EQ(nullptr, orphan.GetLuaState());
    lua_getglobal(L, "listener");
    orphan.SetListenerRef(-1);
    lua_pop(L, 1);
    EXPECT_FALSE(orphan.HasListener());
    orphan.ScheduleDispatch(new NoticeEvent(2));
    orphan.ScheduleDispatchWithRef(new NoticeEvent(3), 1);
    EXPECT_EQ(0, sEventsAlive.load()) << "a dead state: destroyed at once";
    Frame();
    EXPECT_EQ("", Calls());
}

TEST_F(NotifierTest, ListenersThatCannotBeCalled)
{
    TestNotifier notifier(Holder(), true);
    // Neither a function nor a table: SetListenerRef keeps nothing.
    lua_pushinteger(L, 5);
    notifier.SetListenerRef(-1);
    lua_pop(L, 1);
    EXPECT_FALSE(notifier.HasListener());

    // A raw reference to a number: the call leaves the stack as it was.
    lua_pushinteger(L, 5);
    // The raw setter skips the type check that rejected the same number above, so the bad value is
    // first met at the call.
    notifier.SetRawListenerRef(luaL_ref(L, LUA_REGISTRYINDEX));
    const int top = lua_gettop(L);
    // CallListener works at once, without a frame, and does not take ownership, so the event can
    // live on the stack.
    NoticeEvent event(1);
    notifier.CallListener(event.Name(), event);
    EXPECT_EQ(top, lua_gettop(L));

    // A table without the method: the call fails and is reported.
    luaL_dostring(L, "return {}");
    // Any table is accepted here; the missing "notice" method only matters when the call is made.
    notifier.SetListenerRef(-1);
    lua_pop(L, 1);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    notifier.CallListener(event.Name(), event);
    // Both streams are joined so that the check does not depend on which one carries the report.
    const std::string output = ::testing::internal::GetCapturedStdout() + ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(top, lua_gettop(L));
    EXPECT_NE(std::string::npos, output.find("ERROR: Runtime error")) << output;
    EXPECT_NE(std::string::npos, output.find("attempt to call")) << output;
}

TEST_F(NotifierTest, MediaProviderSuspendsForTheSessionAndCompletesOnce)
{
    struct Provider : Vex::PlatformMediaProviderBase {
        explicit Provider(const Vex::LuaStateHolder& holder) : PlatformMediaProviderBase(holder) {}
    };
    ASSERT_EQ(0, luaL_dostring(L, "completions = {}\n"
                                  "function onCompletion(event)\n"
                                  "  completions[#completions + 1] = event.name .. ':' .. tostring(event.completed)\n"
                                  "end"));
    Provider provider(Holder());
    lua_getglobal(L, "onCompletion");
    provider.SetListenerRef(-1);
    lua_pop(L, 1);
    provider.BeginSession(*fRuntime);
    EXPECT_TRUE(fRuntime->IsSuspended());
    bool completed = true;
    // Calls the listener directly, ends the session and drops the listener. The callback finds the
    // event table on top of the stack and adds its own fields to it.
    provider.DispatchCompletion(
        [](lua_State* L, void* data) {
            lua_pushboolean(L, *static_cast<bool*>(data));
            lua_setfield(L, -2, "completed");
        },
        &completed);
    EXPECT_FALSE(fRuntime->IsSuspended());
    EXPECT_FALSE(provider.HasListener());
    // With the listener gone this records nothing, so the list still holds the single
    // "completion:true".
    provider.DispatchCompletion(nullptr, nullptr);
    luaL_dostring(L, "return table.concat(completions, ' ')");
    EXPECT_STREQ("completion:true", lua_tostring(L, -1));
    lua_pop(L, 1);

    // Bit 31: the Runtime keeps running.
    provider.SetFlag(Vex::PlatformMediaProviderBase::kDoNotSuspendFlag, true);
    // The flags are a signed int, so setting bit 31 makes them negative.
    EXPECT_LT(provider.GetFlags(), 0);
    provider.BeginSession(*fRuntime);
    EXPECT_FALSE(fRuntime->IsSuspended());
    // Ending a session that never suspended the Runtime must leave it running.
    provider.EndSession();
    EXPECT_FALSE(fRuntime->IsSuspended());
    provider.SetFlag(Vex::PlatformMediaProviderBase::kDoNotSuspendFlag, false);
    EXPECT_EQ(0, provider.GetFlags());
}

} // namespace
