// The URL loader waits on watched descriptors before any transfer exists (no
// libcurl multi handle yet), and keeps serving them once the first transfer
// brings libcurl in.
#include "Vex_URLLoader.h"
#include "Vex_Time.h"
#include "network_test_server.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

namespace {

// Keeps the body and the final result of one transfer, so that the test can look at them between
// calls to Service.
class RecordingTransfer : public Vex::URLLoader::Transfer {
public:
    explicit RecordingTransfer(const std::string& url)
    {
        Vex::Curl().easy_setopt(Handle(), CURLOPT_URL, url.c_str());
        Vex::Curl().easy_setopt(Handle(), CURLOPT_WRITEFUNCTION, &RecordingTransfer::Write);
        // Write gets this pointer back from libcurl, so the object must outlive the transfer.
        Vex::Curl().easy_setopt(Handle(), CURLOPT_WRITEDATA, this);
    }
    // Calls before the end are ignored, so fResult means nothing until fDone is set.
    void Update(bool done, CURLcode result, const char*) override
    {
        if (done) {
            fDone = true;
            fResult = result;
        }
    }
    // Static because libcurl takes a plain function pointer. It must return the full byte count,
    // since libcurl takes a smaller one as a write error and ends the transfer.
    static size_t Write(char* data, size_t size, size_t count, void* self)
    {
        static_cast<RecordingTransfer*>(self)->fBody.append(data, size * count);
        return size * count;
    }

    bool fDone = false;
    CURLcode fResult = CURLE_OK;
    std::string fBody;
};

TEST(URLLoader, WatchedDescriptorsAreServedBeforeAndAfterTheFirstTransfer)
{
    int fds[2];
    ASSERT_EQ(0, pipe(fds));
    Vex::URLLoader loader;
    int calls = 0;
    // The callback must take the byte out of the pipe, or the descriptor would stay readable and
    // later waits would call it again.
    loader.Watch(fds[0], [&] {
        char byte;
        ASSERT_EQ(1, read(fds[0], &byte, 1));
        ++calls;
    });

    // Nothing to read: a wait that times out calls nothing.
    loader.Service(1);
    loader.Service(0);
    EXPECT_EQ(0, calls);
    ASSERT_EQ(1, write(fds[1], "x", 1));
    loader.Service(1000);
    EXPECT_EQ(1, calls);

    NetworkTestServer server;
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    RecordingTransfer* transfer = new RecordingTransfer(server.HttpURL() + "/hello");
    ASSERT_TRUE(loader.Start(transfer));
    // A transfer that is already running is refused a second time.
    EXPECT_FALSE(loader.Start(transfer));
    // The deadline turns a transfer that never finishes into a failed expectation instead of an
    // endless loop.
    const auto limit = Vex_GetAbsoluteTime() + 10000000000ull;
    while (!transfer->fDone && Vex_GetAbsoluteTime() < limit) {
        loader.Service(20);
    }
    EXPECT_TRUE(transfer->fDone);
    EXPECT_EQ(CURLE_OK, transfer->fResult);
    EXPECT_FALSE(transfer->fBody.empty());
    // A finished transfer no longer counts as active, even before it is retired.
    EXPECT_EQ(0u, loader.GetActiveCount());

    ASSERT_EQ(1, write(fds[1], "y", 1));
    loader.Service(1000);
    EXPECT_EQ(2, calls);

    // Retiring comes after the last look at the transfer's fields, and unwatching comes before the
    // descriptor is closed.
    loader.Retire(transfer);
    loader.Unwatch(fds[0]);
    close(fds[0]);
    close(fds[1]);
}

} // namespace
