/*
 * Drives libcurl transfers and watched file descriptors from one polling loop. Start adds a
 * transfer's easy handle to a multi handle, and each Service pass waits, runs the callbacks of
 * readable descriptors, lets libcurl move data and then calls Update on the active transfers. A
 * depth counter marks that a pass is running. While it is above zero, Retire only queues a
 * transfer, and the outermost pass deletes the queue at its end, so a callback can retire the very
 * transfer that is calling it.
 */
#include "Vex_URLLoader.h"

#include <poll.h>

#include <cerrno>

#include <algorithm>
#include <map>
#include <mutex>

namespace Vex {

namespace {

void InitializeCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { Vex::Curl().global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

URLLoader::Transfer::Transfer()
{
    InitializeCurl();
    fHandle = Vex::Curl().easy_init();
    // Service reads this pointer back to find the Transfer that owns a finished easy handle.
    Vex::Curl().easy_setopt(fHandle, CURLOPT_PRIVATE, this);
}

URLLoader::Transfer::~Transfer()
{
    Vex::Curl().easy_cleanup(fHandle);
}

URLLoader::URLLoader() : fMulti(nullptr), fDepth(0)
{
}

URLLoader::~URLLoader()
{
    if (!fMulti) {
        return;
    }
    // Easy handles must leave the multi handle before either is cleaned up.
    for (Transfer* transfer : fActive) {
        Vex::Curl().multi_remove_handle(fMulti, transfer->Handle());
    }
    fActive.clear();
    for (Transfer* transfer : fRetired) {
        delete transfer;
    }
    fRetired.clear();
    Vex::Curl().multi_cleanup(fMulti);
}

bool URLLoader::Start(Transfer* transfer)
{
    if (!transfer || !transfer->Handle() || IsActive(transfer)) {
        return false;
    }
    // libcurl (and the TLS library under it) is loaded with the first
    // transfer: most games never make one.
    if (!fMulti) {
        InitializeCurl();
        fMulti = Vex::Curl().multi_init();
        if (!fMulti) {
            return false;
        }
    }
    if (Vex::Curl().multi_add_handle(fMulti, transfer->Handle()) != CURLM_OK) {
        return false;
    }
    fActive.insert(transfer);
    return true;
}

// Takes ownership: the transfer is deleted at once outside Service, otherwise when the outermost
// pass ends.
void URLLoader::Retire(Transfer* transfer)
{
    if (!transfer) {
        return;
    }
    if (fActive.erase(transfer)) {
        Vex::Curl().multi_remove_handle(fMulti, transfer->Handle());
    }
    if (fDepth > 0) {
        // A second Retire in the same pass must not queue the pointer again, or it would be
        // deleted twice.
        if (std::find(fRetired.begin(), fRetired.end(), transfer) == fRetired.end()) {
            fRetired.push_back(transfer);
        }
    } else {
        delete transfer;
    }
}

void URLLoader::Watch(int fd, std::function<void()> onReadable)
{
    // Keeps one entry per descriptor, so a new callback replaces the old one.
    Unwatch(fd);
    fWatched.push_back(Watched{fd, std::move(onReadable)});
}

void URLLoader::Unwatch(int fd)
{
    fWatched.erase(std::remove_if(fWatched.begin(), fWatched.end(), [fd](const Watched& w) { return w.fd == fd; }),
                   fWatched.end());
}

void URLLoader::Service(int timeoutMs)
{
    ++fDepth;
    std::vector<curl_waitfd> extra;
    extra.reserve(fWatched.size());
    for (const Watched& w : fWatched) {
        extra.push_back(curl_waitfd{w.fd, CURL_WAIT_POLLIN, 0});
    }
    if (fMulti) {
        int ready = 0;
        Vex::Curl().multi_poll(fMulti, extra.empty() ? nullptr : extra.data(), (unsigned)extra.size(),
                               timeoutMs > 0 ? timeoutMs : 0, &ready);
    } else {
        PollWatched(extra, timeoutMs);
    }
    for (const curl_waitfd& w : extra) {
        if (!(w.revents & CURL_WAIT_POLLIN)) {
            continue;
        }
        // Iterates over a copy because a callback may call Watch or Unwatch, which change
        // fWatched. The copy is made anew for each ready descriptor, so it reflects what earlier
        // callbacks changed.
        for (const Watched& watched : std::vector<Watched>(fWatched)) {
            if (watched.fd == w.fd) {
                watched.onReadable();
            }
        }
    }

    if (!fMulti) {
        Drain();
        return;
    }
    int running = 0;
    Vex::Curl().multi_perform(fMulti, &running);

    // Results are copied out first, since a message is no longer valid once its handle is removed
    // from the multi handle.
    std::map<Transfer*, CURLcode> done;
    int queued = 0;
    while (CURLMsg* message = Vex::Curl().multi_info_read(fMulti, &queued)) {
        if (message->msg != CURLMSG_DONE) {
            continue;
        }
        void* owner = nullptr;
        Vex::Curl().easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &owner);
        if (owner) {
            done[static_cast<Transfer*>(owner)] = message->data.result;
        }
    }

    // Listeners may start or retire transfers while this runs.
    const std::vector<Transfer*> snapshot(fActive.begin(), fActive.end());
    for (Transfer* transfer : snapshot) {
        // An earlier Update in this loop may have retired this transfer.
        if (!IsActive(transfer)) {
            continue;
        }
        const auto found = done.find(transfer);
        if (found == done.end()) {
            transfer->Update(false, CURLE_OK, nullptr);
            continue;
        }
        // Detached before the final Update, so that Update may pass the same transfer to Start
        // again.
        fActive.erase(transfer);
        Vex::Curl().multi_remove_handle(fMulti, transfer->Handle());
        transfer->Update(true, found->second, Vex::Curl().easy_strerror(found->second));
    }
    Drain();
}

void URLLoader::PollWatched(std::vector<curl_waitfd>& fds, int timeoutMs)
{
    const int timeout = timeoutMs > 0 ? timeoutMs : 0;
    if (fds.empty()) {
        // With nothing to watch, poll serves as a plain sleep.
        if (timeout > 0) {
            poll(nullptr, 0, timeout);
        }
        return;
    }
    std::vector<pollfd> polled(fds.size());
    for (size_t i = 0; i < fds.size(); ++i) {
        polled[i] = pollfd{fds[i].fd, POLLIN, 0};
    }
    int ready;
    do {
        ready = poll(polled.data(), (nfds_t)polled.size(), timeout);
    } while (ready < 0 && errno == EINTR);
    for (size_t i = 0; i < fds.size(); ++i) {
        fds[i].revents = ready > 0 && (polled[i].revents & POLLIN) ? CURL_WAIT_POLLIN : 0;
    }
}

void URLLoader::Drain()
{
    // With nested passes, the inner Drain takes the depth from 2 to 1 and returns; the outer one
    // reaches 0 and deletes.
    if (--fDepth > 0) {
        return;
    }
    while (!fRetired.empty()) {
        std::vector<Transfer*> retired;
        retired.swap(fRetired);
        for (Transfer* transfer : retired) {
            delete transfer;
        }
    }
}

} // namespace Vex
