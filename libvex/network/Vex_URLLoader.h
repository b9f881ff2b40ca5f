// URL loading over libcurl's multi interface, driven from the main thread.
// The platform owns one loader and services it every frame (also while the
// runtime is suspended); libcurl's callbacks only record what arrived, and
// each transfer reports it afterwards from Update, outside libcurl, so that a
// Lua listener may start or cancel transfers from inside its call.
#pragma once

#include "Vex_CurlApi.h"

#include <functional>
#include <set>
#include <vector>

namespace Vex {

class URLLoader {
public:
    class Transfer {
    public:
        Transfer();
        virtual ~Transfer();

        Transfer(const Transfer&) = delete;
        Transfer& operator=(const Transfer&) = delete;

        CURL* Handle() const { return fHandle; }

        // Called after libcurl ran: report what arrived; when done, the
        // transfer has ended with result (its handle already left the loader).
        virtual void Update(bool done, CURLcode result, const char* errorText) = 0;

    private:
        CURL* fHandle;
    };

public:
    URLLoader();
    ~URLLoader();

    URLLoader(const URLLoader&) = delete;
    URLLoader& operator=(const URLLoader&) = delete;

    // Starts a configured transfer; false when libcurl refuses it.
    bool Start(Transfer* transfer);
    // Stops a transfer (no further Update) and takes ownership: it is deleted
    // once no Update is under way. Null does nothing.
    void Retire(Transfer* transfer);
    bool IsActive(const Transfer* transfer) const { return fActive.count(const_cast<Transfer*>(transfer)) != 0; }
    size_t GetActiveCount() const { return fActive.size(); }

    // A descriptor watched while servicing; onReadable runs when it has data.
    void Watch(int fd, std::function<void()> onReadable);
    void Unwatch(int fd);

    // While one lives, retired transfers are kept (deleted when the last goes).
    class Hold {
    public:
        explicit Hold(URLLoader& loader) : fLoader(loader) { ++fLoader.fDepth; }
        ~Hold() { fLoader.Drain(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        URLLoader& fLoader;
    };

    // Runs libcurl and reports, waiting at most timeoutMs for activity first
    // (0: no wait).
    void Service(int timeoutMs);

private:
    void Drain();
    // Waits for the watched descriptors alone while no transfer was ever
    // started (libcurl not loaded yet); marks the readable ones in fds.
    static void PollWatched(std::vector<curl_waitfd>& fds, int timeoutMs);

    struct Watched {
        int fd;
        std::function<void()> onReadable;
    };

    CURLM* fMulti;
    std::set<Transfer*> fActive;
    std::vector<Transfer*> fRetired;
    std::vector<Watched> fWatched;
    int fDepth;
};

} // namespace Vex
