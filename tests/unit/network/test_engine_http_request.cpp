// The platform's own HTTP request (NetworkRequest, NetworkDownload) against the
// local test server: one "networkRequest" event per request with the body as
// text or the file's path, error statuses as plain responses, failures and
// time-outs as errors, and a download that cannot be written reported as one.
#include "Vex_FileUtils.h"
#include "Vex_LinuxPlatform.h"
#include "Vex_LuaContext.h"
#include "Vex_LuaResource.h"
#include "Vex_Runtime.h"
#include "Vex_RuntimeDelegate.h"
#include "Vex_Time.h"
#include "Vex_URLLoader.h"
#include "network_test_server.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <memory>
#include <string>

#include "lauxlib.h"
#include "lua.h"

namespace {

// Runs the platform's requests and downloads inside a real runtime and reads their outcome back
// through Lua. Each call gets a listener that appends its event to the global table "events";
// WaitForEvent services the URL loader until that table has an entry, and Field reads the first
// one. A test that makes a second request must empty the table first, or the wait ends at once on
// the old event. The server is started on first use and shared by the tests.
NetworkTestServer& Server()
{
    static NetworkTestServer server;
    static std::string error;
    // The static initialiser calls Start once, however often Server() is called; the check below
    // repeats, so a failed start shows in each test that needs the server.
    static const bool started = server.Start(error);
    EXPECT_TRUE(started) << error;
    return server;
}

// Gives each test its own folder, platform and runtime. L comes from the runtime and must not be
// used once TearDown has reset it.
class EngineHTTPRequestTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Named after the test, so that tests running at the same time do not share files.
        fGameDir = std::string(PLAYSHELL_BINARY_DIR) + "/tests/http-tmp/" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Clears what a run that stopped before TearDown may have left.
        Vex_DeleteDirectory(fGameDir.c_str());
        Vex_MakeDirectory(fGameDir.c_str());
        Vex_WriteFile((fGameDir + "/main.lua").c_str(), "", 0);
        fPlatform.reset(new Vex::LinuxPlatform(nullptr, fGameDir, fGameDir + "/data"));
        fRuntime.reset(new Vex::Runtime(*fPlatform));
        ASSERT_TRUE(fRuntime->IsValid());
        fRuntime->SetDelegate(&fDelegate);
        fRuntime->SetProperty(Vex::Runtime::kLoadFromFileSystem, true);
        ASSERT_EQ(0, fRuntime->LoadApplication(Vex::Runtime::LoadParameters()));
        fRuntime->BeginRunLoop();
        L = fRuntime->L();
        ASSERT_EQ(0, luaL_dostring(L, "events = {} "
                                      "function listener(e) events[#events + 1] = e end"));
    }
    void TearDown() override
    {
        // The runtime was built on a reference to the platform, so it goes first.
        fRuntime.reset();
        fPlatform.reset();
        Vex_DeleteDirectory(fGameDir.c_str());
    }

    // Makes a new resource for the Lua listener on each call. The tests pass it on with the
    // request and do not delete it themselves.
    Vex::LuaResource* Listener()
    {
        lua_getglobal(L, "listener");
        Vex::LuaResource* resource = new Vex::LuaResource(fRuntime->VMContext().GetStateHolder(), -1);
        // Popped only now: the resource is made from the function at the top of the stack.
        lua_pop(L, 1);
        return resource;
    }

    // Pushes the options table made by a Lua expression; returns its index.
    int Options(const char* expression)
    {
        const std::string code = std::string("return ") + expression;
        // The table stays on the stack because the request is given its index; callers clear the
        // stack after the call.
        EXPECT_EQ(0, luaL_dostring(L, code.c_str()));
        return lua_gettop(L);
    }

    int EventCount()
    {
        lua_getglobal(L, "events");
        const int n = (int)lua_objlen(L, -1);
        lua_pop(L, 1);
        return n;
    }

    // Services the loader until the first event or the limit; returns the seconds waited.
    double WaitForEvent(double limit = 10.0)
    {
        const U64 start = Vex_GetAbsoluteTime();
        double waited = 0.0;
        // The wait also ends at the limit without an event, so callers check EventCount()
        // afterwards.
        while (EventCount() == 0 && waited < limit) {
            fPlatform->GetURLLoader().Service(20);
            // The clock counts nanoseconds.
            waited = (double)(Vex_GetAbsoluteTime() - start) / 1e9;
        }
        return waited;
    }

    // A field of the first event as text ("nil" when absent).
    std::string Field(const char* name)
    {
        lua_getglobal(L, "events");
        lua_rawgeti(L, -1, 1);
        std::string value = "nil";
        // With no event yet the entry is nil, and the text stays "nil".
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, name);
            // Booleans need their own branch, as lua_isstring refuses them; it accepts numbers, so
            // a status of 200 reads as "200".
            if (lua_isboolean(L, -1)) {
                value = lua_toboolean(L, -1) ? "true" : "false";
            } else if (lua_isstring(L, -1)) {
                value = lua_tostring(L, -1);
            }
            lua_pop(L, 1);
        }
        lua_pop(L, 2);
        return value;
    }

    std::string fGameDir;
    std::unique_ptr<Vex::LinuxPlatform> fPlatform;
    std::unique_ptr<Vex::Runtime> fRuntime;
    Vex::MRuntimeDelegate fDelegate;
    lua_State* L = nullptr;
};

TEST_F(EngineHTTPRequestTest, ResponsesBecomeOneEventEach)
{
    const std::string base = Server().HttpURL();
    struct Case {
        const char* path;
        const char* method;
        const char* options;
        const char* response;  // null: not checked
        const char* status;
        const char* isError;
    } cases[] = {
        {"/hello", "GET", nullptr, "hello world", "200", "false"},
        {"/status/404", "GET", nullptr, "status 404", "404", "false"},
        {"/bad-utf8", "GET", nullptr, "", "200", "false"},
        {"/redirect", "GET", nullptr, "hello world", "200", "false"},
        {"/echo", "POST", "{ body = 'payload', headers = { ['X-A'] = 'b' } }", nullptr, "200", "false"},
    };
    // An error status is still a response: 404 comes with its body and isError false. A body that
    // is not valid UTF-8 gives an empty text, also without an error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_EQ(0, luaL_dostring(L, "events = {}"));
        // 0 means no options, as it is never a valid stack index.
        const int options = c.options ? Options(c.options) : 0;
        void* request =
            fPlatform->NetworkRequest(L, (base + c.path).c_str(), c.method, Listener(), options);
        lua_settop(L, 0);
        ASSERT_TRUE(request != nullptr);
        WaitForEvent();
        ASSERT_EQ(1, EventCount());
        EXPECT_EQ("networkRequest", Field("name"));
        // The address asked for, even when the server redirected the request.
        EXPECT_EQ(base + c.path, Field("url"));
        EXPECT_EQ(c.status, Field("status"));
        EXPECT_EQ(c.isError, Field("isError"));
        if (c.response) {
            EXPECT_EQ(c.response, Field("response"));
        }
    }
    // The table still holds the event of the last case, the POST, so that case must stay last.
    const std::string echoed = Field("response");
    EXPECT_NE(std::string::npos, echoed.find("POST /echo")) << echoed;
    EXPECT_NE(std::string::npos, echoed.find("X-A: b")) << echoed;
    // The echo ends with the request's body, and "payload" has 7 characters.
    EXPECT_EQ("payload", echoed.substr(echoed.size() - 7));
    // Exactly one event each: nothing more arrives afterwards.
    fPlatform->GetURLLoader().Service(100);
    EXPECT_EQ(1, EventCount());
}

TEST_F(EngineHTTPRequestTest, FailuresAndTimeoutsAreErrors)
{
    // Nothing listens on port 9.
    fPlatform->NetworkRequest(L, "http://127.0.0.1:9/x", "GET", Listener(), 0);
    WaitForEvent();
    ASSERT_EQ(1, EventCount());
    EXPECT_EQ("true", Field("isError"));
    // No answer came, so there is no status; the response field carries the message instead.
    EXPECT_EQ("nil", Field("status"));
    EXPECT_NE("", Field("response"));

    // A request with a body times out after its own timeout.
    ASSERT_EQ(0, luaL_dostring(L, "events = {}"));
    const int options = Options("{ body = 'x', timeout = 1 }");
    fPlatform->NetworkRequest(L, (Server().HttpURL() + "/never").c_str(), "POST", Listener(), options);
    lua_settop(L, 0);
    const double waited = WaitForEvent();
    ASSERT_EQ(1, EventCount());
    EXPECT_EQ("true", Field("isError"));
    EXPECT_EQ("The request timed out.", Field("response"));
    // The timeout is 1 s: the lower bound allows for a slightly early timer, and the upper one
    // stays well below the 10 s at which WaitForEvent gives up.
    EXPECT_GE(waited, 0.9);
    EXPECT_LT(waited, 5.0);
}

TEST_F(EngineHTTPRequestTest, DownloadsGoThroughATemporaryFile)
{
    const std::string documents = fGameDir + "/data/Documents";
    void* request = fPlatform->NetworkDownload(L, (Server().HttpURL() + "/large?size=100000").c_str(), "GET",
                                               Listener(), 0, "big.bin", Vex::MPlatform::kDocumentsDir);
    ASSERT_TRUE(request != nullptr);
    WaitForEvent();
    ASSERT_EQ(1, EventCount());
    EXPECT_EQ("false", Field("isError"));
    // For a download the response is the path of the finished file, not its body.
    EXPECT_EQ(documents + "/big.bin", Field("response"));
    struct stat info;
    ASSERT_EQ(0, stat((documents + "/big.bin").c_str(), &info));
    // The event gives no proof of the contents, so the size on disk is compared with the 100000
    // bytes asked for.
    EXPECT_EQ(100000, (long)info.st_size);

    // A folder that does not exist: the body cannot be written, and the event says so.
    ASSERT_EQ(0, luaL_dostring(L, "events = {}"));
    // The same address succeeds as a plain request, so the error here comes from the writing.
    fPlatform->NetworkDownload(L, (Server().HttpURL() + "/hello").c_str(), "GET", Listener(), 0, "nowhere/x.txt",
                               Vex::MPlatform::kDocumentsDir);
    WaitForEvent();
    ASSERT_EQ(1, EventCount());
    EXPECT_EQ("true", Field("isError"));
    EXPECT_NE(std::string::npos, Field("response").find("could not be written")) << Field("response");

    // A name outside the directory starts nothing.
    EXPECT_EQ(nullptr, fPlatform->NetworkDownload(L, (Server().HttpURL() + "/hello").c_str(), "GET", Listener(), 0,
                                                  "../x.txt", Vex::MPlatform::kDocumentsDir));

    // No temporary file is left behind.
    if (DIR* dir = opendir(documents.c_str())) {
        while (dirent* entry = readdir(dir)) {
            // compare() gives 0 when the first 9 characters are "download-"; the check covers both
            // the finished download and the failed one.
            EXPECT_NE(0, std::string(entry->d_name).compare(0, 9, "download-")) << entry->d_name;
        }
        closedir(dir);
    }
}

} // namespace
