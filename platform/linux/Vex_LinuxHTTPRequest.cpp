/*
 * Runs one HTTP request or download through libcurl and reports its outcome to a Lua listener. The
 * constructor turns the URL, method and options table into settings of the transfer's handle, and
 * OnData gathers the response body in fData. When Update is told that the transfer is done,
 * Deliver sends the event and the end hook follows. The handle keeps pointers to this object, its
 * error buffer, its body and its header list, so they have to stay in place until the transfer
 * ends.
 */
#include "Vex_LinuxHTTPRequest.h"

#include "Vex_ExternalEvents.h"
#include "Vex_LuaResource.h"
#include "Vex_NetworkCharset.h"
#include "Vex_NetworkRequest.h"

#include "lua.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace Vex {

namespace {

// Writes data to path through a temporary file in the same folder; false with
// the reason in error.
bool WriteThroughTemporaryFile(const std::string& path, const std::string& data, std::string& error)
{
    // The temporary file lies beside the target because rename cannot cross file systems.
    // "photos/a.png" gives the folder "photos", a bare "a.png" gives ".", and "/a.png" gives an
    // empty folder, so the temporary path starts at the root.
    const size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    const std::string temporary = folder + "/download-" + Tavrin::NewUUID();
    FILE* file = fopen(temporary.c_str(), "wb");
    if (!file) {
        error = "The file could not be written: " + std::string(strerror(errno));
        return false;
    }
    const bool written = fwrite(data.data(), 1, data.size(), file) == data.size();
    // Saved now because fclose may overwrite errno.
    const int savedErrno = errno;
    // fclose comes first in the condition so that the file is closed even after a short write. It
    // can fail itself, when the last buffered bytes do not fit on the disk.
    if (fclose(file) != 0 || !written) {
        unlink(temporary.c_str());
        error = "The file could not be written: " + std::string(strerror(written ? errno : savedErrno));
        return false;
    }
    // rename replaces an existing target in one step, so a reader finds either the old file or the
    // whole new one.
    if (rename(temporary.c_str(), path.c_str()) != 0) {
        error = "The file could not be written: " + std::string(strerror(errno));
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace

LinuxHTTPRequest::LinuxHTTPRequest(lua_State* L, const char* url, const char* method, LuaResource* listener,
                                   int optionsIndex, const std::string& filePath)
    : fUrl(url ? url : ""), fResource(listener), fFilePath(filePath), fHeaders(nullptr)
{
    // Deliver takes an empty buffer to mean that libcurl left no message.
    fErrorBuffer[0] = '\0';
    CURL* h = Handle();
    Vex::Curl().easy_setopt(h, CURLOPT_URL, fUrl.c_str());
    Vex::Curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed, so they need the same limit: a redirect to a file: address fails.
    Vex::Curl().easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Vex::Curl().easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    // Keeps libcurl from using signals for its timeouts, which does not suit a process with
    // several threads.
    Vex::Curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    Vex::Curl().easy_setopt(h, CURLOPT_ERRORBUFFER, fErrorBuffer);
    Vex::Curl().easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    Vex::Curl().easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const char* bundle = getenv("SSL_CERT_FILE")) {
        if (*bundle) {
            Vex::Curl().easy_setopt(h, CURLOPT_CAINFO, bundle);
        }
    }

    double timeout = 30.0;
    bool hasBody = false;
    // The index has to be a positive one: a negative index would shift with each value pushed
    // below.
    if (L && optionsIndex > 0 && lua_istable(L, optionsIndex)) {
        lua_getfield(L, optionsIndex, "headers");
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            while (lua_next(L, -2)) {
                // lua_tostring converts a number in place, and a changed key would confuse
                // lua_next, so the name is read from a copy.
                lua_pushvalue(L, -2);
                const char* name = lua_tostring(L, -1);
                const char* value = lua_tostring(L, -2);
                if (name && value) {
                    fHeaders = Vex::Curl().slist_append(fHeaders, (std::string(name) + ": " + value).c_str());
                }
                // Removes the copy and the value; the original key stays for lua_next.
                lua_pop(L, 2);
            }
        }
        lua_pop(L, 1);
        lua_getfield(L, optionsIndex, "body");
        if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
            size_t size = 0;
            const char* bytes = lua_tolstring(L, -1, &size);
            // Copied by length, so a body may contain zero bytes.
            fBody.assign(bytes, size);
            hasBody = true;
        }
        lua_pop(L, 1);
        lua_getfield(L, optionsIndex, "timeout");
        if (lua_type(L, -1) == LUA_TNUMBER) {
            timeout = lua_tonumber(L, -1) > 0 ? lua_tonumber(L, -1) : 0.0;
        }
        lua_pop(L, 1);
    }
    const std::string verb = method && *method ? method : "GET";
    if (hasBody) {
        // libcurl does not copy these bytes, so fBody must not change while the transfer runs.
        Vex::Curl().easy_setopt(h, CURLOPT_POSTFIELDS, fBody.data());
        Vex::Curl().easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)fBody.size());
        // A header without a value removes the one libcurl may add to larger bodies, which would
        // make it wait for a "100 Continue" reply.
        fHeaders = Vex::Curl().slist_append(fHeaders, "Expect:");
        // A request with a body ends after its timeout, as a whole.
        if (timeout > 0) {
            Vex::Curl().easy_setopt(h, CURLOPT_TIMEOUT_MS, (long)(timeout * 1000.0));
        }
    } else {
        // Without a body the timeout option is not used. The request ends if it cannot connect
        // within 30 seconds or stays below 1 byte a second for 30, so a long download that keeps
        // moving goes on.
        Vex::Curl().easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
        Vex::Curl().easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
        Vex::Curl().easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 30L);
    }
    // HEAD needs the no-body option; a custom verb alone would leave libcurl waiting for a body. A
    // GET with a body has to be named, since the body options turn the request into a POST.
    if (strcasecmp(verb.c_str(), "HEAD") == 0) {
        Vex::Curl().easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (strcasecmp(verb.c_str(), "GET") != 0 || hasBody) {
        Vex::Curl().easy_setopt(h, CURLOPT_CUSTOMREQUEST, verb.c_str());
    }
    Vex::Curl().easy_setopt(h, CURLOPT_HTTPHEADER, fHeaders);
    Vex::Curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, OnData);
    Vex::Curl().easy_setopt(h, CURLOPT_WRITEDATA, this);
}

LinuxHTTPRequest::~LinuxHTTPRequest()
{
    Vex::Curl().slist_free_all(fHeaders);
    delete fResource;
}

size_t LinuxHTTPRequest::OnData(char* data, size_t size, size_t count, void* self)
{
    static_cast<LinuxHTTPRequest*>(self)->fData.append(data, size * count);
    // Any other number would make libcurl abort the transfer.
    return size * count;
}

void LinuxHTTPRequest::Update(bool done, CURLcode result, const char* errorText)
{
    if (!done) {
        return;
    }
    Deliver(result, errorText);
    // The hook runs last, and nothing here touches the object after it.
    if (fOnEnd) {
        fOnEnd(this);
    }
}

void LinuxHTTPRequest::Deliver(CURLcode result, const char* errorText)
{
    if (!fResource || !fResource->HasListener()) {
        return;
    }
    // Only a failed transfer counts as an error. A 404 reply is still CURLE_OK and goes out below
    // as a response with status 404.
    if (result != CURLE_OK) {
        const std::string message = result == CURLE_OPERATION_TIMEDOUT
                                        ? std::string("The request timed out.")
                                        : std::string(fErrorBuffer[0] ? fErrorBuffer : (errorText ? errorText : ""));
        NetworkRequestEvent event(fUrl.c_str(), message.c_str());
        NetworkRequestEvent::DispatchToListener(event, *fResource);
        return;
    }
    long status = 0;
    Vex::Curl().easy_getinfo(Handle(), CURLINFO_RESPONSE_CODE, &status);
    std::string text;
    if (!fFilePath.empty()) {
        std::string error;
        if (!WriteThroughTemporaryFile(fFilePath, fData, error)) {
            NetworkRequestEvent event(fUrl.c_str(), error.c_str());
            NetworkRequestEvent::DispatchToListener(event, *fResource);
            return;
        }
        text = fFilePath;
    } else if (!NetworkCharset::Convert("UTF-8", "UTF-8", fData, text)) {
        text.clear();  // not UTF-8: no text
    }
    NetworkRequestEvent event(fUrl.c_str(), text.c_str(), status > 0 ? (int)status : -1, nullptr);
    NetworkRequestEvent::DispatchToListener(event, *fResource);
}

} // namespace Vex
