// Resource archive: the file format (through the real qov tool), the run-time
// reader with Lua, and damaged or hostile archives.
#include "Vex_Archive.h"
#include "Vex_FileUtils.h"

#include "lua.h"
#include "lauxlib.h"
#include "lualib.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

typedef std::vector<unsigned char> Bytes;

struct Result {
    int status = -1;
    std::string out;
    std::string err;
};

// A file that cannot be opened reads as an empty string, so a test that expects an empty file
// checks separately that it exists.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Bytes ReadBytes(const std::string& path)
{
    std::string text = ReadText(path);
    return Bytes(text.begin(), text.end());
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char*)bytes.data(), (std::streamsize)bytes.size());
}

void WriteText(const std::string& path, const std::string& text)
{
    WriteBytes(path, Bytes(text.begin(), text.end()));
}

// Runs the qov tool with args; standard output and error go through files.
Result RunQov(const std::vector<std::string>& args, const std::string& scratch)
{
    // Both files lie in the test's directory and are removed before returning, because some tests
    // count what is left there.
    std::string outPath = scratch + "/.qov-out", errPath = scratch + "/.qov-err";
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv;
        argv.push_back((char*)QOV_PATH);
        for (const std::string& a : args) {
            argv.push_back((char*)a.c_str());
        }
        argv.push_back(nullptr);
        execv(QOV_PATH, argv.data());
        // Reached when execv fails. _exit ends the child without running the exit handlers or
        // flushing the buffered output it inherited from the test process. The status 127 differs
        // from the 0, 1 and 2 that the tests expect.
        _exit(127);
    }
    Result r;
    int status = 0;
    waitpid(pid, &status, 0);
    // A death by signal becomes 128 plus the signal number, for instance 139 for SIGSEGV (11), so
    // a crash cannot pass for an expected failure with status 1.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadText(outPath);
    r.err = ReadText(errPath);
    unlink(outPath.c_str());
    unlink(errPath.c_str());
    return r;
}

void PutU32(Bytes& b, uint32_t v)
{
    // Lowest byte first, whatever the host's byte order: 44 becomes 2C 00 00 00.
    for (int i = 0; i < 4; i++) {
        b.push_back((unsigned char)(v >> (8 * i)));
    }
}

void SetU32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++) {
        b[at + i] = (unsigned char)(v >> (8 * i));
    }
}

// Tag 2 is the one the reader accepts as a loadable resource. Tests set another to get an entry
// that stands in the index but cannot be loaded.
struct Item {
    std::string name;
    std::string data;
    uint32_t tag = 2;
};

// Builds archive bytes independently of the writer under test.
Bytes BuildArchive(const std::vector<Item>& items)
{
    // The layout is a 4-byte magic, the index, one block per item and an end marker. The index
    // gives absolute offsets of blocks not yet written, so the loops must go through the items in
    // the same order and use the same sizes.
    Bytes b = {'v', 'o', 'q', 1};
    uint32_t entries = 0;
    for (const Item& item : items) {
        // An entry takes three words plus the name field, which is (length & ~3) + 4 bytes. For
        // a.lu that is 12 + 8 = 20.
        entries += (uint32_t)((item.name.size() & ~3u) + 16);
    }
    PutU32(b, 1);
    // The index length also counts the item count that follows it: two entries of 20 bytes give
    // 44.
    PutU32(b, 4 + entries);
    PutU32(b, (uint32_t)items.size());
    uint32_t offset = 16 + entries;
    for (const Item& item : items) {
        PutU32(b, 1);
        PutU32(b, offset);
        PutU32(b, (uint32_t)item.name.size());
        b.insert(b.end(), item.name.begin(), item.name.end());
        // Names end in one to four NULs: a length of 3 gets 1 and a length of 4 gets 4, so a
        // reader can use the name in place as a C string.
        b.resize(b.size() + (item.name.size() & ~3u) + 4 - item.name.size(), 0);
        // Skips the block's tag, length and size words and the data rounded up to a multiple of
        // four: 5 bytes of data take 20, moving the offset from 56 to 76.
        offset += 12 + (uint32_t)((item.data.size() + 3) & ~3u);
    }
    for (const Item& item : items) {
        PutU32(b, item.tag);
        PutU32(b, (uint32_t)(((item.data.size() + 3) & ~3u) + 4));
        PutU32(b, (uint32_t)item.data.size());
        b.insert(b.end(), item.data.begin(), item.data.end());
        b.resize(b.size() + ((item.data.size() + 3) & ~3u) - item.data.size(), 0);
    }
    PutU32(b, 0xFFFFFFFFu);
    PutU32(b, 0);
    return b;
}

// Gives each test a new directory and a fresh Lua state. Path names a file inside that directory,
// so TearDown removes with it what the test wrote there.
class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pathTemplate[] = "/tmp/vex_archive_XXXXXX";
        ASSERT_NE(mkdtemp(pathTemplate), nullptr);
        dir = pathTemplate;
        L = luaL_newstate();
        luaL_openlibs(L);
    }
    void TearDown() override
    {
        lua_close(L);
        Vex_DeleteDirectory(dir.c_str());
    }
    std::string Path(const std::string& name) const { return dir + "/" + name; }

    // Two source files a.lu (5 bytes) and b.lu (8 bytes) in dir/src.
    void MakeSources()
    {
        mkdir(Path("src").c_str(), 0755);
        WriteText(Path("src/a.lu"), "AAAAA");
        WriteText(Path("src/b.lu"), "BBBBBBBB");
    }

    std::string dir;
    lua_State* L = nullptr;
};

TEST_F(ArchiveTest, CreateWritesTheExactFormat)
{
    MakeSources();
    Result r = RunQov({"create", Path("out.qov"), Path("src/a.lu"), Path("src/b.lu")}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    // Written out by hand so that the format itself is pinned down, not just agreement between two
    // pieces of code. The size is 16 + 2 * 20 for header and index, 2 * 20 for the blocks and 8
    // for the end marker, 104 in all. Entries carry a.lu and b.lu, without the path given to the
    // tool.
    Bytes expected = {
        'v', 'o', 'q', 1,   1, 0, 0, 0,   44, 0, 0, 0,   2, 0, 0, 0,
        // a.lu: kind, offset 56, length 4, name + 4 NULs
        1, 0, 0, 0,   56, 0, 0, 0,   4, 0, 0, 0,   'a', '.', 'l', 'u', 0, 0, 0, 0,
        // b.lu: offset 76
        1, 0, 0, 0,   76, 0, 0, 0,   4, 0, 0, 0,   'b', '.', 'l', 'u', 0, 0, 0, 0,
        // a.lu block: tag 2, length 12, size 5, data and filling
        2, 0, 0, 0,   12, 0, 0, 0,   5, 0, 0, 0,   'A', 'A', 'A', 'A', 'A', 0, 0, 0,
        // b.lu block: tag 2, length 12, size 8
        2, 0, 0, 0,   12, 0, 0, 0,   8, 0, 0, 0,   'B', 'B', 'B', 'B', 'B', 'B', 'B', 'B',
        0xFF, 0xFF, 0xFF, 0xFF,   0, 0, 0, 0,
    };
    ASSERT_EQ(expected.size(), 104u);
    EXPECT_EQ(ReadBytes(Path("out.qov")), expected);
    // BuildArchive is measured against the same bytes here, which lets the other tests use its
    // result as the reference.
    EXPECT_EQ(BuildArchive({{"a.lu", "AAAAA"}, {"b.lu", "BBBBBBBB"}}), expected);

    // The library entry point writes the same bytes.
    const char* files[] = {"", ""};
    // The strings need names of their own: c_str() of a temporary would dangle before
    // Vex_ArchiveCreate reads it.
    std::string a = Path("src/a.lu"), b = Path("src/b.lu");
    files[0] = a.c_str();
    files[1] = b.c_str();
    ASSERT_TRUE(Vex_ArchiveCreate(Path("lib.qov").c_str(), 2, files));
    EXPECT_EQ(ReadBytes(Path("lib.qov")), expected);
}

TEST_F(ArchiveTest, NameFieldsAreFilledToTheNextMultipleOfFour)
{
    // Name lengths 1..8: the field holds the name, a NUL and filling, 4 or 8 or 12 bytes.
    std::vector<std::string> names = {"x", "xy", "xyz", "x.lu", "x1.lu", "x12.lu", "x123.lu", "x1234.lu"};
    mkdir(Path("n").c_str(), 0755);
    std::vector<std::string> args = {"create", Path("n.qov")};
    for (const std::string& n : names) {
        WriteText(Path("n/" + n), n);
        args.push_back(Path("n/" + n));
    }
    Result r = RunQov(args, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    Bytes bytes = ReadBytes(Path("n.qov"));
    size_t at = 16;
    for (const std::string& n : names) {
        // Lengths 1 to 3 give a field of 4 bytes, 4 to 7 give 8, and 8 gives 12. A length
        // divisible by four thus gets a whole extra word for its NUL.
        size_t field = (n.size() & ~3u) + 4;
        ASSERT_LE(at + 12 + field, bytes.size());
        EXPECT_EQ(std::string((const char*)&bytes[at + 12], n.size()), n);
        for (size_t i = n.size(); i < field; i++) {
            EXPECT_EQ(bytes[at + 12 + i], 0) << n;
        }
        at += 12 + field;
    }
    // After the loop, at is 168, just behind the last entry, and the index size is 156 with the
    // count word. The two low bytes are enough for that.
    EXPECT_EQ((size_t)(bytes[8] | (bytes[9] << 8)), 4 + at - 16); // index size
    std::vector<Item> items;
    for (const std::string& n : names) {
        items.push_back({n, n});
    }
    EXPECT_EQ(bytes, BuildArchive(items));
}

TEST_F(ArchiveTest, ListExtractAndCreateRoundTrip)
{
    MakeSources();
    WriteText(Path("src/empty.lu"), "");
    ASSERT_EQ(RunQov({"create", Path("out.qov"), Path("src/a.lu"), Path("src/b.lu"), Path("src/empty.lu")}, dir).status, 0);

    Result list = RunQov({"list", Path("out.qov")}, dir);
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.out, "      5 a.lu\n      8 b.lu\n      0 empty.lu\n");

    Result extract = RunQov({"extract", Path("out.qov"), Path("x/y")}, dir);
    ASSERT_EQ(extract.status, 0) << extract.err;
    EXPECT_EQ(ReadText(Path("x/y/a.lu")), "AAAAA");
    EXPECT_EQ(ReadText(Path("x/y/b.lu")), "BBBBBBBB");
    EXPECT_TRUE(Vex_FileExists(Path("x/y/empty.lu").c_str()));
    EXPECT_EQ(ReadText(Path("x/y/empty.lu")), "");
    // Starts at -1 so that the 0 checked below must have been written by the call. The library
    // function takes the directory before the archive, the reverse of the tool, and returns the
    // number of extracted entries.
    int failures = -1;
    EXPECT_EQ(Vex_ArchiveExtract(Path("x").c_str(), Path("out.qov").c_str(), &failures), 3);
    EXPECT_EQ(failures, 0);

    // Re-creating from the extracted files gives the same archive.
    ASSERT_EQ(RunQov({"create", Path("again.qov"), Path("x/y/a.lu"), Path("x/y/b.lu"), Path("x/y/empty.lu")}, dir).status, 0);
    EXPECT_EQ(ReadBytes(Path("again.qov")), ReadBytes(Path("out.qov")));
}

TEST_F(ArchiveTest, CreateOnAnExistingArchiveReplacesAndAppends)
{
    MakeSources();
    ASSERT_EQ(RunQov({"create", Path("out.qov"), Path("src/a.lu"), Path("src/b.lu")}, dir).status, 0);
    mkdir(Path("new").c_str(), 0755);
    WriteText(Path("new/a.lu"), "replaced");
    WriteText(Path("new/c.lu"), "C");
    // c.lu is named first, yet in the result a.lu keeps its old place with new data, b.lu stays
    // and c.lu goes to the end.
    Result r = RunQov({"create", Path("out.qov"), Path("new/c.lu"), Path("new/a.lu")}, dir);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(Path("out.qov")),
              BuildArchive({{"a.lu", "replaced"}, {"b.lu", "BBBBBBBB"}, {"c.lu", "C"}}));
    // No working directory or temporary file is left behind.
    EXPECT_EQ(Vex_ListDirectory(dir.c_str()).size(), 3u);
}

TEST_F(ArchiveTest, ToolFailuresExitNonZeroAndLeaveTheArchiveAlone)
{
    MakeSources();
    ASSERT_EQ(RunQov({"create", Path("out.qov"), Path("src/a.lu")}, dir).status, 0);
    Bytes original = ReadBytes(Path("out.qov"));
    mkdir(Path("adir").c_str(), 0755);
    WriteText(Path("junk"), "this is not an archive at all");

    // Status 1 is a failure while working and 2 a wrong command line. An empty message stands for
    // the usage text, of which just the start is compared. The second row names a good file before
    // the bad one, so a partial update would show in the final comparison with the original bytes.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string message;
    } cases[] = {
        {{"create", Path("out.qov"), Path("src/missing.lu")}, 1, "qov: cannot stat file '" + Path("src/missing.lu") + "'\n"},
        {{"create", Path("out.qov"), Path("src/b.lu"), Path("adir")}, 1,
         "qov: cannot serialize file '" + Path("adir") + "' (Is a directory)\n"},
        {{"create", Path("nodir/out.qov"), Path("src/a.lu")}, 1,
         "qov: cannot open archive '" + Path("nodir/out.qov") + "' for writing\n"},
        {{"create", Path("junk"), Path("src/a.lu")}, 1, "qov: file '" + Path("junk") + "' is not a qov archive\n"},
        {{"extract", Path("missing.qov"), Path("o")}, 1, "qov: cannot open archive '" + Path("missing.qov") + "'\n"},
        {{"extract", Path("junk"), Path("o")}, 1, "qov: file '" + Path("junk") + "' is not a qov archive\n"},
        {{"list", Path("missing.qov")}, 1, "qov: cannot open archive '" + Path("missing.qov") + "'\n"},
        {{"list", Path("adir")}, 1, "qov: file '" + Path("adir") + "' is not a qov archive\n"},
        {{"list"}, 2, ""},
        {{"frobnicate", Path("out.qov")}, 2, ""},
        {{"create", Path("out.qov")}, 2, ""},
    };
    for (const Case& c : cases) {
        Result r = RunQov(c.args, dir);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << (c.args.size() > 1 ? c.args[1] : "");
        if (!c.message.empty()) {
            EXPECT_EQ(r.err, c.message);
        } else {
            EXPECT_EQ(r.err.compare(0, 11, "qov: usage:"), 0) << r.err;
        }
    }
    EXPECT_EQ(ReadBytes(Path("out.qov")), original);
    EXPECT_EQ(ReadText(Path("junk")), "this is not an archive at all");
    EXPECT_FALSE(Vex_FileExists(Path("nodir").c_str()));
}

TEST_F(ArchiveTest, ExtractWritesNothingOutsideItsDirectory)
{
    // Names that climb out, are absolute, are empty or mean a directory must be refused, while
    // ok.lu among them is still extracted.
    Bytes hostile = BuildArchive({{"../escape.lu", "evil"},
                                  {"/tmp/abs.lu", "evil"},
                                  {"..", "evil"},
                                  {".", "evil"},
                                  {"", "evil"},
                                  {"ok.lu", "fine"},
                                  {"link.lu", "evil"}});
    WriteBytes(Path("h.qov"), hostile);
    mkdir(Path("out").c_str(), 0755);
    mkdir(Path("outside").c_str(), 0755);
    WriteText(Path("outside/target"), "keep");
    // link.lu is an ordinary name, but the place it goes to is already a symbolic link to a file
    // outside. Writing through it would change outside/target, so opening it for writing has to
    // fail.
    ASSERT_EQ(symlink(Path("outside/target").c_str(), Path("out/link.lu").c_str()), 0);

    Result r = RunQov({"extract", Path("h.qov"), Path("out")}, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("entry '../escape.lu'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cannot open '" + Path("out/link.lu") + "' for writing"), std::string::npos) << r.err;
    EXPECT_EQ(ReadText(Path("out/ok.lu")), "fine");
    EXPECT_FALSE(Vex_FileExists(Path("escape.lu").c_str()));
    EXPECT_FALSE(Vex_FileExists("/tmp/abs.lu"));
    EXPECT_EQ(ReadText(Path("outside/target")), "keep");
    EXPECT_EQ(Vex_ListDirectory(Path("out").c_str()).size(), 2u);

    // Listing such an archive is harmless and succeeds.
    Result list = RunQov({"list", Path("h.qov")}, dir);
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("      4 ../escape.lu\n"), std::string::npos);
}

// --- The run-time reader --------------------------------------------------

std::string LoadAndRun(lua_State* L, Vex::Archive& archive, const char* name, int* status)
{
    *status = archive.LoadResource(L, name);
    // On failure the message is on top of the stack, on success the compiled chunk. The text is
    // copied into a std::string before lua_pop, since Lua may free a string that is no longer on
    // its stack. Either way the stack ends at its old height.
    if (*status != 0) {
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        return message;
    }
    lua_call(L, 0, 1);
    std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
    lua_pop(L, 1);
    return value;
}

TEST_F(ArchiveTest, LoadResourceFindsChunksByExactName)
{
    // Tags 3 and 7 mark blocks that cannot be loaded. The search for dup.lu passes over the first,
    // with tag 7, and takes the second; bad.lu has no second entry, so it is reported as corrupted
    // and not as missing.
    WriteBytes(Path("g.qov"), BuildArchive({{"a.lu", "return 'lower'"},
                                            {"A.lu", "return 'upper'"},
                                            {"bad.lu", "return 'x'", 3},
                                            {"dup.lu", "return 'x'", 7},
                                            {"dup.lu", "return 'second'"},
                                            {"syntax.lu", "return +"}}));
    Vex::Archive archive(nullptr, Path("g.qov").c_str());
    EXPECT_EQ(archive.GetCount(), 6);
    int top = lua_gettop(L);
    int status = -1;
    EXPECT_EQ(LoadAndRun(L, archive, "a.lu", &status), "lower");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(LoadAndRun(L, archive, "A.lu", &status), "upper");
    EXPECT_EQ(LoadAndRun(L, archive, "dup.lu", &status), "second");
    EXPECT_EQ(LoadAndRun(L, archive, "bad.lu", &status), "archive is corrupted. could not resolve resource (bad.lu)");
    // A corrupted and a missing resource share status 6; the message tells them apart.
    EXPECT_EQ(status, 6);
    EXPECT_EQ(LoadAndRun(L, archive, "none.lu", &status), "resource (none.lu) does not exist in archive");
    EXPECT_EQ(status, 6);
    EXPECT_EQ(LoadAndRun(L, archive, "syntax.lu", &status).find("[string \"syntax.lu\"]"), 0u);
    EXPECT_EQ(status, LUA_ERRSYNTAX);
    EXPECT_EQ(lua_gettop(L), top);
}

TEST_F(ArchiveTest, LoadsCompiledChunksMadeByTheCompiler)
{
    WriteText(Path("m.lua"), "local t = {...}\nanswer = (t[1] or 0) + 41\nreturn answer\n");
    std::string command = std::string(VEXC_PATH) + " -o " + Path("main.lu") + " " + Path("m.lua");
    ASSERT_EQ(system(command.c_str()), 0);
    ASSERT_EQ(RunQov({"create", Path("game.qov"), Path("main.lu")}, dir).status, 0);

    Vex::Archive archive(nullptr, Path("game.qov").c_str());
    lua_pushnumber(L, 1);
    EXPECT_EQ(archive.DoResource(L, "main.lu", 1), 0);
    // DoResource takes the argument off the stack and drops the chunk's return value, so the test
    // reads the result from the global.
    EXPECT_EQ(lua_gettop(L), 0);
    lua_getglobal(L, "answer");
    EXPECT_EQ(lua_tonumber(L, -1), 42);
    lua_pop(L, 1);

    // A failing chunk returns the call's status with the error (and traceback) on the stack.
    WriteText(Path("err.lu"), "error('boom')");
    ASSERT_EQ(RunQov({"create", Path("game.qov"), Path("err.lu")}, dir).status, 0);
    Vex::Archive again(nullptr, Path("game.qov").c_str());
    EXPECT_EQ(again.GetCount(), 2);
    EXPECT_EQ(again.DoResource(L, "err.lu", 0), LUA_ERRRUN);
    std::string message = lua_tostring(L, -1);
    EXPECT_NE(message.find("boom"), std::string::npos);
    EXPECT_NE(message.find("stack traceback"), std::string::npos);
    lua_pop(L, 1);
    EXPECT_EQ(again.DoResource(L, "missing.lu", 0), 6);
    lua_pop(L, 1);
}

// LookupArchive is a plain function that gets nothing but the Lua state, so the archive under test
// reaches it through this variable.
Vex::Archive* sLookupArchive = nullptr;
Vex::Archive* LookupArchive(lua_State*) { return sLookupArchive; }

TEST_F(ArchiveTest, RequireGoesThroughThePackageLoader)
{
    WriteBytes(Path("r.qov"), BuildArchive({{"mod.lu", "return {value = 7}"}}));
    Vex::Archive archive(nullptr, Path("r.qov").c_str());

    // Installed as a closure with the archive as its upvalue, first in package.loaders.
    luaL_dostring(L, "return function(f) table.insert(package.loaders, 1, f) end");
    // The function left by luaL_dostring lies below the closure, which becomes its argument f. The
    // upvalue is a bare address that Lua does not own, so the archive must outlive the calls to
    // require.
    lua_pushlightuserdata(L, &archive);
    lua_pushcclosure(L, Vex::Archive::LuaLoader, 1);
    lua_call(L, 1, 0);

    ASSERT_EQ(luaL_dostring(L, "return require('mod').value"), 0);
    EXPECT_EQ(lua_tonumber(L, -1), 7);
    lua_pop(L, 1);

    ASSERT_NE(luaL_dostring(L, "return require('nothere')"), 0);
    std::string message = lua_tostring(L, -1);
    lua_pop(L, 1);
    EXPECT_NE(message.find("resource (nothere.lu) does not exist in archive"), std::string::npos) << message;

    // Without an upvalue the loader asks the installed lookup.
    lua_State* L2 = luaL_newstate();
    luaL_openlibs(L2);
    sLookupArchive = &archive;
    Vex::Archive::SetLoaderLookup(LookupArchive);
    lua_pushcfunction(L2, Vex::Archive::LuaLoader);
    lua_pushstring(L2, "mod");
    lua_call(L2, 1, 1);
    EXPECT_TRUE(lua_isfunction(L2, -1));
    // With neither upvalue nor lookup there is no archive to ask. The loader returns the message
    // as a string, as require expects from a loader that finds nothing, and raises no error.
    Vex::Archive::SetLoaderLookup(nullptr);
    lua_settop(L2, 0);
    lua_pushcfunction(L2, Vex::Archive::LuaLoader);
    lua_pushstring(L2, "mod");
    lua_call(L2, 1, 1);
    EXPECT_STREQ(lua_tostring(L2, -1), "resource (mod.lu) does not exist in archive");
    lua_close(L2);
}

TEST_F(ArchiveTest, OffsetsWithTheTopBitSetMeanTheNextBlock)
{
    Bytes bytes = BuildArchive({{"a.lu", "return 'a'"}, {"b.lu", "return 'b'"}});
    SetU32(bytes, 16 + 4, 0x80000000u);      // a.lu: directly after the index
    SetU32(bytes, 16 + 20 + 4, 0x80000000u); // b.lu: directly after a.lu's block
    WriteBytes(Path("t.qov"), bytes);
    Vex::Archive archive(nullptr, Path("t.qov").c_str());
    int status = -1;
    EXPECT_EQ(LoadAndRun(L, archive, "a.lu", &status), "a");
    EXPECT_EQ(LoadAndRun(L, archive, "b.lu", &status), "b");
    Result list = RunQov({"list", Path("t.qov")}, dir);
    EXPECT_EQ(list.out, "     10 a.lu\n     10 b.lu\n");
}

// --- Damaged archives -------------------------------------------------------

// Every damaged archive opens as an archive without entries (every lookup
// fails cleanly), and the tools refuse it with a non-zero status.
void ExpectRejected(lua_State* L, const std::string& dir, const Bytes& bytes, const std::string& what)
{
    SCOPED_TRACE(what);
    std::string path = dir + "/damaged.qov";
    WriteBytes(path, bytes);
    Vex::Archive archive(nullptr, path.c_str());
    EXPECT_EQ(archive.GetCount(), 0);
    for (const char* name : {"a.lu", "b.lu"}) {
        EXPECT_EQ(archive.LoadResource(L, name), 6);
        EXPECT_EQ(std::string(lua_tostring(L, -1)), std::string("resource (") + name + ") does not exist in archive");
        lua_pop(L, 1);
    }
    Result list = RunQov({"list", path}, dir);
    EXPECT_EQ(list.status, 1) << list.err;
    // Empty output means that the whole archive is checked before the first entry is printed: b.lu
    // may be the damaged one while a.lu is fine.
    EXPECT_EQ(list.out, "");
    EXPECT_EQ(list.err.compare(0, 5, "qov: "), 0) << list.err;
    std::string out = dir + "/extracted";
    Result extract = RunQov({"extract", path, out}, dir);
    EXPECT_EQ(extract.status, 1) << extract.err;
    EXPECT_TRUE(Vex_ListDirectory(out.c_str()).empty());
    int failures = 0;
    // A refused archive gives -1 in place of a count and is reported as one failure.
    EXPECT_EQ(Vex_ArchiveList(path.c_str(), &failures), -1);
    EXPECT_EQ(failures, 1);
}

TEST_F(ArchiveTest, TruncatedArchivesAreRejectedAtEveryLength)
{
    Bytes good = BuildArchive({{"a.lu", "return 1"}, {"b.lu", "return 22"}});
    // good is 108 bytes long, so lengths 0 to 107 are tried, each with two runs of the tool.
    for (size_t length = 0; length < good.size(); length++) {
        ExpectRejected(L, dir, Bytes(good.begin(), good.begin() + length), "truncated to " + std::to_string(length));
    }
}

TEST_F(ArchiveTest, CraftedArchivesAreRejected)
{
    const Bytes good = BuildArchive({{"a.lu", "return 1"}, {"b.lu", "return 22"}});
    ASSERT_EQ(good.size(), 108u);
    // Layout: count at 12; a.lu entry at 16 (offset 20, length 24); b.lu entry at 36 (offset 40,
    // length 44); a.lu block at 56 (length 60, size 64); b.lu block at 76 (length 80, size 84,
    // 9 bytes of data and 3 of filling); end marker at 100; 108 bytes.
    struct Patch {
        // Each row replaces the word at one position. Some worked cases: 0x01716F77 changes just
        // the first letter of the magic, from v to w; a name length of 3 for a.lu puts u where the
        // NUL should be; 13 bytes of data exceed the 12 that b.lu's block holds; 2^30 becomes 0 if
        // multiplied by 4 in 32 bits.
        const char* what;
        size_t at;
        uint32_t value;
    } patches[] = {
        {"bad magic", 0, 0x01716F77},
        {"index tag 2", 4, 2},
        {"huge count", 12, 0xFFFFFFFFu},
        {"count too large for the file", 12, 3},
        {"count 2^30", 12, 0x40000000u},
        {"offset past the end", 20, 0x7FFFFFF0u},
        {"offset into the end marker", 40, 100},
        {"offset inside the end marker", 40, 104},
        {"offset at the end of the file", 40, 108},
        {"name length huge", 24, 0xFFFFFFFFu},
        {"name length past the index", 44, 2000},
        {"name not terminated", 24, 3},
        {"data size huge", 64, 0xFFFFFFF0u},
        {"data size one too many", 84, 13},
        {"data size into the end marker", 84, 16},
        {"block length sends the next block away", 60, 0x7FFFFFF0u},
        {"end marker missing", 100, 0},
        {"end marker second word", 104, 1},
    };
    for (const Patch& p : patches) {
        Bytes bytes = good;
        SetU32(bytes, p.at, p.value);
        // b.lu's normal offset is absolute, so a wrong length in a.lu's block would not affect it.
        // The case is picked by its text, so both strings must be changed together.
        if (strcmp(p.what, "block length sends the next block away") == 0) {
            SetU32(bytes, 40, 0x80000000u); // b.lu follows a.lu's declared length
        }
        ExpectRejected(L, dir, bytes, p.what);
    }

    ExpectRejected(L, dir, Bytes(), "empty file");
    ExpectRejected(L, dir, Bytes{'v', 'o', 'q', 1}, "magic only");
    ExpectRejected(L, dir, Bytes(good.begin(), good.end() - 2), "odd length");
    Bytes padded = good;
    // Four zero bytes go in before the 8-byte end marker. grown gets its zeros behind the marker,
    // which has to be the last thing in the file.
    padded.insert(padded.end() - 8, 4, 0);
    Bytes grown = good;
    grown.resize(good.size() + 4096, 0);
    ExpectRejected(L, dir, grown, "trailing bytes after the end marker");

    // Padding between the last block and the end marker is harmless.
    WriteBytes(Path("padded.qov"), padded);
    Vex::Archive archive(nullptr, Path("padded.qov").c_str());
    EXPECT_EQ(archive.GetCount(), 2);
}

TEST_F(ArchiveTest, MissingOrTinyFilesGiveAnArchiveWithoutEntries)
{
    // Four bytes are a valid magic without an index. As with the empty file and the missing one,
    // nothing stays mapped.
    WriteBytes(Path("four"), Bytes{'v', 'o', 'q', 1});
    WriteBytes(Path("empty"), Bytes());
    for (std::string name : {"none", "four", "empty"}) {
        Vex::Archive archive(nullptr, Path(name).c_str());
        EXPECT_EQ(archive.GetCount(), 0);
        EXPECT_FALSE(archive.IsMapped()) << name;
        EXPECT_EQ(archive.LoadResource(L, "main.lu"), 6);
        EXPECT_STREQ(lua_tostring(L, -1), "resource (main.lu) does not exist in archive");
        lua_pop(L, 1);
    }
    Vex::Archive directory(nullptr, dir.c_str());
    EXPECT_EQ(directory.GetCount(), 0);
    Vex::Archive null(nullptr, nullptr);
    EXPECT_EQ(null.GetCount(), 0);
}

TEST_F(ArchiveTest, ReaderCursorStaysInsideItsBytes)
{
    Bytes bytes = BuildArchive({{"a.lu", "hello"}});
    Vex::ArchiveReader reader;
    // After attaching, the cursor stands behind the magic, at 4. The index tag and length bring it
    // to 12 and the count to 16. Length 24 is the count word plus one 20-byte entry.
    ASSERT_TRUE(reader.Attach(bytes.data(), bytes.size()));
    unsigned int tag = 0, length = 0, value = 0;
    ASSERT_TRUE(reader.ReadTag(&tag, &length));
    EXPECT_EQ(tag, 1u);
    EXPECT_EQ(length, 24u);
    ASSERT_TRUE(reader.ReadU32(&value));
    EXPECT_EQ(value, 1u);
    // Skips the entry's kind and offset, from 16 to 24, where the name length lies.
    ASSERT_TRUE(reader.SeekRelative(8));
    unsigned int nameLength = 0;
    // Reading the name also passes its NUL and filling, 8 bytes for a.lu, so the cursor ends at
    // the block, 36.
    EXPECT_STREQ(reader.ReadString(&nameLength), "a.lu");
    EXPECT_EQ(nameLength, 4u);
    ASSERT_TRUE(reader.ReadTag(&tag, &length));
    unsigned int size = 0;
    const unsigned char* data = reader.ReadData(&size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string((const char*)data, size), "hello");
    // 5 bytes of data plus 3 of filling end at 56, where the end marker starts in this 64-byte
    // archive.
    EXPECT_EQ(reader.GetPosition(), bytes.size() - 8);

    EXPECT_FALSE(reader.Seek(bytes.size() + 1));
    EXPECT_FALSE(reader.SeekRelative(-100000));
    ASSERT_TRUE(reader.Seek(bytes.size() - 2));
    EXPECT_FALSE(reader.ReadU32(&value));
    // Such a length is larger than what is left, and adding it to the position in 32 bits would
    // wrap around to a smaller one.
    ASSERT_TRUE(reader.Seek(bytes.size() - 8)); // 0xFFFFFFFF as a length
    EXPECT_EQ(reader.ReadString(&nameLength), nullptr);
    ASSERT_TRUE(reader.Seek(bytes.size() - 8));
    EXPECT_EQ(reader.ReadData(&size), nullptr);
    // A refused ReadData leaves the cursor where it was.
    EXPECT_EQ(reader.GetPosition(), bytes.size() - 8);

    Bytes notArchive = {'x', 'o', 'q', 1, 0, 0};
    EXPECT_FALSE(reader.Attach(notArchive.data(), notArchive.size()));
    WriteBytes(Path("c.qov"), bytes);
    EXPECT_TRUE(reader.Open(Path("c.qov").c_str()));
    EXPECT_EQ(reader.GetLength(), bytes.size());
    EXPECT_FALSE(reader.Open(Path("missing").c_str()));
}

} // namespace
