// The application layer's Linux stand-ins: the system resource manager, the
// plug-in delegates' fan-out, the status bar's mode mapping and the mail popup
// through xdg-email (a stand-in xdg-email first on PATH records its arguments).
#include "Vex_LinuxAppDelegate.h"
#include "Vex_LinuxPlatform.h"
#include "Vex_LinuxPopups.h"
#include "Vex_LinuxSystemResourceManager.h"

#include "Vex_FileUtils.h"

#include "loaded_game_support.h"
#include "mailer_test_support.h"

#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

using Vex::LinuxAppDelegate;
using Vex::LinuxSystemResourceManager;

// ----------------------------------------------------------------------------
// System resource manager

struct CountingService : LinuxSystemResourceManager::Service {
    // Read through IsAvailable when the manager asks, so a test can take the hardware away or
    // bring it back after registration.
    bool available = true;
    int starts = 0;
    int stops = 0;
    bool IsAvailable() const override { return available; }
    void Start() override { ++starts; }
    void Stop() override { ++stops; }
};

struct RecordingObserver : LinuxSystemResourceManager::Observer {
    bool takesFailures = false;
    // Up on start and down on stop: 1 while polling, 0 when balanced. A start repeated without a
    // stop would show as 2.
    int polling = 0;
    std::vector<std::string> failures;
    void StartPolling() override { ++polling; }
    void StopPolling() override { --polling; }
    bool TakesLocationFailure() const override { return takesFailures; }
    void LocationFailed(const std::string& error) override { failures.push_back(error); }
};

class ResourceManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* key : {"Orientation", "Gyroscope", "Location", "Heading"}) {
            // Indexing creates the service, and the manager is given its address. A std::map never
            // moves its elements, so that address stays good while further keys are inserted.
            manager.SetService(key, &services[key]);
        }
    }
    LinuxSystemResourceManager manager;
    std::map<std::string, CountingService> services;
};

TEST_F(ResourceManager, AServiceRunsExactlyWhileItsKeyHasObservers)
{
    for (const char* key : {"Orientation", "Location", "Heading"}) {
        SCOPED_TRACE(key);
        auto a = std::make_shared<RecordingObserver>();
        auto b = std::make_shared<RecordingObserver>();
        CountingService& service = services[key];
        manager.AddObserver(a, key);
        manager.AddObserver(b, key);
        // A repeated add must neither start the service again nor count twice, otherwise the two
        // removals below would not bring the key down to zero.
        manager.AddObserver(b, key);  // already there
        EXPECT_EQ(1, service.starts);
        EXPECT_EQ(2u, manager.ObserverCount(key));
        manager.RemoveObserver(a.get(), key);
        EXPECT_EQ(0, service.stops);
        // Removal goes by address. Taking out an observer that has already left must not count
        // against b, or the service would stop while b still listens.
        manager.RemoveObserver(a.get(), key);  // no longer there
        manager.RemoveObserver(b.get(), key);
        EXPECT_EQ(1, service.stops);
        EXPECT_FALSE(manager.HasObserversForKey(key));
    }
}

TEST_F(ResourceManager, AnUnknownKeyChangesNothingAndMakesNoSet)
{
    auto a = std::make_shared<RecordingObserver>();
    // No service was registered for this key. The add is dropped without a trace, which
    // HasSetForKey shows: it tells a key that never had a set from one whose set is empty.
    manager.AddObserver(a, "Compass");
    EXPECT_FALSE(manager.HasSetForKey("Compass"));
    EXPECT_FALSE(manager.ResourceAvailable("Compass"));
    EXPECT_TRUE(manager.ResourceAvailable("Orientation"));
}

TEST_F(ResourceManager, AGyroscopeThatIsNotThereNeitherStartsNorPollsButKeepsTheObserver)
{
    // The manager holds a pointer to this same object, so changing the flag here changes what it
    // is told.
    services["Gyroscope"].available = false;
    auto a = std::make_shared<RecordingObserver>();
    manager.AddObserver(a, "Gyroscope");
    EXPECT_EQ(0, services["Gyroscope"].starts);
    EXPECT_EQ(0, a->polling);
    // The observer is counted even though nothing was started for it.
    EXPECT_EQ(1u, manager.ObserverCount("Gyroscope"));

    services["Gyroscope"].available = true;
    auto b = std::make_shared<RecordingObserver>();
    // The second add sees the changed flag, so availability is asked for again and not remembered
    // from the first add.
    manager.AddObserver(b, "Gyroscope");
    EXPECT_EQ(1, b->polling);
}

TEST_F(ResourceManager, RemovingAllObserversOfAKeyStopsOnceAndLeavesAnEmptySet)
{
    auto a = std::make_shared<RecordingObserver>();
    auto b = std::make_shared<RecordingObserver>();
    auto c = std::make_shared<RecordingObserver>();
    manager.AddObserver(a, "Location");
    manager.AddObserver(b, "Location");
    // b watches two keys and is removed in two ways, by key and by the general removal. Its
    // polling count ends at 0 only if the starts and stops match across both.
    manager.AddObserver(b, "Gyroscope");
    manager.AddObserver(c, "Gyroscope");
    manager.RemoveObserversForKey("Location");
    EXPECT_EQ(1, services["Location"].stops);
    // Removing the observers empties the set but keeps it, unlike an unknown key, for which none
    // is made.
    EXPECT_TRUE(manager.HasSetForKey("Location"));
    EXPECT_EQ(0u, manager.ObserverCount("Location"));
    manager.RemoveObservers();
    EXPECT_EQ(1, services["Gyroscope"].stops);
    EXPECT_EQ(0, b->polling);
    EXPECT_EQ(0, c->polling);
}

TEST_F(ResourceManager, LocationFailuresReachLiveObserversThatTakeThem)
{
    auto taker = std::make_shared<RecordingObserver>();
    taker->takesFailures = true;
    auto other = std::make_shared<RecordingObserver>();
    auto gone = std::make_shared<RecordingObserver>();
    gone->takesFailures = true;
    manager.AddObserver(taker, "Location");
    manager.AddObserver(other, "Location");
    manager.AddObserver(gone, "Location");
    // Taken before the reset, after which get() would return null. The address serves only to find
    // the entry again and is not dereferenced by this test.
    RecordingObserver* goneAddress = gone.get();
    gone.reset();  // held weakly: its owner let it go
    manager.ReportLocationFailure("denied");
    // Only the live observer that says it takes failures gets the text. The other is alive but
    // declines, and the third can no longer be reached through its weak reference.
    EXPECT_EQ(std::vector<std::string>({"denied"}), taker->failures);
    EXPECT_TRUE(other->failures.empty());
    // Gone, yet still in the set until removed: the service keeps running.
    EXPECT_EQ(3u, manager.ObserverCount("Location"));
    manager.RemoveObserver(taker.get(), "Location");
    manager.RemoveObserver(other.get(), "Location");
    // Both live observers have left, yet the dead entry still holds the service open. It takes a
    // removal by the old address to stop it.
    EXPECT_EQ(0, services["Location"].stops);
    manager.RemoveObserver(goneAddress, "Location");
    EXPECT_EQ(1, services["Location"].stops);
}

// ----------------------------------------------------------------------------
// Plug-in delegates

// A fake plug-in: its callbacks count and answer what the test set.
struct FakePlugin {
    // Zeroed, so a callback is null until it is set. A plug-in that leaves one null has no answer
    // to that question.
    TavrinAppDelegate record = {};
    int launches = 0;
    std::vector<std::string> urls;
    int orientationAnswer = 0;
    bool pushesStringKey = true;
    const char* key = "fromPlugin";
    int messageAnswer = -1;  // -1: takes no message

    FakePlugin()
    {
        // The callbacks are plain C function pointers and can capture nothing, so each finds its
        // plug-in through this pointer. A copied FakePlugin would still point to the original,
        // which is why the resolver works with addresses.
        record.delegate = this;
        record.didFinishLaunching = [](void* d, const char*) {
            ++static_cast<FakePlugin*>(d)->launches;
            return 1;
        };
        record.openURL = [](void* d, const char* url) {
            static_cast<FakePlugin*>(d)->urls.push_back(url);
            return 1;
        };
    }
    void AnswerOrientations(int mask)
    {
        orientationAnswer = mask;
        // Set only on request, so a plug-in that never calls this has no say about orientations.
        record.supportedInterfaceOrientations = [](void* d, int) { return static_cast<FakePlugin*>(d)->orientationAnswer; };
    }
    void OfferLaunchArg()
    {
        // Leaves exactly one value on the Lua stack, a string or, for the rejected case, a number.
        record.pushLaunchArgKey = [](void* d, lua_State* L) {
            FakePlugin* self = static_cast<FakePlugin*>(d);
            if (self->pushesStringKey) {
                lua_pushstring(L, self->key);
            } else {
                lua_pushnumber(L, 7);
            }
            return 1;
        };
        record.pushLaunchArgValue = [](void* d, lua_State* L, const char* url) {
            // Lua gets a string even when there is no URL, so the key never ends up with nil as
            // its value.
            lua_pushstring(L, url ? url : "no url");
            return 1;
        };
    }
    void TakeMessages(int answer)
    {
        messageAnswer = answer;
        record.message = [](void* d, const char*, int* out) {
            *out = static_cast<FakePlugin*>(d)->messageAnswer;
            return 1;
        };
    }
};

LinuxAppDelegate::Resolver Resolve(std::map<std::string, FakePlugin*> plugins)
{
    // The map is captured by value, so callers can pass a temporary one. The plug-ins are only
    // pointed to and must outlive the delegates object.
    return [plugins](const std::string& name) -> const TavrinAppDelegate* {
        auto found = plugins.find(name);
        return found == plugins.end() ? nullptr : &found->second->record;
    };
}

TEST(AppDelegates, UnknownPluginsAreSkippedAndEveryOtherHearsEachMessage)
{
    FakePlugin a, b;
    LinuxAppDelegate::PropertyList list;
    list.delegates = {"missing", "a", "b"};
    LinuxAppDelegate delegates(list, Resolve({{"a", &a}, {"b", &b}}));
    // The name that resolves to null is not counted, and the ones after it are still loaded.
    EXPECT_EQ(2u, delegates.GetDelegateCount());
    // False although both callbacks return 1: the result speaks of the launch URL, and here there
    // is none.
    EXPECT_FALSE(delegates.DidFinishLaunching(nullptr));
    EXPECT_FALSE(delegates.OpenURL("x://y"));  // plug-ins' answers are ignored
    EXPECT_EQ(1, a.launches);
    EXPECT_EQ(1, b.launches);
    EXPECT_EQ(std::vector<std::string>({"x://y"}), b.urls);
}

TEST(AppDelegates, LaunchURLsAreTheGamesByAPlainPrefixTest)
{
    LinuxAppDelegate::PropertyList list;
    list.urlSchemes = {"mygame"};
    // With no delegates listed, no resolver is needed.
    LinuxAppDelegate delegates(list, nullptr);
    const struct {
        const char* url;
        bool handled;
    } cases[] = {{"mygame://level", true}, {"mygamex://level", true}, {"other://mygame", false}, {nullptr, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.handled, delegates.DidFinishLaunching(c.url)) << (c.url ? c.url : "(none)");
    }
}

TEST(AppDelegates, TheLastOrientationAnswerWins)
{
    FakePlugin a, b, silent;
    a.AnswerOrientations(2);
    b.AnswerOrientations(24);
    LinuxAppDelegate::PropertyList list;
    // The silent plug-in comes last on purpose: having no callback, it must leave the 24 standing,
    // which in turn has replaced the 2 from the first.
    list.delegates = {"a", "b", "silent"};
    EXPECT_EQ(24, LinuxAppDelegate(list, Resolve({{"a", &a}, {"b", &b}, {"silent", &silent}}))
                      .SupportedInterfaceOrientations());
    // Without delegates: the property list's mask; 30 when it names none; an
    // unknown name counts as portrait.
    const struct {
        std::vector<std::string> names;
        bool present;
        // Each orientation is one bit: portrait 2, upside down 4, and the two landscapes 8 and 16.
        // Both landscapes give 24 and the four together 30. Portrait with an unknown name stays at
        // 2, because the bits are combined and not added up.
        int mask;
    } cases[] = {{{}, false, 30},
                 {{}, true, 30},
                 {{"UIInterfaceOrientationPortrait", "Sideways"}, true, 2},
                 {{"UIInterfaceOrientationLandscapeLeft", "UIInterfaceOrientationLandscapeRight"}, true, 24}};
    for (const auto& c : cases) {
        LinuxAppDelegate::PropertyList only;
        only.orientations = c.names;
        only.hasOrientations = c.present;
        EXPECT_EQ(c.mask, LinuxAppDelegate(only, nullptr).SupportedInterfaceOrientations());
    }
}

TEST(AppDelegates, EachPluginAddsOneLaunchArgumentNamedByAStringKey)
{
    FakePlugin named, numbered;
    named.OfferLaunchArg();
    numbered.OfferLaunchArg();
    numbered.pushesStringKey = false;
    LinuxAppDelegate::PropertyList list;
    list.delegates = {"named", "numbered"};
    LinuxAppDelegate delegates(list, Resolve({{"named", &named}, {"numbered", &numbered}}));
    lua_State* L = luaL_newstate();
    lua_newtable(L);
    delegates.PushLaunchArgs(L, 1, "mygame://start");
    // Only the table is left on the stack, so keys and values, the rejected number included, have
    // been taken off again.
    EXPECT_EQ(1, lua_gettop(L));
    int count = 0;
    // lua_next replaces the key on top with the next pair, so only the value is popped each turn.
    // At the end it takes the last key too and leaves the table alone on the stack.
    for (lua_pushnil(L); lua_next(L, 1); lua_pop(L, 1)) {
        ++count;
    }
    EXPECT_EQ(2, count);  // "url" and "fromPlugin"; the number key added nothing
    lua_getfield(L, 1, "fromPlugin");
    EXPECT_STREQ("mygame://start", lua_tostring(L, -1));
    lua_getfield(L, 1, "url");
    EXPECT_STREQ("mygame://start", lua_tostring(L, -1));
    lua_close(L);
}

TEST(AppDelegates, MessagesNobodyTakesAnswerZeroAndRespondsIsCached)
{
    FakePlugin a, b;
    LinuxAppDelegate::PropertyList list;
    list.delegates = {"a", "b"};
    LinuxAppDelegate delegates(list, Resolve({{"a", &a}, {"b", &b}}));
    // Zero is the answer when no delegate has a message callback. Asking here comes before any
    // plug-in takes messages, which sets up the caching checks below.
    EXPECT_EQ(0, delegates.Forward("applicationDidEnterBackground"));
    EXPECT_FALSE(delegates.RespondsTo("applicationDidEnterBackground"));
    a.TakeMessages(5);
    // The first answer stays, even though a delegate now takes the message.
    EXPECT_FALSE(delegates.RespondsTo("applicationDidEnterBackground"));
    // A different message, first asked about after the plug-in began to take them, so no earlier
    // answer stands in the way.
    EXPECT_TRUE(delegates.RespondsTo("willLoadMain"));
    b.TakeMessages(9);
    // Both plug-ins now answer, 5 and then 9, and the later one in the list decides.
    EXPECT_EQ(9, delegates.Forward("willLoadMain"));
}

TEST(AppDelegates, ThePropertyListComesFromBuildSettings)
{
    const std::string dir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/app-delegates";
    mkdir(dir.c_str(), 0755);
    const std::string path = dir + "/build.settings";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before it is read. The 5 and 'junk' entries are of the wrong type and must be skipped
    // without spoiling their neighbours.
    std::ofstream(path) << "settings = { plist = { TavrinDelegates = { 'a', 5, 'b' },\n"
                           "  CFBundleURLTypes = { { CFBundleURLSchemes = { 'one', 'two' } }, 'junk' },\n"
                           "  TavrinViewSupportedInterfaceOrientations = { 'UIInterfaceOrientationPortrait' } } }\n";
    LinuxAppDelegate::PropertyList list;
    std::string error;
    ASSERT_TRUE(LinuxAppDelegate::ReadPropertyList(path, list, error)) << error;
    EXPECT_EQ(std::vector<std::string>({"a", "b"}), list.delegates);
    EXPECT_EQ(std::vector<std::string>({"one", "two"}), list.urlSchemes);
    EXPECT_TRUE(list.hasOrientations);

    // The os table does not exist for this script, so indexing it raises an error that names it.
    // With the standard libraries loaded, the call would end the test program.
    std::ofstream(path) << "settings = { plist = os.exit(3) }\n";  // no libraries there
    LinuxAppDelegate::PropertyList broken;
    EXPECT_FALSE(LinuxAppDelegate::ReadPropertyList(path, broken, error));
    EXPECT_NE(std::string::npos, error.find("os")) << error;
    LinuxAppDelegate::PropertyList none;
    // A file that does not exist counts as success with an empty list, unlike one that fails to
    // run.
    EXPECT_TRUE(LinuxAppDelegate::ReadPropertyList(dir + "/missing.settings", none, error));
    EXPECT_TRUE(none.delegates.empty());
}

// ----------------------------------------------------------------------------
// Status bar

TEST(StatusBar, ModesReadBackAsThePhoneMapsThem)
{
    const std::string dir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/status-bar";
    Vex_MakeDirectory(dir.c_str());
    Vex::LinuxPlatform platform(nullptr, dir, dir);
    // Pairs of the mode set and the mode read back. 4 and 5 have no value of their own and come
    // back as 1 and 3.
    const int cases[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 1}, {5, 3}};
    for (const auto& c : cases) {
        platform.SetStatusBarMode(c[0]);
        EXPECT_EQ(c[1], platform.GetStatusBarMode()) << "mode " << c[0];
    }
    // Hidden, then shown again: the style before is kept.
    platform.SetStatusBarMode(3);
    platform.SetStatusBarMode(0);
    // Mode 9 is not in the table above. It shows the bar again without choosing a style, so the 3
    // from before the hiding is read back.
    platform.SetStatusBarMode(9);
    EXPECT_EQ(3, platform.GetStatusBarMode());
    // The heights are zero even while the bar counts as shown, so no room is set aside for it.
    EXPECT_EQ(0, platform.GetStatusBarHeight());
    EXPECT_EQ(0, platform.GetTopStatusBarHeightPixels());
    EXPECT_EQ(0, platform.GetBottomStatusBarHeightPixels());
}

// ----------------------------------------------------------------------------
// Mail through xdg-email

// Puts a stand-in xdg-email first on PATH for the test's life; it writes its
// arguments, one per line, to record.
class MailPopup : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A folder of this test's own: ctest runs the cases in parallel.
        dir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/mail-popup-"
            + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        record = dir + "/record.txt";
        MailerTestSupport::WriteRecordingMailer(dir, record);
        const char* path = std::getenv("PATH");
        // Copied at once, because the setenv below may invalidate the pointer from getenv.
        savedPath = path ? path : "";
        setenv("PATH", (dir + ":" + savedPath).c_str(), 1);
    }
    // The environment belongs to the whole process, so a changed PATH would reach the tests that
    // run after this one.
    void TearDown() override { setenv("PATH", savedPath.c_str(), 1); }

    std::string dir;
    std::string record;
    std::string savedPath;
};

TEST_F(MailPopup, OptionsBecomeXdgEmailArguments)
{
    GameTestSupport::LoadedGame game;
    ASSERT_TRUE(game.Load("mail-popup-game", "log = ''\n"));
    const std::string attachment = game.Dir() + "/picture.png";
    // This file has to exist: it is the one attachment expected below, while missing.png, which is
    // never created, is left out.
    std::ofstream(attachment) << "png";
    lua_State* L = game.Runtime().L();
    const int top = lua_gettop(L);
    // Besides good values the table holds ones to drop: a number among the recipients, a recipient
    // that xdg-email would read as an option since it begins with dashes, an empty bcc and a plain
    // string among the attachments.
    ASSERT_EQ(0, luaL_dostring(L, "return { to = { 'a@example.com', 5, '--attach=/etc/passwd', 'b@example.com' },"
                                  " cc = 'c@example.com', bcc = {}, subject = 'Hi there', body = 'Line one\\nand two',"
                                  " attachment = { { filename = 'picture.png', baseDir = system.ResourceDirectory,"
                                  " type = 'image' }, { filename = 'missing.png' }, 'junk' } }"));
    Vex::LinuxPopups popups(true);
    EXPECT_TRUE(popups.CanShow("MAIL"));
    EXPECT_TRUE(popups.Show(L, "Mail", lua_gettop(L)));
    lua_settop(L, top);
    popups.Reap(true);
    // The body is a single argument, but the record has one line per argument, so its line break
    // makes two entries. The recipients follow the options, and no --bcc appears.
    const std::vector<std::string> expected = {"--cc",   "c@example.com", "--subject", "Hi there", "--body", "Line one",
                                               "and two", "--attach", attachment, "a@example.com", "b@example.com"};
    EXPECT_EQ(expected, MailerTestSupport::WaitForRecord(record));
}

TEST_F(MailPopup, AListenerHearsWhenTheMailerEnds)
{
    GameTestSupport::LoadedGame game;
    // The listener writes one entry per event, ended by a semicolon, so the log shows how many
    // events came and what each one said.
    ASSERT_TRUE(game.Load("mail-popup-listener", "log = ''\n"
                                                 "closed = function(event) log = log .. event.name .. ' ' .. "
                                                 "tostring(event.type) .. ' ' .. tostring(event.cancelled) .. ';' end\n"));
    lua_State* L = game.Runtime().L();
    const int top = lua_gettop(L);
    Vex::LinuxPopups popups(true);
    ASSERT_EQ(0, luaL_dostring(L, "return { to = 'a@example.com', listener = closed }"));
    ASSERT_TRUE(popups.Show(L, "mail", lua_gettop(L)));
    // A mailer that fails reports a cancelled popup; one without a listener nothing.
    const std::string failing = dir + "-failing";
    Vex_MakeDirectory(failing.c_str());
    std::ofstream(failing + "/xdg-email") << "#!/bin/sh\nexit 3\n";
    chmod((failing + "/xdg-email").c_str(), 0755);
    // Changed between the two calls: the first Show finds the recording mailer, which succeeds,
    // and the second finds this one, which exits with 3. The same options table is still on top of
    // the stack for both.
    setenv("PATH", (failing + ":" + savedPath).c_str(), 1);
    ASSERT_TRUE(popups.Show(L, "mail", lua_gettop(L)));
    // A listener that is not a function does not prevent the popup. Its mailer fails as well, but
    // nothing may be added to the log.
    ASSERT_EQ(0, luaL_dostring(L, "return { to = 'b@example.com', listener = 5 }"));
    ASSERT_TRUE(popups.Show(L, "mail", lua_gettop(L)));
    lua_settop(L, top);
    popups.Reap(true);
    // The two mailers end in either order.
    const std::string log = game.Log();
    // One event for each of the two popups with a listener: false for the mailer that succeeded,
    // true for the one that failed. A third entry would mean the popup without a listener had
    // reported.
    EXPECT_TRUE(log == "popupClosed mail false;popupClosed mail true;"
                || log == "popupClosed mail true;popupClosed mail false;")
        << log;
}

TEST_F(MailPopup, OnlyMailAndOnlyWithADisplayAndAMailer)
{
    Vex::LinuxPopups windowed(true), headless(false);
    const struct {
        const char* name;
        bool windowed;
    } cases[] = {{"mail", true}, {"MaIl", true}, {"sms", false}, {"rateApp", false}, {"appStore", false},
                 {"", false},    {nullptr, false}};
    for (const auto& c : cases) {
        // The name is compared without regard to case, and a null name is answered with false like
        // an unknown one.
        EXPECT_EQ(c.windowed, windowed.CanShow(c.name)) << (c.name ? c.name : "(null)");
        EXPECT_FALSE(headless.CanShow(c.name));
    }
    // No mailer can be found now, so even the windowed popups must decline. TearDown puts the old
    // PATH back.
    setenv("PATH", "/nonexistent", 1);
    EXPECT_FALSE(windowed.CanShow("mail"));
    lua_State* L = luaL_newstate();
    // Index 0 is no valid Lua stack position and the stack is empty, so the refusal cannot depend
    // on reading any options.
    EXPECT_FALSE(windowed.Show(L, "mail", 0));
    lua_close(L);
}

} // namespace
