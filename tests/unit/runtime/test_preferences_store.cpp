// The Linux preference store: one file per application, replaced atomically.
#include "Vex_FileUtils.h"
#include "Vex_LinuxPreferenceStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using Vex::LinuxPreferenceStore;
using Vex::PreferenceCollection;
using Vex::PreferenceValue;

namespace {

// Each test gets a directory of its own under /tmp, and the store file lies two folders below it.
// The constructor creates neither folder, so a test's first write also shows that the store makes
// the folders it needs.
struct PreferenceStoreTest : ::testing::Test {
    std::string directory;
    std::string path;

    PreferenceStoreTest() {
        // mkdtemp overwrites the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal. The result points into the array and is copied into
        // directory before the array goes away.
        char pattern[] = "/tmp/vex-prefs-XXXXXX";
        directory = mkdtemp(pattern);
        path = directory + "/Library/Application Support/" + LinuxPreferenceStore::kFileName;
    }
    ~PreferenceStoreTest() override {
        // The simulated crash is set through a static call and so belongs to no single store
        // object. Resetting it here keeps a test that stopped early from passing its crash on to
        // the next one.
        LinuxPreferenceStore::SimulateCrashDuringNextWrite(-1);
        std::string command = "rm -rf '" + directory + "'";
        EXPECT_EQ(0, std::system(command.c_str()));
    }

    // Binary mode keeps zero bytes and line ends as they are. A file that cannot be opened gives
    // an empty string, the same as an empty file.
    static std::string ReadFile(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::stringstream out;
        out << in.rdbuf();
        return out.str();
    }
    // Replaces the whole content. The stream creates the file but not its folder, so tests save
    // through the store or make the folder before calling this.
    static void WriteFile(const std::string& file, const std::string& data) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << data;
    }
    // stat follows symbolic links, so this describes a link's target. The link test calls lstat
    // where the link itself matters.
    static bool Exists(const std::string& file) {
        struct stat info;
        return ::stat(file.c_str(), &info) == 0;
    }

    // The temporary files beside the store (interrupted writes leave them).
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> found;
        // The prefix is a full path. It is cut at its last slash into the folder to list and the
        // start of the file names to look for.
        const std::string prefix = LinuxPreferenceStore(path).GetTemporaryPrefix();
        const std::string folder = prefix.substr(0, prefix.find_last_of('/'));
        const std::string name = prefix.substr(folder.size() + 1);
        for (const std::string& file : Vex_ListDirectory(folder.c_str())) {
            // Listed entries carry their folder, so the comparison starts after the folder and its
            // slash. With folder "/a/b" (4 characters) it starts at offset 5, the first character
            // of the file name.
            if (file.compare(folder.size() + 1, name.size(), name) == 0) {
                found.push_back(file);
            }
        }
        return found;
    }

    // Reads key with a new store object, as a restarted program would.
    Vex::PreferenceReadResult ReadBack(const char* key) const {
        // The store object lives for this call only, so the value has to come from the file and
        // not from anything the writing object still holds in memory.
        return LinuxPreferenceStore(path).GetPreference("app", key);
    }
};

void ExpectValue(const Vex::PreferenceReadResult& result, const PreferenceValue& expected) {
    // A failed ASSERT leaves only this helper, and the calling test goes on. It stops GetValue
    // from being used on a failed result, and it requires the helper to return void.
    ASSERT_TRUE(result.HasSucceeded()) << result.GetMessage();
    // Checking the type by itself shows a changed width or sign, such as a uint16 coming back as
    // an int32, apart from a changed number.
    EXPECT_EQ(expected.GetType(), result.GetValue().GetType());
    EXPECT_TRUE(result.GetValue() == expected) << *result.GetValue().ToString().GetValue();
}

} // namespace

TEST_F(PreferenceStoreTest, EveryTypeSurvivesARestart) {
    PreferenceCollection c;
    c.Add("bool", PreferenceValue(true));
    c.Add("int8", PreferenceValue((int8_t)-7));
    c.Add("int16", PreferenceValue((int16_t)-300));
    c.Add("int32", PreferenceValue((int32_t)-70000));
    c.Add("int64", PreferenceValue((int64_t)INT64_MIN));
    // The unsigned samples lie above the signed maximum of the same width, so a reader that mixes
    // up the sign is caught: 200 taken as an int8 would be -56.
    c.Add("uint8", PreferenceValue((uint8_t)200));
    c.Add("uint16", PreferenceValue((uint16_t)65535));
    c.Add("uint32", PreferenceValue((uint32_t)4000000000u));
    // This value fits neither a signed 64-bit integer nor a double exactly, so a detour through
    // either would change it.
    c.Add("uint64", PreferenceValue((uint64_t)UINT64_MAX));
    c.Add("float", PreferenceValue(0.1f));
    c.Add("double", PreferenceValue(0.1));
    c.Add("infinity", PreferenceValue(-std::numeric_limits<double>::infinity()));
    // Tabs separate the fields of a line in the store file and newlines end it. Written raw, this
    // value would break into extra fields and a second line.
    c.Add("text", PreferenceValue("hello\tworld\nline\\two"));
    // The length is passed because the value holds a zero byte: a, 0, b, 0x01 and 0xff make 5
    // bytes, while a C string would end after the a.
    c.Add("binary", PreferenceValue("a\0b\x01\xff", 5));
    // The 4 counts the explicit zero after "end", which is part of the value and must not be
    // dropped as a terminator.
    c.Add("trailingZero", PreferenceValue("end\0", 4));
    c.Add("empty", PreferenceValue(""));
    c.Add("key with\ttab", PreferenceValue((int32_t)1));
    // An empty key is valid and separate from a null key, which RefusalMessages expects to be
    // refused.
    c.Add("", PreferenceValue((int32_t)2));
    {
        LinuxPreferenceStore writer(path);
        auto result = writer.SetPreferences("app", c);
        ASSERT_TRUE(result.HasSucceeded()) << result.GetMessage();
        // On success the message is an empty string and not null, as EXPECT_STREQ tells the two
        // apart.
        EXPECT_STREQ("", result.GetMessage());
    }

    ExpectValue(ReadBack("bool"), PreferenceValue(true));
    ExpectValue(ReadBack("int8"), PreferenceValue((int32_t)-7));  // a char number reads back as 32-bit
    ExpectValue(ReadBack("int16"), PreferenceValue((int16_t)-300));
    ExpectValue(ReadBack("int32"), PreferenceValue((int32_t)-70000));
    ExpectValue(ReadBack("int64"), PreferenceValue((int64_t)INT64_MIN));
    ExpectValue(ReadBack("uint8"), PreferenceValue((uint8_t)200));
    ExpectValue(ReadBack("uint16"), PreferenceValue((uint16_t)65535));
    ExpectValue(ReadBack("uint32"), PreferenceValue((uint32_t)4000000000u));
    ExpectValue(ReadBack("uint64"), PreferenceValue((uint64_t)UINT64_MAX));
    ExpectValue(ReadBack("infinity"), PreferenceValue(-std::numeric_limits<double>::infinity()));
    ExpectValue(ReadBack("text"), PreferenceValue("hello\tworld\nline\\two"));
    ExpectValue(ReadBack("binary"), PreferenceValue("a\0b\x01\xff", 5));
    ExpectValue(ReadBack("trailingZero"), PreferenceValue("end\0", 4));
    ExpectValue(ReadBack("empty"), PreferenceValue(""));
    ExpectValue(ReadBack("key with\ttab"), PreferenceValue((int32_t)1));
    ExpectValue(ReadBack(""), PreferenceValue((int32_t)2));

    // Floating values come back bit for bit.
    auto f = ReadBack("float");
    ASSERT_TRUE(f.HasSucceeded());
    // Compared without a tolerance and through the accessor of the stored width. 0.1f widened to
    // double is about 0.1000000015, which would not equal the double 0.1.
    EXPECT_EQ(0.1f, f.GetValue().ToFloat().GetValue());
    auto d = ReadBack("double");
    ASSERT_TRUE(d.HasSucceeded());
    EXPECT_EQ(0.1, d.GetValue().ToDouble().GetValue());

    EXPECT_TRUE(Temporaries().empty()) << "no temporary file after a write";
}

TEST_F(PreferenceStoreTest, WritesMergeAndDeletesRemove) {
    LinuxPreferenceStore store(path);
    PreferenceCollection first;
    first.Add("volume", PreferenceValue(0.5));
    first.Add("name", PreferenceValue("me"));
    ASSERT_TRUE(store.SetPreferences("app", first).HasSucceeded());
    PreferenceCollection second;
    // The second collection leaves out "name" on purpose. If a write replaced the file with just
    // what it was given, "name" would be lost.
    second.Add("volume", PreferenceValue(0.25));
    ASSERT_TRUE(store.SetPreferences("app", second).HasSucceeded());

    ExpectValue(ReadBack("volume"), PreferenceValue(0.25));
    ExpectValue(ReadBack("name"), PreferenceValue("me"));  // a write keeps the other preferences

    // The null sits in the middle to show that it is skipped and does not end the list. Neither it
    // nor the unknown key makes the call fail.
    const char* keys[] = {"name", nullptr, "never-written"};
    auto deleted = store.DeletePreferences("app", keys, 3);
    EXPECT_TRUE(deleted.HasSucceeded()) << deleted.GetMessage();
    auto gone = ReadBack("name");
    EXPECT_TRUE(gone.HasFailed());
    // Not found is a kind of failure: HasFailed and IsNotFound are both true, so callers can tell
    // an absent key from a storage error.
    EXPECT_TRUE(gone.IsNotFound());
    ExpectValue(ReadBack("volume"), PreferenceValue(0.25));
}

TEST_F(PreferenceStoreTest, MissingKeyIsNotFound) {
    auto result = LinuxPreferenceStore(path).GetPreference("app", "never");
    EXPECT_TRUE(result.HasFailed());
    EXPECT_TRUE(result.IsNotFound());
    EXPECT_STREQ("Preference not found.", result.GetMessage());
    EXPECT_FALSE(Exists(path)) << "reading creates nothing";
}

TEST_F(PreferenceStoreTest, RefusalMessages) {
    LinuxPreferenceStore store(path);
    PreferenceCollection c;
    c.Add("k", PreferenceValue(true));
    const char* keys[] = {"k"};

    struct {
        // Held as std::string so that the text is copied while the temporary result object that
        // returned it still exists.
        std::string got;
        std::string expected;
    } cases[] = {
        {store.GetPreference("App", "k").GetMessage(), "Category name 'App' is not supported on this platform."},
        {store.GetPreference(nullptr, "k").GetMessage(), "Category name '' is not supported on this platform."},
        {store.SetPreferences("system", c).GetMessage(), "Category name 'system' is not supported on this platform."},
        {store.DeletePreferences("apps", keys, 1).GetMessage(), "Category name 'apps' is not supported on this platform."},
        {store.GetPreference("app", nullptr).GetMessage(), "Preference key name cannot be nil."},
        {store.DeletePreferences("app", nullptr, 1).GetMessage(), "Preference key name array cannot be null or empty."},
        {store.DeletePreferences("app", keys, 0).GetMessage(), "Preference key name array cannot be null or empty."},
    };
    // The cases show that category names match exactly and by case, that a null category is
    // printed as an empty name, and that a null array and a zero count share one message.
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, c.got);
    }
    // The refused SetPreferences call carried a valid collection, so this shows that the category
    // is checked before anything is written.
    EXPECT_FALSE(Exists(path));
}

TEST_F(PreferenceStoreTest, CrashMidWriteLosesNothingSaved) {
    LinuxPreferenceStore store(path);
    PreferenceCollection saved;
    saved.Add("score", PreferenceValue((int32_t)1200));
    saved.Add("name", PreferenceValue("player"));
    ASSERT_TRUE(store.SetPreferences("app", saved).HasSucceeded());
    // A byte-for-byte snapshot, compared after the failed write to show that the interrupted data
    // went only to the temporary file.
    const std::string before = ReadFile(path);

    // The process dies while the next write has put 10 bytes in the temporary file.
    PreferenceCollection next;
    next.Add("score", PreferenceValue((int32_t)9999));
    // Set after the first save so that it hits the second. It is used up by one write: the later
    // write in this test succeeds without a reset.
    LinuxPreferenceStore::SimulateCrashDuringNextWrite(10);
    EXPECT_STREQ("Failed to save preferences to storage.", store.SetPreferences("app", next).GetMessage());
    // ASSERT rather than EXPECT, because the next line takes element 0.
    ASSERT_EQ(1u, Temporaries().size()) << "the interrupted write left its temporary file";
    const std::string temporary = Temporaries()[0];
    EXPECT_EQ(10u, ReadFile(temporary).size());
    EXPECT_EQ(before, ReadFile(path)) << "the store file was never touched";

    // After a restart everything saved before the crash is there.
    ExpectValue(ReadBack("score"), PreferenceValue((int32_t)1200));
    ExpectValue(ReadBack("name"), PreferenceValue("player"));

    // The next write replaces the leftover and succeeds.
    ASSERT_TRUE(LinuxPreferenceStore(path).SetPreferences("app", next).HasSucceeded());
    EXPECT_FALSE(Exists(temporary));
    ExpectValue(ReadBack("score"), PreferenceValue((int32_t)9999));
    // The new write merged with the intact store file. "name" was not in the collection passed in,
    // so it can only have come from there.
    ExpectValue(ReadBack("name"), PreferenceValue("player"));
}

TEST_F(PreferenceStoreTest, LeftoverTemporaryFilesAreIgnored) {
    LinuxPreferenceStore store(path);
    PreferenceCollection saved;
    saved.Add("level", PreferenceValue((uint16_t)7));
    ASSERT_TRUE(store.SetPreferences("app", saved).HasSucceeded());

    struct {
        const char* what;
        // A std::string can hold the garbage entry, which begins with a zero byte. Its length of
        // 15 is 3 raw bytes plus the 12 characters of " not a store".
        std::string content;
    } leftovers[] = {
        {"complete temporary file", "playshell-preferences 1\nlevel\tS\t99\nghost\ti\t1\n"},
        {"truncated temporary file", "playshell-preferences 1\nlevel\tS\t9"},
        {"garbage", std::string("\0\xff\x01 not a store", 15)},
    };
    for (const auto& leftover : leftovers) {
        SCOPED_TRACE(leftover.what);
        // The suffix gives the file a name that matches the temporary prefix. It is the same in
        // each round, so each content replaces the one before.
        WriteFile(store.GetTemporaryPrefix() + "Ab12cD", leftover.content);
        // The complete leftover would parse and says 99. Reading 7 shows that temporary files are
        // not consulted even when they are well formed.
        ExpectValue(ReadBack("level"), PreferenceValue((uint16_t)7));
        EXPECT_TRUE(ReadBack("ghost").IsNotFound());
    }
}

TEST_F(PreferenceStoreTest, DamagedLinesAreReportedAndKept) {
    LinuxPreferenceStore store(path);
    PreferenceCollection saved;
    saved.Add("ok", PreferenceValue(true));
    ASSERT_TRUE(store.SetPreferences("app", saved).HasSucceeded());

    std::string content = ReadFile(path);
    // A line is key, type and value, split by tabs. The three additions fail in different ways: an
    // unknown type, a known type with a bad value, and no fields at all.
    content += "future\tdate\t2030-01-01\n";
    content += "broken\ti\tnot-a-number\n";
    content += "no tabs at all\n";
    WriteFile(path, content);

    // One warning names the file and the line that could not be read, however
    // often the store is read.
    testing::internal::CaptureStderr();
    EXPECT_STREQ("Preference value was found, but it cannot be returned because it is of unsupported type: date",
                 store.GetPreference("app", "future").GetMessage());
    EXPECT_TRUE(store.GetPreference("app", "ok").HasSucceeded());
    // Without tabs the line has no key, so its text cannot be looked up, while "future" above is
    // found and fails because of its type.
    EXPECT_TRUE(store.GetPreference("app", "no tabs at all").IsNotFound());
    // Capturing ends before ReadBack creates another store object, so only warnings from this one
    // object's three reads are counted.
    const std::string log = testing::internal::GetCapturedStderr();
    const std::string warning = "WARNING: preferences file '" + path + "': line 5 could not be read (kept as it is)";
    EXPECT_NE(std::string::npos, log.find(warning)) << log;
    // The first and last match being at the same place means exactly one warning. The check before
    // it rules out that both are npos.
    EXPECT_EQ(log.find("WARNING"), log.rfind("WARNING")) << log;

    auto broken = ReadBack("broken");
    EXPECT_TRUE(broken.HasFailed());
    // A damaged value is still present, so it must not look like a missing key, which a caller
    // might fill with a default.
    EXPECT_FALSE(broken.IsNotFound());
    EXPECT_STREQ("Preference value was found, but it cannot be returned because its stored form is damaged.",
                 broken.GetMessage());

    // A later write keeps what it does not understand.
    PreferenceCollection more;
    more.Add("new", PreferenceValue((int32_t)3));
    ASSERT_TRUE(store.SetPreferences("app", more).HasSucceeded());
    std::string after = ReadFile(path);
    // A write rebuilds the whole file, so lines it cannot interpret must be carried over unchanged
    // or they would be lost.
    EXPECT_NE(std::string::npos, after.find("future\tdate\t2030-01-01\n"));
    EXPECT_NE(std::string::npos, after.find("no tabs at all\n"));
    ExpectValue(ReadBack("ok"), PreferenceValue(true));
    ExpectValue(ReadBack("new"), PreferenceValue((int32_t)3));
}

TEST_F(PreferenceStoreTest, TwoProcessesSharingTheFolderLoseNothing) {
    // Each process writes 300 keys of its own, one call each, at the same time.
    const int kKeys = 300;
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            // Created after the fork, so each process has a store object of its own and they share
            // only the files.
            LinuxPreferenceStore store(path);
            int refused = 0;
            for (int i = 0; i < kKeys; ++i) {
                PreferenceCollection one;
                const std::string key = std::string(c == 0 ? "a" : "b") + std::to_string(i);
                one.Add(key.c_str(), PreferenceValue((int32_t)i));
                // One call per key means 300 rounds of read, merge and replace in each process.
                // Unless a round excludes the other process, both could read the same state and
                // the later replacement would drop the other's key.
                refused += store.SetPreferences("app", one).HasSucceeded() ? 0 : 1;
            }
            // An exit status keeps only 8 bits, so 256 refusals would look like 0; hence the cap.
            // _exit also keeps the child from running on into the parent's checks and the
            // fixture's destructor, which deletes the shared directory.
            _exit(refused > 250 ? 250 : refused);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(child, waitpid(child, &status, 0));
        // WEXITSTATUS means something only for a child that exited normally, so a child killed by
        // a signal has to be ruled out first.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(0, WEXITSTATUS(status)) << "calls that did not return true";
    }
    int missing = 0;
    for (const char* prefix : {"a", "b"}) {
        for (int i = 0; i < kKeys; ++i) {
            const std::string key = prefix + std::to_string(i);
            auto result = ReadBack(key.c_str());
            // The value is read only after success is known. Failures are counted, so a broken
            // lock gives one number instead of up to 600 messages.
            if (!result.HasSucceeded() || result.GetValue().ToSignedInt32().GetValue() != i) {
                ++missing;
            }
        }
    }
    EXPECT_EQ(0, missing) << "keys written with true but not on disk";
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(PreferenceStoreTest, LinksBesideTheStoreAreNeverFollowed) {
    // A file outside the store's folder, linked from the names a write could use.
    const std::string target = directory + "/target.txt";
    struct {
        const char* what;
        std::string link;
        // Whether the write should succeed. A link at a temporary name must not stop it, while a
        // link at the lock file makes it fail.
        bool written;
    } cases[] = {
        {"link at the old temporary name", path + ".tmp", true},
        {"link at a temporary name", LinuxPreferenceStore(path).GetTemporaryPrefix() + "XXXXXX", true},
        {"link at the lock file", path + ".lock", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a store. The target lies outside Library, so it stays, and rm
        // removes links without following them.
        std::string command = "rm -rf '" + directory + "/Library'";
        ASSERT_EQ(0, std::system(command.c_str()));
        // symlink does not create parent folders, so the store's folder has to exist before the
        // link is placed.
        ASSERT_TRUE(Vex_MakeDirectory((directory + "/Library/Application Support").c_str()));
        WriteFile(target, "not preferences");
        ASSERT_EQ(0, symlink(target.c_str(), c.link.c_str()));

        PreferenceCollection one;
        one.Add("score", PreferenceValue((int32_t)5));
        EXPECT_EQ(c.written, LinuxPreferenceStore(path).SetPreferences("app", one).HasSucceeded());
        EXPECT_EQ("not preferences", ReadFile(target)) << "the link's target was touched";
        struct stat info;
        if (c.written) {
            // lstat looks at the entry itself. stat would follow a link and report a regular file
            // even if the store had become a link.
            ASSERT_EQ(0, ::lstat(path.c_str(), &info));
            EXPECT_TRUE(S_ISREG(info.st_mode)) << "the store is a file of its own";
            ExpectValue(ReadBack("score"), PreferenceValue((int32_t)5));
        } else {
            EXPECT_NE(0, ::lstat(path.c_str(), &info)) << "nothing written without the lock";
        }
        ASSERT_EQ(0, ::lstat(c.link.c_str(), &info));
        // A leftover regular file is removed by the next write, as the crash test shows, but a
        // link under a temporary name stays in place.
        EXPECT_TRUE(S_ISLNK(info.st_mode)) << "the link is left as it is";
    }
}

TEST_F(PreferenceStoreTest, UnreadableStoreIsNotOverwritten) {
    if (geteuid() == 0) {
        // root reads files whatever their mode: use a directory in place of the file.
        ASSERT_EQ(0, std::system(("mkdir -p '" + path + "'").c_str()));
    } else {
        // Saving an empty collection is enough to create the file. If it did not, the chmod below
        // would fail and stop the test.
        LinuxPreferenceStore(path).SetPreferences("app", PreferenceCollection());
        ASSERT_EQ(0, ::chmod(path.c_str(), 0));
    }
    PreferenceCollection c;
    c.Add("k", PreferenceValue(true));
    // A write has to read the old content in order to merge. If it went on after a failed read,
    // the new file would hold only "k" and the rest would be gone.
    EXPECT_STREQ("Failed to access preference storage.", LinuxPreferenceStore(path).SetPreferences("app", c).GetMessage());
    EXPECT_STREQ("Failed to access preference storage.", LinuxPreferenceStore(path).GetPreference("app", "k").GetMessage());
    ::chmod(path.c_str(), 0600);
}
