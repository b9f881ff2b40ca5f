// The Runtime over the Linux platform without a screen: its scheduler, a
// construction that fails, base-directory containment and event scripts.
#include "Vex_LinuxEventScript.h"
#include "Vex_LinuxPlatform.h"
#include "Vex_LuaContext.h"
#include "Vex_Runtime.h"
#include "Vex_RuntimeDelegate.h"

#include "Vex_FileUtils.h"
#include "Vex_String.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "lua.h"

namespace {

// The path depends on the name alone, so two tests that use the same name would empty each other's
// directory. Callers write files into the result straight away and count on it existing.
std::string TempRoot(const std::string& name)
{
    const std::string root = std::string(PLAYSHELL_BINARY_DIR) + "/tests/runtime-tmp/" + name;
    // Deleting comes first so that files left by an earlier run, such as an old main.lua or a data
    // folder, cannot decide the outcome of this one.
    Vex_DeleteDirectory(root.c_str());
    Vex_MakeDirectory(root.c_str());
    return root;
}

// Notes its id in a vector it holds by reference, so that vector must outlive the task. The push
// takes no lock: tests may append these tasks from several threads, but they count on the frame
// running them one after another. Tests create tasks with new and do not delete them, because the
// scheduler owns what is appended.
class RecordingTask : public Vex::Task {
public:
    RecordingTask(std::vector<int>& out, int id) : fOut(out), fId(id) {}
    void operator()(Vex::Scheduler&) override { fOut.push_back(fId); }

private:
    std::vector<int>& fOut;
    int fId;
};

// Appends a follower when it runs.
class ChainTask : public Vex::Task {
public:
    ChainTask(std::vector<int>& out, int id) : fOut(out), fId(id) {}
    void operator()(Vex::Scheduler& sender) override
    {
        // The task's own id goes in before the follower is appended, and the follower's id is one
        // higher: a task made with 10 records 10, and 11 shows up when the follower runs.
        fOut.push_back(fId);
        sender.Append(new RecordingTask(fOut, fId + 1));
    }

private:
    std::vector<int>& fOut;
    int fId;
};

// Keeps itself for its first three runs; as a one-shot task it then runs once more.
class RepeatingTask : public Vex::Task {
public:
    // Passing true to Task makes it a kept task, which the scheduler runs again in later frames
    // without a new Append.
    explicit RepeatingTask(std::vector<int>& out) : Task(true), fOut(out), fRuns(0) {}
    void operator()(Vex::Scheduler&) override
    {
        // Runs are recorded as negative numbers, -1 then -2 and so on, so they cannot be mistaken
        // for the positive ids of the other tasks in the same vector.
        fOut.push_back(-(++fRuns));
        // Clearing the flag during run 3 does not make that the last run: the scheduler still runs
        // the task in the following frame and drops it afterwards, so the record ends with -4.
        if (fRuns == 3) {
            SetKeep(false);
        }
    }

private:
    std::vector<int>& fOut;
    int fRuns;
};

// Counts destructions rather than runs, which lets a test see that the scheduler freed a task it
// did not execute. The counter is held by reference and must outlive the scheduler.
class CountingTask : public Vex::Task {
public:
    explicit CountingTask(std::atomic<int>& deleted) : fDeleted(deleted) {}
    ~CountingTask() override { ++fDeleted; }
    void operator()(Vex::Scheduler&) override { ADD_FAILURE() << "a task ran after its scheduler was deleted"; }

private:
    std::atomic<int>& fDeleted;
};

// A running game (empty main.lua) on a platform without a screen.
class RuntimeFixture : public ::testing::Test {
protected:
    // The order matters: main.lua has to exist, and the delegate and the file-system property have
    // to be set, before LoadApplication runs. A failed ASSERT here skips the test body, but
    // TearDown still runs.
    void SetUp() override
    {
        // Naming the directory after the running test keeps the tests of this fixture out of each
        // other's files.
        fGameDir = TempRoot(::testing::UnitTest::GetInstance()->current_test_info()->name());
        Vex_WriteFile((fGameDir + "/main.lua").c_str(), "", 0);
        ASSERT_TRUE(Vex_FileExists((fGameDir + "/main.lua").c_str()));
        fPlatform = new Vex::LinuxPlatform(nullptr, fGameDir, fGameDir + "/data");
        fRuntime = new Vex::Runtime(*fPlatform);
        ASSERT_TRUE(fRuntime->IsValid());
        // LoadApplication returns 1 when no delegate is set, as WithoutADelegateLoadingFails
        // shows, so this cannot move below it.
        fRuntime->SetDelegate(&fDelegate);
        fRuntime->SetProperty(Vex::Runtime::kLoadFromFileSystem, true);
        ASSERT_EQ(0, fRuntime->LoadApplication(Vex::Runtime::LoadParameters()));
        fRuntime->BeginRunLoop();
    }
    // Also runs after SetUp stopped early. The pointers start as null, so deleting one that was
    // not reached does nothing.
    void TearDown() override
    {
        // The runtime was built on a reference to the platform, so it has to go first.
        delete fRuntime;
        delete fPlatform;
    }

    std::string fGameDir;
    // A member rather than a local of SetUp, because the runtime keeps using it until TearDown
    // deletes the runtime.
    Vex::MRuntimeDelegate fDelegate;
    Vex::LinuxPlatform* fPlatform = nullptr;
    Vex::Runtime* fRuntime = nullptr;
};

// Four threads append 2000 tasks each while no frame runs, then a single frame has to run all
// 8000. Order is checked within each thread; how the threads interleave is left open.
TEST_F(RuntimeFixture, TasksAppendedFromOtherThreadsRunInTheNextFrameInOrder)
{
    const int kThreads = 4;
    const int kTasks = 2000;
    std::vector<int> ran;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes t while earlier threads
        // are still running; the rest is shared by reference and outlives the joins.
        threads.emplace_back([&, t]() {
            for (int i = 0; i < kTasks; ++i) {
                // The id packs thread and position together: task 7 of thread 3 becomes 300007.
                // This works as long as kTasks stays below 100000.
                fRuntime->GetScheduler().Append(new RecordingTask(ran, t * 100000 + i));
            }
        });
    }
    // All appends must be finished before the frame starts, otherwise some tasks could land in a
    // later frame and the count would vary. The empty vector afterwards shows that Append itself
    // runs nothing.
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_TRUE(ran.empty());

    // Read before the frame is run, to show that one call of the runtime advances the counter by
    // exactly one.
    const U32 frame = fRuntime->GetFrame();
    (*fRuntime)();
    EXPECT_EQ(frame + 1, fRuntime->GetFrame());
    ASSERT_EQ((size_t)(kThreads * kTasks), ran.size());
    // Each thread's tasks in the order that thread appended them.
    std::vector<int> next(kThreads, 0);
    // Unpacks each id and compares it with the next position due for its thread: 300007 gives t =
    // 3 and must arrive when next[3] is 7, which then becomes 8. A lost, doubled or swapped task
    // breaks the chain.
    for (int id : ran) {
        const int t = id / 100000;
        EXPECT_EQ(next[t], id % 100000);
        next[t] = id % 100000 + 1;
    }
    // A second frame must record nothing, since one-shot tasks are dropped after their run.
    ran.clear();
    (*fRuntime)();
    EXPECT_TRUE(ran.empty());
}

// Follows four kinds of entry through five frames: plain tasks, one that appends another, and one
// that keeps itself. Clearing the vector after each frame leaves just the ids of the next one to
// compare.
TEST_F(RuntimeFixture, TasksAppendedWhileRunningWaitForTheNextFrame)
{
    std::vector<int> ran;
    Vex::Scheduler& scheduler = fRuntime->GetScheduler();
    scheduler.Append(new RecordingTask(ran, 1));
    scheduler.Append(new ChainTask(ran, 10));
    scheduler.Append(new RepeatingTask(ran));
    scheduler.Append(new RecordingTask(ran, 2));

    (*fRuntime)();
    // Tasks run in the order of appending. The follower 11 is missing although ChainTask has
    // already appended it, so a frame works on the tasks that were there when it began.
    EXPECT_EQ((std::vector<int>{1, 10, -1, 2}), ran);
    ran.clear();
    (*fRuntime)();
    // The kept task comes ahead of the follower, even though ChainTask ran before it in the
    // previous frame: kept tasks stay in line before those appended meanwhile.
    EXPECT_EQ((std::vector<int>{-2, 11}), ran);
    ran.clear();
    (*fRuntime)();
    EXPECT_EQ((std::vector<int>{-3}), ran);
    ran.clear();
    (*fRuntime)();
    // The keep flag was cleared during the run that recorded -3, and this is the one-shot run that
    // follows it.
    EXPECT_EQ((std::vector<int>{-4}), ran);
    ran.clear();
    (*fRuntime)();
    EXPECT_TRUE(ran.empty());
}

// Here no frame is run at all, so destroying the runtime is the one thing that can touch the five
// tasks.
TEST(RuntimeScheduler, DeletesPendingTasksWithoutRunningThem)
{
    const std::string dir = TempRoot("scheduler-delete");
    std::atomic<int> deleted(0);
    {
        // The inner block ends the lives of the runtime and then the platform, in reverse order of
        // declaration, before the count is read. The counter sits outside it because the task
        // destructors still write to it.
        Vex::LinuxPlatform platform(nullptr, dir, dir + "/data");
        Vex::Runtime runtime(platform);
        for (int i = 0; i < 5; ++i) {
            runtime.GetScheduler().Append(new CountingTask(deleted));
        }
    }
    EXPECT_EQ(5, deleted.load());
}

// Replaces the clock by one the test moves by hand, in nanoseconds, so the expected times are
// exact and no real waiting is needed.
TEST_F(RuntimeFixture, ElapsedTimeSkipsSuspendedIntervals)
{
    struct Clock : Vex::MRuntimeClock {
        U64 now = 1000;
        U64 GetAbsoluteTime() const override { return now; }
    } clock;
    // Time counts from here: with the start taken at 1000, adding 50000000 gives exactly 50 ms.
    fRuntime->SetClock(&clock);
    clock.now += 50000000;  // 50 ms
    EXPECT_DOUBLE_EQ(50.0, fRuntime->GetElapsedMS());
    fRuntime->Suspend(true);
    EXPECT_TRUE(fRuntime->IsSuspended());
    EXPECT_FALSE(fRuntime->GetTimer()->IsRunning());
    // The clock jumps while suspended and the elapsed time must stay at 50. After resuming, 10 ms
    // more give 60, not 5060.
    clock.now += 5000000000ull;  // 5 s suspended
    EXPECT_DOUBLE_EQ(50.0, fRuntime->GetElapsedMS());
    fRuntime->Resume(true);
    EXPECT_TRUE(fRuntime->GetTimer()->IsRunning());
    clock.now += 10000000;
    EXPECT_DOUBLE_EQ(60.0, fRuntime->GetElapsedMS());
    // The clock is a local of this test, while the runtime lives on until TearDown, so it has to
    // be detached before it goes out of scope.
    fRuntime->SetClock(nullptr);
}

// A platform whose frame timer cannot be made.
class NoTimerPlatform : public Vex::LinuxPlatform {
public:
    using LinuxPlatform::LinuxPlatform;
    // Returning null is enough to make the Runtime constructor fail and raise an error on the
    // platform.
    Vex::PlatformTimer* CreateTimerWithCallback(Vex::MCallback&) const override { return nullptr; }
};

// Construction cannot return a status, so the failure shows through IsValid and the platform's
// error flag. The test then makes the usual calls in their usual order to show that a runtime in
// this state accepts them without doing anything.
TEST(RuntimeStartUp, AFailedConstructionRaisesAnErrorAndLoadsNothing)
{
    const std::string dir = TempRoot("no-timer");
    // The script raises an error if it is ever executed, which would show up in the notice count
    // at the end. 21 is the length of the script in bytes.
    Vex_WriteFile((dir + "/main.lua").c_str(), "error('must not run')", 21);
    NoTimerPlatform platform(nullptr, dir, dir + "/data");
    Vex::MRuntimeDelegate delegate;
    {
        // The block makes the destructor of the half-built runtime part of the test, before the
        // notices are counted.
        Vex::Runtime runtime(platform);
        EXPECT_TRUE(platform.HasRaisedError());
        EXPECT_FALSE(runtime.IsValid());
        runtime.SetDelegate(&delegate);
        runtime.SetProperty(Vex::Runtime::kLoadFromFileSystem, true);
        EXPECT_EQ(1, runtime.LoadApplication(Vex::Runtime::LoadParameters()));
        runtime.BeginRunLoop();
        // A frame on the invalid runtime is ignored: the counter is still 0 after it and after the
        // suspend and resume.
        runtime();
        runtime.Suspend(true);
        runtime.Resume(true);
        EXPECT_EQ(0u, runtime.GetFrame());
        EXPECT_FALSE(runtime.IsProperty(Vex::Runtime::kIsApplicationLoaded));
    }
    EXPECT_EQ(0, platform.GetRuntimeErrorNoticeCount());
}

// Same steps as the fixture's SetUp apart from SetDelegate, so the missing delegate is what makes
// loading return 1.
TEST(RuntimeStartUp, WithoutADelegateLoadingFails)
{
    const std::string dir = TempRoot("no-delegate");
    Vex_WriteFile((dir + "/main.lua").c_str(), "", 0);
    Vex::LinuxPlatform platform(nullptr, dir, dir + "/data");
    Vex::Runtime runtime(platform);
    runtime.SetProperty(Vex::Runtime::kLoadFromFileSystem, true);
    EXPECT_EQ(1, runtime.LoadApplication(Vex::Runtime::LoadParameters()));
    EXPECT_FALSE(runtime.IsProperty(Vex::Runtime::kIsApplicationLoaded));
}

// ----------------------------------------------------------------------------
// Paths

std::string Resolve(const Vex::MPlatform& platform, const char* name, Vex::MPlatform::Directory kind, U32 flags = 0)
{
    Vex::String path;
    platform.PathForFile(name, kind, flags, path);
    // A refused name leaves the string null, which is turned into an empty one here; the tests
    // below therefore compare with "" to mean no path.
    return path.GetString() ? path.GetString() : "";
}

// Tries 8 names in 9 kinds of directory, 72 pairs, and expects no path for each. Refusal goes by
// the form of the name, not by where it would end up.
TEST(LinuxPlatformPaths, NamesCannotLeaveTheirBaseDirectory)
{
    const std::string root = TempRoot("paths-escape");
    const std::string game = root + "/game";
    Vex_MakeDirectory((game + "/sub").c_str());
    // This file really exists one level above the game, so "../secret.txt" cannot be refused
    // merely because nothing is there.
    Vex_WriteFile((root + "/secret.txt").c_str(), "x", 1);
    Vex_WriteFile((game + "/sub/file.txt").c_str(), "x", 1);
    Vex::LinuxPlatform platform(nullptr, game, root + "/data");

    // Some of these would not leave the base at all: "sub/.." ends at the game folder itself. They
    // are listed because a ".." component is refused wherever it stands, as is a leading slash.
    const char* escaping[] = {"/etc/passwd", "..", "../secret.txt", "sub/../../secret.txt", "sub/..",
                              "sub/../file.txt", "./../secret.txt", "//etc/passwd"};
    const Vex::MPlatform::Directory kinds[] = {
        Vex::MPlatform::kResourceDir,  Vex::MPlatform::kDocumentsDir,      Vex::MPlatform::kTmpDir,
        Vex::MPlatform::kSystemResourceDir, Vex::MPlatform::kCachesDir,   Vex::MPlatform::kSystemCachesDir,
        Vex::MPlatform::kPluginsDir,   Vex::MPlatform::kVirtualTexturesDir, Vex::MPlatform::kApplicationSupportDir,
    };
    for (const char* name : escaping) {
        for (Vex::MPlatform::Directory kind : kinds) {
            EXPECT_EQ("", Resolve(platform, name, kind)) << name << " in directory " << kind;
        }
        EXPECT_FALSE(platform.ValidateResourceFile(name, 1)) << name;
    }

    // Names that only look alike stay inside.
    EXPECT_EQ(game + "/sub/file.txt", Resolve(platform, "sub/file.txt", Vex::MPlatform::kResourceDir));
    // Two dots are just part of a longer name here and in "x..", so the check must look at whole
    // components and not search for ".." in the text. Neither file exists, which these two kinds
    // do not mind.
    EXPECT_EQ(game + "/..x", Resolve(platform, "..x", Vex::MPlatform::kSystemResourceDir));
    EXPECT_EQ(root + "/data/Documents/x..", Resolve(platform, "x..", Vex::MPlatform::kDocumentsDir));
    EXPECT_TRUE(platform.ValidateResourceFile("sub/file.txt", 1));
}

// The steps build on each other: resolving a path may create folders, so the checks that a folder
// is absent must stay ahead of the first resolution that makes it.
TEST(LinuxPlatformPaths, DirectoriesByKind)
{
    const std::string root = TempRoot("paths-kinds");
    const std::string game = root + "/game";
    const std::string data = root + "/data";
    Vex_MakeDirectory((game + "/tavrin-plugins").c_str());
    Vex_WriteFile((game + "/here.txt").c_str(), "x", 1);
    Vex_WriteFile((game + "/tavrin-plugins/plugin.lua").c_str(), "x", 1);
    Vex::LinuxPlatform platform(nullptr, game, data);

    // A null name asks for the directory itself, without a trailing slash.
    EXPECT_EQ(game, Resolve(platform, nullptr, Vex::MPlatform::kResourceDir));
    EXPECT_EQ(game + "/here.txt", Resolve(platform, "here.txt", Vex::MPlatform::kResourceDir));
    // The resource directory answers only for files that exist, then tries the plug-ins.
    EXPECT_EQ("", Resolve(platform, "missing.txt", Vex::MPlatform::kResourceDir));
    // The file is not in the game folder, so the resource directory falls back to the plug-in
    // folder and finds it there.
    EXPECT_EQ(game + "/tavrin-plugins/plugin.lua", Resolve(platform, "plugin.lua", Vex::MPlatform::kResourceDir));
    // The system resource directory does neither: it joins the name to the game folder without
    // looking for the file. With kTestFileExists the same request gives no path.
    EXPECT_EQ(game + "/plugin.lua", Resolve(platform, "plugin.lua", Vex::MPlatform::kSystemResourceDir));
    EXPECT_EQ("", Resolve(platform, "plugin.lua", Vex::MPlatform::kSystemResourceDir, Vex::MPlatform::kTestFileExists));

    EXPECT_EQ(data + "/Documents/a.txt", Resolve(platform, "a.txt", Vex::MPlatform::kDocumentsDir));
    // This kind and the next have no folder of their own and share Documents.
    EXPECT_EQ(data + "/Documents/a.txt", Resolve(platform, "a.txt", Vex::MPlatform::kVirtualTexturesDir));
    EXPECT_EQ(data + "/Documents/a.txt", Resolve(platform, "a.txt", Vex::MPlatform::kUnusedDir6));
    EXPECT_EQ(data + "/tmp/a.txt", Resolve(platform, "a.txt", Vex::MPlatform::kTmpDir));
    EXPECT_TRUE(Vex_IsDirectory((data + "/Documents").c_str()));
    EXPECT_TRUE(Vex_IsDirectory((data + "/tmp").c_str()));

    // Caches folders are made on the first resolution.
    EXPECT_FALSE(Vex_IsDirectory((data + "/Library/Caches/Caches").c_str()));
    EXPECT_EQ(data + "/Library/Caches/Caches/c.bin", Resolve(platform, "c.bin", Vex::MPlatform::kCachesDir));
    EXPECT_TRUE(Vex_IsDirectory((data + "/Library/Caches/Caches").c_str()));
    EXPECT_EQ(data + "/Library/Caches/.system/c.bin", Resolve(platform, "c.bin", Vex::MPlatform::kSystemCachesDir));
    EXPECT_EQ(data + "/Library/Application Support/s.db",
              Resolve(platform, "s.db", Vex::MPlatform::kApplicationSupportDir));
    EXPECT_TRUE(Vex_IsDirectory((data + "/Library/Application Support").c_str()));

    // A file where the caches folder should be: no path.
    Vex_DeleteDirectory((data + "/Library/Caches/.system").c_str());
    Vex_WriteFile((data + "/Library/Caches/.system").c_str(), "x", 1);
    EXPECT_EQ("", Resolve(platform, "c.bin", Vex::MPlatform::kSystemCachesDir));

    // Override directories answer only once set.
    EXPECT_EQ("", Resolve(platform, "o.txt", Vex::MPlatform::kOverrideDirA));
    // Sets the directory behind kOverrideDirA; kOverrideDirB stays without one and keeps answering
    // with no path.
    platform.SetOverrideDirectory4("/srv/override");
    EXPECT_EQ("/srv/override/o.txt", Resolve(platform, "o.txt", Vex::MPlatform::kOverrideDirA));
    EXPECT_EQ("", Resolve(platform, "o.txt", Vex::MPlatform::kOverrideDirB));
}

// ----------------------------------------------------------------------------
// Event scripts

TEST(LinuxEventScript, ReadsEveryKindInFrameOrder)
{
    Vex::LinuxEventScript script;
    std::string error;
    // The text mixes in what the parser must cope with: a comment, an empty line, a line for frame
    // 5 ahead of frame 2, and one line ending in \r\n.
    ASSERT_TRUE(script.Parse("# comment\n"
                             "\n"
                             "frame 5 resume\n"
                             "frame 2 touch began 10 20.5\n"
                             "frame 2 touch moved 11 21 7\n"
                             "frame 3 mouse scroll 1 2 -3 4\n"
                             "frame 3 mouse down 1 2 primary secondary\n"
                             "frame 3 key down a shift ctrl\r\n"
                             "frame 4 suspend\n"
                             "frame 4 orientation landscapeLeft\n"
                             "frame 6 memoryWarning\n"
                             "frame 7 exit\n"
                             "frame 8 alert 2\n"
                             "frame 8 host greet who=me n=3 empty=\n"
                             "frame 8 openURL app://x?y=1\n"
                             "frame 8 relaunch\n",
                             "test", error))
        << error;
    // The comment and the empty line do not count as events.
    EXPECT_EQ(14u, script.GetCount());
    // Events of the same frame come back in the order of their lines, so the indexes below follow
    // the text.
    auto at8 = script.EventsAt(8);
    ASSERT_EQ(4u, at8.size());
    EXPECT_EQ(Vex::LinuxScriptedEvent::kAlert, at8[0]->kind);
    EXPECT_EQ(2, at8[0]->id);
    EXPECT_EQ(Vex::LinuxScriptedEvent::kHost, at8[1]->kind);
    // One event type serves every kind, so fields are reused: keyName holds the host event's name
    // here and the URL for openURL, while flags holds the KEY=VALUE words unsplit. An empty value
    // is allowed.
    EXPECT_EQ("greet", at8[1]->keyName);
    EXPECT_EQ((std::vector<std::string>{"who=me", "n=3", "empty="}), at8[1]->flags);
    EXPECT_EQ("app://x?y=1", at8[2]->keyName);
    EXPECT_EQ(Vex::LinuxScriptedEvent::kRelaunch, at8[3]->kind);
    auto at2 = script.EventsAt(2);
    ASSERT_EQ(2u, at2.size());
    EXPECT_EQ(Vex::LinuxScriptedEvent::kTouch, at2[0]->kind);
    EXPECT_EQ("began", at2[0]->phase);
    EXPECT_DOUBLE_EQ(20.5, at2[0]->y);
    // A touch without an id reads as -1; the next line gives 7 explicitly.
    EXPECT_EQ(-1, at2[0]->id);
    EXPECT_EQ(7, at2[1]->id);
    auto at3 = script.EventsAt(3);
    ASSERT_EQ(3u, at3.size());
    EXPECT_DOUBLE_EQ(-3, at3[0]->dx);
    EXPECT_EQ((std::vector<std::string>{"primary", "secondary"}), at3[1]->flags);
    EXPECT_EQ("a", at3[2]->keyName);
    // This line ended in \r\n, so the carriage return must not stick to the last word.
    EXPECT_EQ((std::vector<std::string>{"shift", "ctrl"}), at3[2]->flags);
    auto at4 = script.EventsAt(4);
    ASSERT_EQ(2u, at4.size());
    EXPECT_EQ(Vex::LinuxScriptedEvent::kSuspend, at4[0]->kind);
    EXPECT_EQ(4, at4[1]->orientation);
    EXPECT_EQ(Vex::LinuxScriptedEvent::kExit, script.EventsAt(7).at(0)->kind);
    EXPECT_TRUE(script.EventsAt(1).empty());
}

// Each row pairs one bad line with a piece of the message it must produce. The text is searched
// for, not compared whole, so a row may hold a fragment such as "not 'x'".
TEST(LinuxEventScript, BadLinesAreRefusedWithTheirLineNumber)
{
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"touch began 1 2", "events.txt, line 2: expected 'frame N EVENT ...'"},
        {"frame 0 exit", "the frame number must be a whole number from 1 on, not '0'"},
        {"frame x exit", "not 'x'"},
        {"frame 2 jump", "unknown event 'jump'"},
        {"frame 2 touch pressed 1 2", "unknown touch phase 'pressed'"},
        {"frame 2 touch began 1", "expected 'touch PHASE X Y [ID]'"},
        {"frame 2 touch began 1 y", "the touch position must be two numbers"},
        {"frame 2 mouse scroll 1 2 3", "expected 'mouse scroll X Y DX DY'"},
        {"frame 2 mouse down 1 2 left", "unknown mouse button 'left'"},
        {"frame 2 key press a", "unknown key phase 'press'"},
        {"frame 2 key down a hyper", "unknown key modifier 'hyper'"},
        {"frame 2 key down bogusKey", "unknown key name 'bogusKey'"},
        {"frame 2 key up Escape", "unknown key name 'Escape'"},
        {"frame 2 orientation sideways", "unknown orientation 'sideways'"},
        {"frame 2 exit now", "'exit' takes no arguments"},
        {"frame 2 alert", "expected 'alert BUTTON' with a button number from 1 on"},
        {"frame 2 alert 0", "expected 'alert BUTTON' with a button number from 1 on"},
        {"frame 2 alert two", "expected 'alert BUTTON' with a button number from 1 on"},
        {"frame 2 pick", "expected 'pick NAME' or 'pick cancel'"},
        {"frame 2 pick a b", "expected 'pick NAME' or 'pick cancel'"},
        {"frame 2 host", "expected 'host NAME [KEY=VALUE...]'"},
        {"frame 2 host greet who", "expected KEY=VALUE, not 'who'"},
        {"frame 2 host greet =me", "expected KEY=VALUE, not '=me'"},
        {"frame 2 openURL", "expected 'openURL URL'"},
        {"frame 2 relaunch now", "'relaunch' takes no arguments"},
    };
    // A fresh script and error string per row keep one failure from leaking into the next.
    for (const auto& c : cases) {
        Vex::LinuxEventScript script;
        std::string error;
        // The comment in front puts the bad line second, which shows that skipped lines still
        // count towards the reported number.
        EXPECT_FALSE(script.Parse(std::string("# first\n") + c.text + "\n", "events.txt", error)) << c.text;
        EXPECT_NE(std::string::npos, error.find(c.message)) << c.text << " gave: " << error;
        EXPECT_NE(std::string::npos, error.find("line 2")) << error;
    }
}

} // namespace
