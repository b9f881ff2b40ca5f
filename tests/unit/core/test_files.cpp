// File utilities: copy, make-directory, recursive delete, listing and mapping.
#include "Vex_FileUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that cannot be opened reads as an empty string, so a comparison with "" does not prove
// that the file exists.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces earlier content. A failed open is silent, so the parent directory has to exist before
// the call.
void WriteText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// lstat looks at the entry itself, so a symbolic link to a directory does not count as one here.
bool IsDir(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Gives each test its own new directory, so fixed names such as "f" or "t" cannot collide between
// tests or with parallel runs.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The call rewrites this array with the name it created, which is why dir is taken from it
        // only afterwards.
        char pathTemplate[] = "/tmp/vex_files_XXXXXX";
        ASSERT_NE(Vex_MakeTempDirectory(pathTemplate), nullptr);
        dir = pathTemplate;
    }
    // Cleanup uses the function under test, so a test that builds a tree it cannot delete has to
    // remove that tree itself.
    void TearDown() override { Vex_DeleteDirectory(dir.c_str()); }
    std::string Path(const std::string& name) const { return dir + "/" + name; }

    std::string dir;
};

TEST_F(FileUtilsTest, CopyFileCopiesEveryByte)
{
    std::string big;
    // 2049 bytes is one more than two blocks of 1024. Since 7 is odd, i * 7 runs through all 256
    // byte values, including zero and newline, so a copy that treats the data as text would fail.
    for (int i = 0; i < 2049; i++) {
        big += (char)(i * 7);
    }
    // The sizes are 0, 1, 2049 and 1024. The order matters: the last content stays in "src" and is
    // the source of the truncation check below.
    for (const std::string& content : {std::string(), std::string("x"), big, std::string(1024, 'z')}) {
        WriteText(Path("src"), content);
        ASSERT_TRUE(Vex_CopyFile(Path("src").c_str(), Path("dst").c_str()));
        EXPECT_EQ(ReadText(Path("dst")), content);
    }
    // An existing longer destination is truncated to the source.
    WriteText(Path("dst"), std::string(5000, 'q'));
    ASSERT_TRUE(Vex_CopyFile(Path("src").c_str(), Path("dst").c_str()));
    EXPECT_EQ(ReadText(Path("dst")), std::string(1024, 'z'));

    // The failure messages go to standard output, and capturing them lets the test compare their
    // exact text and order.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Vex_CopyFile(Path("missing").c_str(), Path("dst2").c_str()));
    EXPECT_FALSE(Vex_CopyFile(Path("src").c_str(), Path("nodir/dst").c_str()));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "Vex_CopyFile: failed to open '" + Path("missing") + "' for reading\n"
                   "Vex_CopyFile: failed to open '" + Path("nodir/dst") + "' for writing\n");
    // The source is opened first, so a missing source must not leave an empty destination behind.
    EXPECT_FALSE(Vex_FileExists(Path("dst2").c_str()));
}

TEST_F(FileUtilsTest, CopyFileOntoItselfKeepsTheFile)
{
    WriteText(Path("f"), "precious");
    // The hard link and the symbolic link are other names for the same file. Opening one of them
    // for writing with truncation would empty the source before a byte was read.
    ASSERT_EQ(link(Path("f").c_str(), Path("hard").c_str()), 0);
    ASSERT_EQ(symlink(Path("f").c_str(), Path("soft").c_str()), 0);
    testing::internal::CaptureStdout();
    for (const char* destination : {"f", "hard", "soft"}) {
        EXPECT_FALSE(Vex_CopyFile(Path("f").c_str(), Path(destination).c_str())) << destination;
        EXPECT_EQ(ReadText(Path("f")), "precious") << destination;
    }
    // The two strings differ but lead to one file, so comparing path text would not be enough to
    // detect it.
    EXPECT_FALSE(Vex_CopyFile((dir + "/./f").c_str(), Path("f").c_str()));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("are the same file"), std::string::npos);
    EXPECT_EQ(ReadText(Path("f")), "precious");
}

TEST_F(FileUtilsTest, MakeDirectoryCreatesParentsAndRefusesFiles)
{
    // The first parent exists already, so the call has to step over it and create only b and c.
    mkdir(Path("a").c_str(), 0755);
    EXPECT_TRUE(Vex_MakeDirectory(Path("a/b/c").c_str()));
    EXPECT_TRUE(IsDir(Path("a/b")));
    EXPECT_TRUE(IsDir(Path("a/b/c")));
    // A directory that is already there counts as success, which makes repeated calls harmless.
    EXPECT_TRUE(Vex_MakeDirectory(Path("a/b/c").c_str()));
    EXPECT_TRUE(Vex_MakeDirectory(Path("p/q/r/").c_str()));
    EXPECT_TRUE(IsDir(Path("p/q/r")));

    // A file in the way, at the end or in the middle of the path.
    WriteText(Path("a/file"), "data");
    EXPECT_FALSE(Vex_MakeDirectory(Path("a/file").c_str()));
    EXPECT_FALSE(Vex_MakeDirectory(Path("a/file/sub").c_str()));
    EXPECT_EQ(ReadText(Path("a/file")), "data");

    // A symbolic link to a directory is a directory.
    ASSERT_EQ(symlink(Path("a/b").c_str(), Path("link").c_str()), 0);
    EXPECT_TRUE(Vex_MakeDirectory(Path("link").c_str()));
    EXPECT_TRUE(Vex_MakeDirectory(Path("link/new").c_str()));
    // Checked under the real path: the new directory was made through the link, inside its target.
    EXPECT_TRUE(IsDir(Path("a/b/new")));

    EXPECT_FALSE(Vex_MakeDirectory(""));
    EXPECT_FALSE(Vex_MakeDirectory(nullptr));
}

TEST_F(FileUtilsTest, DeleteDirectoryRemovesTheWholeTree)
{
    ASSERT_TRUE(Vex_MakeDirectory(Path("t/x/y/z").c_str()));
    // Names starting with a dot have to be removed too; a single one left behind would make the
    // final removal of its directory fail.
    WriteText(Path("t/.hidden"), "h");
    WriteText(Path("t/x/.also"), "h");
    WriteText(Path("t/x/y/file"), "f");
    mkdir(Path("t/.hiddendir").c_str(), 0755);
    WriteText(Path("t/.hiddendir/f"), "f");
    EXPECT_TRUE(Vex_DeleteDirectory(Path("t").c_str()));
    EXPECT_FALSE(Vex_FileExists(Path("t").c_str()));

    // A path relative to the current directory.
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    Vex_MakeDirectory("rel/sub");
    WriteText("rel/sub/f", "f");
    bool deleted = Vex_DeleteDirectory("./rel");
    // The current directory belongs to the whole process, so it is restored before the result is
    // checked and before other tests run.
    ASSERT_EQ(chdir(cwd), 0);
    EXPECT_TRUE(deleted);
    EXPECT_FALSE(Vex_FileExists(Path("rel").c_str()));

    EXPECT_FALSE(Vex_DeleteDirectory(Path("missing").c_str()));
    WriteText(Path("plain"), "p");
    // A plain file is refused and kept; only directories are accepted as the root of a delete.
    EXPECT_FALSE(Vex_DeleteDirectory(Path("plain").c_str()));
    EXPECT_EQ(ReadText(Path("plain")), "p");
}

TEST_F(FileUtilsTest, DeleteDirectoryNeverFollowsSymbolicLinks)
{
    ASSERT_TRUE(Vex_MakeDirectory(Path("outside/deep").c_str()));
    WriteText(Path("outside/keep"), "k");
    WriteText(Path("outside/deep/keep"), "k");
    ASSERT_TRUE(Vex_MakeDirectory(Path("tree/sub").c_str()));
    ASSERT_EQ(symlink(Path("outside").c_str(), Path("tree/sub/to-dir").c_str()), 0);
    ASSERT_EQ(symlink(Path("outside/keep").c_str(), Path("tree/to-file").c_str()), 0);
    // The target does not exist, so a check that follows links would report the entry as missing
    // and leave it, and the parent could then not be removed.
    ASSERT_EQ(symlink(Path("nowhere").c_str(), Path("tree/dangling").c_str()), 0);

    EXPECT_TRUE(Vex_DeleteDirectory(Path("tree").c_str()));
    EXPECT_FALSE(Vex_FileExists(Path("tree").c_str()));
    EXPECT_EQ(ReadText(Path("outside/keep")), "k");
    EXPECT_EQ(ReadText(Path("outside/deep/keep")), "k");

    // The tree itself given as a link to a directory: nothing is touched.
    ASSERT_EQ(symlink(Path("outside").c_str(), Path("link").c_str()), 0);
    EXPECT_FALSE(Vex_DeleteDirectory(Path("link").c_str()));
    EXPECT_EQ(ReadText(Path("outside/keep")), "k");
    EXPECT_EQ(ReadText(Path("outside/deep/keep")), "k");
}

TEST_F(FileUtilsTest, DeleteDirectoryReportsAnEntryItCannotRemove)
{
    // A tree deeper than a path can name: its bottom cannot be reached by path,
    // so the delete reports the entry it failed on and stops.
    ASSERT_TRUE(Vex_MakeDirectory(Path("t").c_str()));
    WriteText(Path("t/zz-after"), "z");
    // Each level adds 201 characters with its slash, so 24 levels give 4824, beyond the 4096 that
    // a Linux path may have.
    std::string level(200, 'd');
    int fd = open(Path("t").c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    for (int i = 0; i < 24; i++) {
        // mkdirat and openat work from the parent's descriptor and need just one 200-character
        // name, which is how the tree can grow past the path limit.
        ASSERT_EQ(mkdirat(fd, level.c_str(), 0755), 0);
        int next = openat(fd, level.c_str(), O_RDONLY | O_DIRECTORY);
        // Closing the parent before the assertion keeps one descriptor open at a time and leaks
        // none if openat failed.
        close(fd);
        ASSERT_GE(next, 0);
        fd = next;
    }
    close(fd);

    testing::internal::CaptureStderr();
    EXPECT_FALSE(Vex_DeleteDirectory(Path("t").c_str()));
    std::string err = testing::internal::GetCapturedStderr();
    // Only the start of the path is compared, because the depth at which the delete gives up is
    // not part of the contract.
    EXPECT_NE(err.find("Vex_DeleteDirectory: failed for '" + Path("t/" + level + "/")), std::string::npos) << err;
    EXPECT_TRUE(Vex_FileExists(Path("t").c_str()));
    // This has to happen before TearDown, whose own delete would fail on the same tree and leave
    // it in /tmp.
    ASSERT_EQ(system(("rm -rf '" + Path("t") + "'").c_str()), 0);
}

TEST_F(FileUtilsTest, ListDirectoryGivesFullPaths)
{
    // An empty directory and a missing one give the same empty list, so callers cannot tell them
    // apart by the result.
    EXPECT_TRUE(Vex_ListDirectory(dir.c_str()).empty());
    EXPECT_TRUE(Vex_ListDirectory(Path("missing").c_str()).empty());
    WriteText(Path("b"), "");
    WriteText(Path(".a"), "");
    mkdir(Path("c").c_str(), 0755);
    std::vector<std::string> entries = Vex_ListDirectory(dir.c_str());
    // Directory order is unspecified, so the list is sorted first. The exact comparison also shows
    // that "." and ".." are left out.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{Path(".a"), Path("b"), Path("c")}));
}

TEST_F(FileUtilsTest, WrappersMapAndWrite)
{
    EXPECT_EQ(Vex_WriteFile(Path("w").c_str(), "hello", 5), 5u);
    EXPECT_EQ(ReadText(Path("w")), "hello");
    EXPECT_EQ(Vex_WriteFile(Path("nodir/w").c_str(), "hello", 5), 0u);
    // Writing nothing returns 0 but still creates the file, so a result of 0 does not by itself
    // mean failure.
    EXPECT_EQ(Vex_WriteFile(Path("e").c_str(), nullptr, 0), 0u);
    EXPECT_TRUE(Vex_FileExists(Path("e").c_str()));

    int fd = Vex_Open(Path("w").c_str(), O_RDWR, 0);
    ASSERT_GE(fd, 0);
    // A length of zero yields null instead of a mapping.
    EXPECT_EQ(Vex_MapFile(fd, 0, 0, false), nullptr);
    char* mapped = (char*)Vex_MapFile(fd, 0, 5, true);
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(std::string(mapped, 5), "hello");
    // The last argument asked for a writable mapping, which needs the descriptor opened with
    // O_RDWR. The change must reach the file itself, as the "jello" read back below proves.
    mapped[0] = 'j';
    Vex_SyncMappedFile(mapped, 5);
    Vex_UnmapFile(mapped, 5);
    Vex_UnmapFile(nullptr, 5);
    Vex_SyncMappedFile(nullptr, 5);
    EXPECT_EQ(Vex_Close(fd), 0);
    EXPECT_EQ(ReadText(Path("w")), "jello");

    FILE* f = Vex_FileOpen(Path("w").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(Vex_FileGetChar(f), 'j');
    // The pushed-back character lives in the stream only: the next read returns "Jello" while the
    // file still holds "jello".
    EXPECT_EQ(Vex_FileUngetChar('J', f), 'J');
    char buffer[8] = {};
    // Asking for 8 bytes of a 5-byte file gives a short count and sets the end-of-file state. The
    // zeroed buffer supplies the terminator for the string comparison.
    EXPECT_EQ(Vex_FileRead(buffer, 1, 8, f), 5u);
    EXPECT_STREQ(buffer, "Jello");
    EXPECT_NE(Vex_FileEOF(f), 0);
    EXPECT_EQ(Vex_FileTell(f), 5);
    // Rewinding returns to the file's own bytes, so offset 2 of "jello" is the first l.
    Vex_FileRewind(f);
    EXPECT_EQ(Vex_FileSeek(f, 2, SEEK_SET), 0);
    EXPECT_EQ(Vex_FileGetChar(f), 'l');
    EXPECT_EQ(Vex_FileError(f), 0);
    Vex_FileClearError(f);
    EXPECT_EQ(Vex_FileClose(f), 0);

    struct stat info;
    ASSERT_EQ(symlink(Path("w").c_str(), Path("l").c_str()), 0);
    // The link itself is examined, not its target, so the mode says symbolic link.
    EXPECT_EQ(Vex_LStat(Path("l").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_TRUE(Vex_IsDirectory(dir.c_str()));
    EXPECT_FALSE(Vex_IsDirectory(Path("w").c_str()));
    // The first call removes the link's name, so the second has nothing to delete and reports
    // failure.
    EXPECT_TRUE(Vex_DeleteFile(Path("l").c_str()));
    EXPECT_FALSE(Vex_DeleteFile(Path("l").c_str()));
    EXPECT_FALSE(Vex_FileExists(Path("l").c_str()));
    EXPECT_FALSE(Vex_FileExists(nullptr));
    EXPECT_STREQ(Vex_GetTempDirectory(), "/tmp");
}

} // namespace
