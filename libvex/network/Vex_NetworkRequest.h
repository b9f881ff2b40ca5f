// The request of the network library from its parsed parameters to its
// "networkRequest" events: the parameters, the listener with its progress
// throttle, the requestId's canceller, the per-request state, the connection
// over the platform's URL loader and the manager that lists live connections.
#pragma once

#include "Vex_URLLoader.h"

#include "TavrinLua.h"

#include <cstdint>
#include <cstdio>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tavrin {

enum ProgressDirection { kProgressInvalid = 0, kProgressUpload = 1, kProgressDownload = 2, kProgressNone = 3 };

// "Upload", "Download", "None", or "UNKNOWN".
const char* ProgressDirectionName(int direction);
// Case-insensitive "upload", "download", "none"; kProgressInvalid otherwise.
ProgressDirection ParseProgressDirection(const char* text);

struct TavrinFileSpec {
    std::string filename;
    void* baseDirectory = nullptr;  // the Lua directory constant as given
    std::string fullPath;
    bool isResourceFile = false;
};

// The listener of one request. Repeated events of one phase are dropped for a
// second; a silenced callback (its state dropped) calls nothing.
class LuaCallback {
public:
    LuaCallback(lua_State* L, TavrinLuaRef reference);
    ~LuaCallback();

    LuaCallback(const LuaCallback&) = delete;
    LuaCallback& operator=(const LuaCallback&) = delete;

    lua_State* GetLuaState() const { return fLuaState; }
    void Silence() { fLuaState = nullptr; }
    // True when an event of phase is due now (and remembers it as sent).
    bool ShouldNotify(const char* phase);
    // Calls the listener with the event table at the top of the stack (popped).
    void Dispatch(lua_State* L);

private:
    lua_State* fLuaState;
    TavrinLuaRef fLuaReference;
    int64_t fMinNotificationIntervalMs;
    double fLastNotificationTime;
    std::string fLastNotificationPhase;
};

struct NetworkRequestParameters {
    enum BodyKind { kNoBody, kTextBody, kBinaryBody, kFileBody };

    std::string fRequestURL;
    std::string fMethod = "GET";
    std::unique_ptr<LuaCallback> fLuaCallback;
    bool fHasHeaders = false;
    std::vector<std::pair<std::string, std::string>> fRequestHeaders;  // one entry per name
    bool fIsBodyTypeText = true;
    BodyKind fBodyKind = kNoBody;
    std::string fRequestBody;  // text or binary bodies
    TavrinFileSpec fBodyFile;
    int64_t fRequestBodySize = 0;
    int fProgressDirection = kProgressNone;
    bool fHasResponseFile = false;
    TavrinFileSpec fResponse;
    int fTimeout = 0;
    bool fIsDebug = false;
    bool fHandleRedirects = true;
    bool fIsValid = true;

    // The header of that name, compared without case; null when absent.
    const std::string* FindHeader(const char* name) const;
    void SetHeader(const std::string& name, const std::string& value);
};

class TavrinURLConnection;
class ConnectionManager;

// The object behind a requestId: reference counted (the connection and every
// pushed userdata hold it).
class RequestCanceller {
public:
    static const char kMetatableName[];

    explicit RequestCanceller(TavrinURLConnection* connection) : fConnection(connection), fIsCancelled(false), fRefs(1)
    {
    }

    void Retain() { ++fRefs; }
    void Release()
    {
        if (--fRefs == 0) {
            delete this;
        }
    }
    // Stops the request with no further event; only once, only while bound.
    void Cancel();
    void Unbind() { fConnection = nullptr; }
    bool IsCancelled() const { return fIsCancelled; }

    // Pushes a new requestId userdata holding this canceller once more.
    void Push(lua_State* L);
    // The canceller of the requestId at index, or null.
    static RequestCanceller* Check(lua_State* L, int index);
    // Registers the requestId metatable (idempotent).
    static void InitializeMetatable(lua_State* L);

private:
    ~RequestCanceller() = default;

    TavrinURLConnection* fConnection;
    bool fIsCancelled;
    int fRefs;
};

struct NetworkRequestState {
    bool fIsError = false;
    std::string fPhase = "began";
    int64_t fStatus = -1;
    std::string fRequestURL;
    bool fHasResponseHeaders = false;
    std::vector<std::pair<std::string, std::string>> fResponseHeaders;
    std::string fResponseType = "text";
    enum ResponseKind { kNone, kText, kBinary, kFile } fResponseKind = kNone;
    std::string fResponse;  // text or bytes
    TavrinFileSpec fResponseFile;
    RequestCanceller* fRequestCanceller = nullptr;
    int64_t fBytesTransferred = 0;
    int64_t fBytesEstimated = 0;
    bool fIsDebug = false;
    std::map<std::string, std::string> fDebugValues;

    // Pushes the "networkRequest" event table.
    void Push(lua_State* L) const;
};

class ConnectionManager {
public:
    explicit ConnectionManager(Vex::URLLoader* loader) : fLoader(loader) {}
    ~ConnectionManager();

    Vex::URLLoader* GetLoader() const { return fLoader; }
    void OnStartConnection(TavrinURLConnection* connection) { fConnections.push_back(connection); }
    void OnEndConnection(TavrinURLConnection* connection) { fConnections.remove(connection); }
    // From the last connection to the first: silence its listener, cancel it.
    void CancelAllConnections();

private:
    Vex::URLLoader* fLoader;
    std::list<TavrinURLConnection*> fConnections;
};

class TavrinURLConnection : public Vex::URLLoader::Transfer {
public:
    // Builds the request; on failure returns null with the description in error.
    static TavrinURLConnection* Create(std::unique_ptr<NetworkRequestParameters> parameters,
                                       ConnectionManager& manager, std::string& error);

    // Starts loading (upload progress: "began" at once); false when the loader refused it.
    bool Start(lua_State* L);
    // Cancels without any event; nothing once ended.
    void Cancel();
    void SilenceListener();

    RequestCanceller* GetCanceller() const { return fNetworkRequestState.fRequestCanceller; }

    void Update(bool done, CURLcode result, const char* errorText) override;

    ~TavrinURLConnection() override;

private:
    TavrinURLConnection(std::unique_ptr<NetworkRequestParameters> parameters, ConnectionManager& manager);
    bool Configure(std::string& error);
    // Sets the method, the body and the header list for the next request of
    // the chain (the first, or one after a redirect).
    void ApplyRequest();
    // Follows the redirect that just completed: HTTP's method rules, a body
    // kept only with its method; false after it failed the request.
    void FollowRedirect();

    static size_t OnHeader(char* data, size_t size, size_t count, void* self);
    static size_t OnData(char* data, size_t size, size_t count, void* self);
    static size_t OnRead(char* data, size_t size, size_t count, void* self);
    static int OnProgress(void* self, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow);

    size_t ReceiveData(const char* data, size_t size);
    void Notify();
    void ReportResponse();
    void Finish();
    void Fail(CURLcode code, const char* errorText);
    void DiscardTempFile();
    void End();

private:
    std::unique_ptr<NetworkRequestParameters> fRequestParameters;
    ConnectionManager* fConnectionManager;
    NetworkRequestState fNetworkRequestState;
    curl_slist* fHeaderList;
    FILE* fBodyFile;
    std::string fBodyBytes;
    int64_t fBodySize;
    std::string fBodyCharset;
    char fErrorBuffer[CURL_ERROR_SIZE];

    // The request being made: redirects may change its method and drop its
    // body (and the headers that describe it).
    std::string fMethod;
    bool fSendsBody;
    bool fSameOrigin;  // scheme, host and port of the first request: credentials kept
    int fRedirects;
    bool fRedirecting;  // the response being received is a redirect to follow

    // What libcurl delivered since the last Update.
    std::vector<std::pair<std::string, std::string>> fIncomingHeaders;
    long fIncomingStatus;
    bool fResponsePending;
    bool fDataPending;
    std::vector<std::pair<std::string, std::string>> fHeaders;
    long fStatus;
    int64_t fExpectedLength;
    std::string fTempFilePath;
    FILE* fTempFile;
    std::string fWriteError;
    std::string fData;
    int64_t fReceived;
    int64_t fSent;
    int64_t fSentReported;
    double fTimeoutSeconds;
    double fLastActivity;  // media clock seconds of the last byte sent or received
    bool fEnded;
};

// The URL with its user-info, query and fragment removed, for log lines.
std::string RedactedURL(const std::string& url);
// A new random (version 4) UUID in its standard upper-case form.
std::string NewUUID();

} // namespace Tavrin
