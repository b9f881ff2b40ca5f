/*
 * Runs HTTP requests for Lua on libcurl easy handles and reports their course as "networkRequest"
 * events. Create configures a connection and Start hands it to the loader; libcurl's callbacks
 * then only record headers, data and counts, and Update turns those records into events. A
 * transfer that is done goes to FollowRedirect, which starts the same connection again, or to
 * Finish or Fail, which send the "ended" event and call End. NetworkRequestState carries the
 * values of the next event, and the reference-counted RequestCanceller links Lua's requestId to
 * the connection until End unbinds it.
 */
#include "Vex_NetworkRequest.h"

#include "Vex_Console.h"
#include "Vex_Lua.h"
#include "Vex_NetworkCharset.h"

#include "lauxlib.h"
#include "lua.h"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <strings.h>

namespace Tavrin {

namespace {

// The monotonic clock does not jump when the system time is set, so differences between two
// readings serve for timeouts and notification intervals.
double MediaClockSeconds()
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

std::string Trim(const std::string& s)
{
    const char* blanks = " \t\r\n";
    const size_t begin = s.find_first_not_of(blanks);
    if (begin == std::string::npos) {
        return std::string();
    }
    return s.substr(begin, s.find_last_not_of(blanks) - begin + 1);
}

bool IsMethod(const std::string& method, const char* name)
{
    return strcasecmp(method.c_str(), name) == 0;
}

// "/a/b.txt" gives "/a" and "b.txt" gives ".". "/b.txt" gives an empty string, which still works
// where the caller appends "/" and a name.
std::string DirectoryOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

std::string LastComponent(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// True when both URLs have the same scheme, host and port.
bool SameOrigin(const std::string& a, const std::string& b)
{
    std::string parts[2][3];
    const std::string* urls[2] = {&a, &b};
    for (int i = 0; i < 2; ++i) {
        CURLU* u = Vex::Curl().url();
        // A URL that cannot be parsed counts as a different origin, so that ApplyRequest holds the
        // credentials back in that case.
        if (!u || Vex::Curl().url_set(u, CURLUPART_URL, urls[i]->c_str(), 0) != CURLUE_OK) {
            Vex::Curl().url_cleanup(u);
            return false;
        }
        const CURLUPart which[3] = {CURLUPART_SCHEME, CURLUPART_HOST, CURLUPART_PORT};
        for (int k = 0; k < 3; ++k) {
            char* value = nullptr;
            if (Vex::Curl().url_get(u, which[k], &value, k == 2 ? CURLU_DEFAULT_PORT : 0) == CURLUE_OK && value) {
                parts[i][k] = value;
                if (k < 2) {
                    for (char& ch : parts[i][k]) {
                        ch = (char)tolower((unsigned char)ch);
                    }
                }
            }
            Vex::Curl().free(value);
        }
        Vex::Curl().url_cleanup(u);
    }
    return parts[0][0] == parts[1][0] && parts[0][1] == parts[1][1] && parts[0][2] == parts[1][2];
}

// The description and code a failed transfer reports.
struct FailureText {
    int code;
    std::string description;
};

// Maps a libcurl result to the negative code and the text reported for it. The detail may be null;
// the default case also treats an empty one as missing and uses libcurl's general text for the
// code.
FailureText DescribeFailure(CURLcode code, const char* detail)
{
    switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
        return {-1001, "The request timed out."};
    case CURLE_COULDNT_RESOLVE_HOST:
        return {-1003, "A server with the specified hostname could not be found."};
    case CURLE_COULDNT_CONNECT:
        return {-1004, "Could not connect to the server."};
    case CURLE_UNSUPPORTED_PROTOCOL:
        // libcurl's words for a reply without an HTTP status line.
        if (detail && strstr(detail, "HTTP/0.9")) {
            return {-1011, "The server's reply was not HTTP."};
        }
        return {-1002, "unsupported URL"};
    case CURLE_PEER_FAILED_VERIFICATION:
        return {-1202, std::string("The certificate for this server is invalid: ") + (detail ? detail : "")};
    case CURLE_SSL_CONNECT_ERROR:
        return {-1200, std::string("A TLS error occurred: ") + (detail ? detail : "")};
    case CURLE_TOO_MANY_REDIRECTS:
        return {-1007, "too many HTTP redirects"};
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
        return {-1005, std::string("The network connection was lost: ") + (detail ? detail : "")};
    default:
        return {-1, detail && *detail ? detail : Vex::Curl().easy_strerror(code)};
    }
}

} // namespace

// ----------------------------------------------------------------------------

const char* ProgressDirectionName(int direction)
{
    switch (direction) {
    case kProgressUpload:
        return "Upload";
    case kProgressDownload:
        return "Download";
    case kProgressNone:
        return "None";
    default:
        return "UNKNOWN";
    }
}

// Compares without regard to case. A null pointer and an unknown word both give kProgressInvalid,
// which is distinct from an explicit "none".
ProgressDirection ParseProgressDirection(const char* text)
{
    if (!text) {
        return kProgressInvalid;
    }
    if (strcasecmp(text, "upload") == 0) {
        return kProgressUpload;
    }
    if (strcasecmp(text, "download") == 0) {
        return kProgressDownload;
    }
    if (strcasecmp(text, "none") == 0) {
        return kProgressNone;
    }
    return kProgressInvalid;
}

std::string RedactedURL(const std::string& url)
{
    CURLU* u = Vex::Curl().url();
    std::string result;
    if (Vex::Curl().url_set(u, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK) {
        Vex::Curl().url_set(u, CURLUPART_USER, nullptr, 0);
        Vex::Curl().url_set(u, CURLUPART_PASSWORD, nullptr, 0);
        Vex::Curl().url_set(u, CURLUPART_OPTIONS, nullptr, 0);
        Vex::Curl().url_set(u, CURLUPART_QUERY, nullptr, 0);
        Vex::Curl().url_set(u, CURLUPART_FRAGMENT, nullptr, 0);
        char* text = nullptr;
        if (Vex::Curl().url_get(u, CURLUPART_URL, &text, 0) == CURLUE_OK && text) {
            result = text;
            Vex::Curl().free(text);
        }
    }
    Vex::Curl().url_cleanup(u);
    if (result.empty()) {
        // Not a URL libcurl reads: keep only what precedes any credentials or query.
        result = url.substr(0, url.find_first_of("?#@"));
    }
    return result;
}

std::string NewUUID()
{
    unsigned char b[16];
    if (getrandom(b, sizeof b, 0) != (ssize_t)sizeof b) {
        for (unsigned char& c : b) {
            c = (unsigned char)(rand() & 0xff);
        }
    }
    // These two lines set the version and variant bits of a random (version 4) UUID: 0xAB in b[6]
    // becomes 0x4B, and 0xFF in b[8] becomes 0xBF. The other bits stay random.
    b[6] = (unsigned char)((b[6] & 0x0f) | 0x40);
    b[8] = (unsigned char)((b[8] & 0x3f) | 0x80);
    // 32 hexadecimal digits, 4 hyphens and the terminating NUL make 37.
    char text[37];
    snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
             b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return text;
}

// ----------------------------------------------------------------------------

LuaCallback::LuaCallback(lua_State* L, TavrinLuaRef reference)
    : fLuaState(L), fLuaReference(reference), fMinNotificationIntervalMs(1000), fLastNotificationTime(0.0)
{
    // The request may come from a coroutine that is collected before the transfer ends, so the
    // callback keeps the state TavrinLuaGetTavrinThread returns, and the given one only when there
    // is none.
    if (L) {
        lua_State* main = TavrinLuaGetTavrinThread(L);
        if (main) {
            fLuaState = main;
        }
    }
}

LuaCallback::~LuaCallback()
{
    if (fLuaState && fLuaReference) {
        TavrinLuaDeleteRef(fLuaState, fLuaReference);
    }
}

// Limits repeated events of one phase. With the 1000 ms set in the constructor, a "progress" sent
// at 5.0 s holds back further ones until 6.0 s, while "ended" differs in phase and passes at once.
// An event held back is not queued; the next one carries the newer values.
bool LuaCallback::ShouldNotify(const char* phase)
{
    const double now = MediaClockSeconds();
    if (fLastNotificationPhase == phase &&
        now < fLastNotificationTime + (double)(fMinNotificationIntervalMs / 1000)) {
        return false;
    }
    fLastNotificationPhase = phase;
    fLastNotificationTime = now;
    return true;
}

namespace {

// Calls the listener given as upvalue with the event on the stack. It is a C function of its own
// so that errors raised in the listener end in the protected call of Dispatch.
int DispatchTrampoline(lua_State* L)
{
    TavrinLuaRef listener = (TavrinLuaRef)lua_touserdata(L, lua_upvalueindex(1));
    TavrinLuaDispatchEvent(L, listener, 0);
    return 0;
}

} // namespace

void LuaCallback::Dispatch(lua_State* L)
{
    // The event is at the top; the dispatch runs protected.
    lua_pushlightuserdata(L, fLuaReference);
    lua_pushcclosure(L, DispatchTrampoline, 1);
    // The caller pushed the event first. Moving the closure below it gives the order a call needs:
    // function, then argument.
    lua_insert(L, -2);
    Vex::Lua::DoCall(L, 1, 0);
}

// ----------------------------------------------------------------------------

const std::string* NetworkRequestParameters::FindHeader(const char* name) const
{
    for (const auto& header : fRequestHeaders) {
        if (strcasecmp(header.first.c_str(), name) == 0) {
            return &header.second;
        }
    }
    return nullptr;
}

void NetworkRequestParameters::SetHeader(const std::string& name, const std::string& value)
{
    // Set even when an existing entry is only replaced. A replaced value keeps its place in the
    // list, so headers go out in the order in which they were first set.
    fHasHeaders = true;
    for (auto& header : fRequestHeaders) {
        if (header.first == name) {
            header.second = value;
            return;
        }
    }
    fRequestHeaders.emplace_back(name, value);
}

// ----------------------------------------------------------------------------

const char RequestCanceller::kMetatableName[] = "luaL_RequestCanceller";

// Works once, and only while a connection is bound. The flag is set before the connection is told,
// because Notify checks it and stays silent for a cancelled request: the listener gets no "ended"
// event after this.
void RequestCanceller::Cancel()
{
    if (fIsCancelled || !fConnection) {
        return;
    }
    fIsCancelled = true;
    // The connection's Cancel leads through End to Unbind on this object, so the pointer is taken
    // to a local first.
    TavrinURLConnection* connection = fConnection;
    connection->Cancel();
}

namespace {

int CancellerGC(lua_State* L)
{
    // The userdata holds a pointer to the canceller, not the canceller itself. Clearing the
    // pointer after the release keeps a second __gc call from releasing the same reference again.
    RequestCanceller** box = (RequestCanceller**)luaL_checkudata(L, 1, RequestCanceller::kMetatableName);
    if (*box) {
        (*box)->Release();
        *box = nullptr;
    }
    return 0;
}

// Each event pushes a new userdata for the same canceller, so Lua needs __eq to find two requestId
// values of one request equal.
int CancellerEq(lua_State* L)
{
    RequestCanceller* a = RequestCanceller::Check(L, 1);
    RequestCanceller* b = RequestCanceller::Check(L, 2);
    lua_pushboolean(L, a && b && a == b);
    return 1;
}

} // namespace

void RequestCanceller::InitializeMetatable(lua_State* L)
{
    // luaL_newmetatable leaves the table on the stack whether it is new or was registered before,
    // so the pop below runs in both cases, and a repeated call changes nothing.
    if (luaL_newmetatable(L, kMetatableName)) {
        lua_pushvalue(L, -1);
        lua_setfield(L, -2, "__index");
        lua_pushcfunction(L, CancellerGC);
        lua_setfield(L, -2, "__gc");
        lua_pushcfunction(L, CancellerEq);
        lua_setfield(L, -2, "__eq");
    }
    lua_pop(L, 1);
}

void RequestCanceller::Push(lua_State* L)
{
    RequestCanceller** box = (RequestCanceller**)lua_newuserdata(L, sizeof(RequestCanceller*));
    *box = this;
    // Each userdata owns one reference, given back in CancellerGC. The pointer is stored and the
    // reference taken before the metatable is attached, so __gc cannot run on an unset box.
    Retain();
    luaL_getmetatable(L, kMetatableName);
    lua_setmetatable(L, -2);
}

// Returns null for a value of another type instead of raising a Lua error, as luaL_checkudata
// would. The result is also null for a box that __gc has already cleared.
RequestCanceller* RequestCanceller::Check(lua_State* L, int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) {
        return nullptr;
    }
    luaL_getmetatable(L, kMetatableName);
    const bool same = lua_rawequal(L, -1, -2) != 0;
    // Removes both metatables, the value's own and the registered one, so the stack is as the
    // caller left it.
    lua_pop(L, 2);
    if (!same) {
        return nullptr;
    }
    return *(RequestCanceller**)lua_touserdata(L, index);
}

// ----------------------------------------------------------------------------

namespace {

void PushFileSpec(lua_State* L, const TavrinFileSpec& spec)
{
    lua_createtable(L, 0, 3);
    lua_pushstring(L, spec.filename.c_str());
    lua_setfield(L, -2, "filename");
    if (spec.baseDirectory) {
        lua_pushlightuserdata(L, spec.baseDirectory);
        lua_setfield(L, -2, "baseDirectory");
    }
    lua_pushstring(L, spec.fullPath.c_str());
    lua_setfield(L, -2, "fullPath");
}

} // namespace

// Leaves one new event table on the stack. Headers, response, requestId and debug values are set
// only when there are some to report; status, url and the byte counts are always present.
void NetworkRequestState::Push(lua_State* L) const
{
    TavrinLuaNewEvent(L, "networkRequest");
    lua_pushboolean(L, fIsError);
    lua_setfield(L, -2, "isError");
    lua_pushstring(L, fPhase.c_str());
    lua_setfield(L, -2, "phase");
    if (fHasResponseHeaders) {
        lua_createtable(L, 0, (int)fResponseHeaders.size());
        for (const auto& header : fResponseHeaders) {
            lua_pushstring(L, header.second.c_str());
            lua_setfield(L, -2, header.first.c_str());
        }
        lua_setfield(L, -2, "responseHeaders");
    }
    if (fResponseKind != kNone) {
        lua_pushstring(L, fResponseType.c_str());
        lua_setfield(L, -2, "responseType");
        if (fResponseKind == kFile) {
            PushFileSpec(L, fResponseFile);
        } else {
            // Pushed with its length because a binary response may contain NUL bytes, at which
            // lua_pushstring would stop.
            lua_pushlstring(L, fResponse.data(), fResponse.size());
        }
        lua_setfield(L, -2, "response");
    }
    lua_pushnumber(L, (lua_Number)fStatus);
    lua_setfield(L, -2, "status");
    lua_pushstring(L, fRequestURL.c_str());
    lua_setfield(L, -2, "url");
    if (fRequestCanceller) {
        fRequestCanceller->Push(L);
        lua_setfield(L, -2, "requestId");
    }
    lua_pushnumber(L, (lua_Number)fBytesTransferred);
    lua_setfield(L, -2, "bytesTransferred");
    lua_pushnumber(L, (lua_Number)fBytesEstimated);
    lua_setfield(L, -2, "bytesEstimated");
    if (fIsDebug) {
        lua_createtable(L, 0, (int)fDebugValues.size());
        for (const auto& value : fDebugValues) {
            lua_pushstring(L, value.second.c_str());
            lua_setfield(L, -2, value.first.c_str());
        }
        lua_setfield(L, -2, "debug");
    }
}

// ----------------------------------------------------------------------------

ConnectionManager::~ConnectionManager()
{
    CancelAllConnections();
}

void ConnectionManager::CancelAllConnections()
{
    // Each connection leaves the list before it is cancelled, since its End calls back into
    // OnEndConnection of this manager. The loop looks at the list afresh each time instead of
    // holding an iterator across that call.
    while (!fConnections.empty()) {
        TavrinURLConnection* connection = fConnections.back();
        fConnections.pop_back();
        // Silenced before the cancellation so that its listener is not called while the
        // connections are being torn down.
        connection->SilenceListener();
        connection->Cancel();
    }
}

// ----------------------------------------------------------------------------

TavrinURLConnection::TavrinURLConnection(std::unique_ptr<NetworkRequestParameters> parameters,
                                         ConnectionManager& manager)
    : fRequestParameters(std::move(parameters)), fConnectionManager(&manager), fHeaderList(nullptr),
      fBodyFile(nullptr), fBodySize(0), fBodyCharset("UTF-8"), fSendsBody(false), fSameOrigin(true), fRedirects(0),
      fRedirecting(false), fIncomingStatus(0), fResponsePending(false), fDataPending(false), fStatus(0),
      fExpectedLength(-1), fTempFile(nullptr), fReceived(0), fSent(0), fSentReported(0), fTimeoutSeconds(30.0),
      fLastActivity(0.0), fEnded(false)
{
    // Fail tests the first byte to see whether libcurl has written a message, so the buffer starts
    // out as an empty string.
    fErrorBuffer[0] = '\0';
    fNetworkRequestState.fRequestURL = fRequestParameters->fRequestURL;
    // The connection keeps this reference until its destructor, while the userdata given to Lua
    // take their own.
    fNetworkRequestState.fRequestCanceller = new RequestCanceller(this);
    if (fRequestParameters->fIsDebug) {
        fNetworkRequestState.fIsDebug = true;
        fNetworkRequestState.fDebugValues["isDebug"] = "true";
    }
}

TavrinURLConnection::~TavrinURLConnection()
{
    DiscardTempFile();
    if (fBodyFile) {
        fclose(fBodyFile);
    }
    // libcurl does not copy the header list, so it belongs to the connection and is freed with it.
    Vex::Curl().slist_free_all(fHeaderList);
    if (fNetworkRequestState.fRequestCanceller) {
        // Lua may still hold the canceller as a requestId after the connection is gone. It is
        // unbound first, so that a later Cancel finds no connection.
        fNetworkRequestState.fRequestCanceller->Unbind();
        fNetworkRequestState.fRequestCanceller->Release();
    }
}

// Returns null with the reason in error when the request cannot be set up; the half-configured
// connection is deleted here, which also closes a body file it had opened. Nothing is sent before
// Start.
TavrinURLConnection* TavrinURLConnection::Create(std::unique_ptr<NetworkRequestParameters> parameters,
                                                 ConnectionManager& manager, std::string& error)
{
    TavrinURLConnection* connection = new TavrinURLConnection(std::move(parameters), manager);
    if (!connection->Configure(error)) {
        delete connection;
        return nullptr;
    }
    return connection;
}

// Sets what stays the same for the whole request, redirects included, and prepares the body. What
// can change from one hop to the next is left to ApplyRequest. Each return of false has filled
// error.
bool TavrinURLConnection::Configure(std::string& error)
{
    NetworkRequestParameters& p = *fRequestParameters;
    CURL* h = Handle();
    if (!h) {
        error = "The request could not be created.";
        return false;
    }
    Vex::Curl().easy_setopt(h, CURLOPT_URL, p.fRequestURL.c_str());
    Vex::Curl().easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    Vex::Curl().easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process.
    Vex::Curl().easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    Vex::Curl().easy_setopt(h, CURLOPT_ERRORBUFFER, fErrorBuffer);

    // The interval without data after which the request times out.
    const long timeout = p.fTimeout >= 1 ? p.fTimeout : 30;
    // This limits the connection phase alone. The same number of seconds is kept in
    // fTimeoutSeconds, which Update compares with the time since the last activity.
    Vex::Curl().easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeout);
    fTimeoutSeconds = (double)timeout;

    // Redirects are followed here (FollowRedirect): libcurl would keep a
    // custom method and the body's headers on a 303.
    Vex::Curl().easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);

    // Peers are always verified: the system bundle, or the one SSL_CERT_FILE names.
    Vex::Curl().easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    Vex::Curl().easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (const char* bundle = getenv("SSL_CERT_FILE")) {
        if (*bundle) {
            Vex::Curl().easy_setopt(h, CURLOPT_CAINFO, bundle);
        }
    }

    // A text body is encoded with the charset its Content-Type names.
    if (p.fIsBodyTypeText) {
        if (const std::string* type = p.FindHeader("Content-Type")) {
            const std::string charset = Vex::NetworkCharset::FromContentType(*type);
            if (!charset.empty()) {
                // An unknown charset is refused before anything is sent, since the text could not
                // be encoded as the header promises.
                if (!Vex::NetworkCharset::IsKnown(charset)) {
                    error = "Caller specified an unsupported character encoding in Content-Type charset, was: " +
                            charset;
                    return false;
                }
                fBodyCharset = charset;
            }
        }
    }

    fMethod = p.fMethod;
    // A body given with another method, such as GET or DELETE, is not sent, and ApplyRequest then
    // leaves out its Content-* headers too.
    fSendsBody = p.fBodyKind != NetworkRequestParameters::kNoBody &&
                 (IsMethod(p.fMethod, "PUT") || IsMethod(p.fMethod, "POST") || IsMethod(p.fMethod, "PATCH"));
    if (fSendsBody) {
        if (p.fBodyKind == NetworkRequestParameters::kFileBody) {
            // Opened before the start, so a missing or unreadable file fails the request at
            // creation. The handle stays open because a redirect may send the body again.
            fBodyFile = fopen(p.fBodyFile.fullPath.c_str(), "rb");
            if (!fBodyFile) {
                error = "The body file " + p.fBodyFile.filename + " could not be opened: " + strerror(errno);
                return false;
            }
            fBodySize = p.fRequestBodySize;
        } else {
            fBodyBytes = p.fRequestBody;
            if (p.fBodyKind == NetworkRequestParameters::kTextBody && strcasecmp(fBodyCharset.c_str(), "UTF-8") != 0) {
                std::string encoded;
                if (Vex::NetworkCharset::Convert("UTF-8", fBodyCharset, p.fRequestBody, encoded)) {
                    fBodyBytes = encoded;
                }
            }
            // Counted after the conversion, which can change the length: "é" takes two bytes in
            // UTF-8 and one in ISO-8859-1.
            fBodySize = (int64_t)fBodyBytes.size();
        }
        if (p.fProgressDirection == kProgressUpload) {
            fNetworkRequestState.fBytesEstimated = fBodySize;
        }
    }
    // Must follow the lines above: it reads fMethod, fSendsBody, the open file and the body size.
    ApplyRequest();

    Vex::Curl().easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
    Vex::Curl().easy_setopt(h, CURLOPT_HEADERDATA, this);
    Vex::Curl().easy_setopt(h, CURLOPT_WRITEFUNCTION, OnData);
    Vex::Curl().easy_setopt(h, CURLOPT_WRITEDATA, this);
    // libcurl leaves the progress function alone unless NOPROGRESS is 0, and OnProgress is what
    // counts the bytes sent.
    Vex::Curl().easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    Vex::Curl().easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
    Vex::Curl().easy_setopt(h, CURLOPT_XFERINFODATA, this);
    return true;
}

namespace {

// True for a Content-Type value whose MIME type (in any case) is text.
bool IsTextType(const std::string& contentType)
{
    // IsTextMimeType compares prefixes with case, so "Text/Plain" is lowered before it is asked.
    std::string mime = Vex::NetworkCharset::MimeType(contentType);
    for (char& c : mime) {
        c = (char)tolower((unsigned char)c);
    }
    return Vex::NetworkCharset::IsTextMimeType(mime);
}

} // namespace

// Builds the method, headers and body options on the handle, for the first request and again for
// each redirect. The outcome depends on fMethod, fSendsBody and fSameOrigin, which FollowRedirect
// may have changed since the last time.
void TavrinURLConnection::ApplyRequest()
{
    const NetworkRequestParameters& p = *fRequestParameters;
    CURL* h = Handle();
    // From a clean GET: no method, body or header of the request before.
    // (Setting POSTFIELDS makes a POST: HTTPGET comes after it.)
    Vex::Curl().easy_setopt(h, CURLOPT_POSTFIELDS, static_cast<char*>(nullptr));
    Vex::Curl().easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)-1);
    Vex::Curl().easy_setopt(h, CURLOPT_HTTPGET, 1L);
    Vex::Curl().easy_setopt(h, CURLOPT_CUSTOMREQUEST, static_cast<char*>(nullptr));
    Vex::Curl().easy_setopt(h, CURLOPT_HTTPHEADER, static_cast<curl_slist*>(nullptr));
    // Freed only after the handle has been given a null list; until then the handle would still
    // point into this one.
    Vex::Curl().slist_free_all(fHeaderList);
    fHeaderList = nullptr;

    for (const auto& header : p.fRequestHeaders) {
        const char* name = header.first.c_str();
        // The Content-* headers describe the body and go with it; credentials
        // go to the first request's origin only.
        if ((!fSendsBody && strncasecmp(name, "Content-", 8) == 0) ||
            (!fSameOrigin && (strcasecmp(name, "Authorization") == 0 || strcasecmp(name, "Cookie") == 0))) {
            continue;
        }
        std::string value = header.second;
        // Only a textual type says which charset its text is in; other types
        // (application/octet-stream) are sent as given.
        if (strcasecmp(name, "Content-Type") == 0 && p.fIsBodyTypeText &&
            Vex::NetworkCharset::FromContentType(value).empty() && IsTextType(value)) {
            value += "; charset=UTF-8";
        }
        // libcurl takes "Name;" as a header to send with an empty value, whereas "Name:" with
        // nothing after it would remove the header.
        const std::string line = value.empty() ? header.first + ";" : header.first + ": " + value;
        fHeaderList = Vex::Curl().slist_append(fHeaderList, line.c_str());
    }

    if (fSendsBody) {
        if (fBodyFile) {
            // A 307 or 308 redirect sends the same body again, and the request before it may have
            // read the file to its end.
            rewind(fBodyFile);
            Vex::Curl().easy_setopt(h, CURLOPT_READFUNCTION, OnRead);
            Vex::Curl().easy_setopt(h, CURLOPT_READDATA, this);
        } else {
            // libcurl keeps this pointer and copies nothing, so fBodyBytes must not change while
            // the transfer runs. For a file body POSTFIELDS stays null, which makes libcurl ask
            // OnRead for the data.
            Vex::Curl().easy_setopt(h, CURLOPT_POSTFIELDS, fBodyBytes.data());
        }
        Vex::Curl().easy_setopt(h, CURLOPT_POST, 1L);
        Vex::Curl().easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)fBodySize);
        char length[64];
        snprintf(length, sizeof length, "Content-Length: %llu", (unsigned long long)fBodySize);
        fHeaderList = Vex::Curl().slist_append(fHeaderList, length);
        // The transfer is set up as a POST in each case; CUSTOMREQUEST only replaces the word on
        // the request line with PUT or PATCH.
        if (!IsMethod(fMethod, "POST")) {
            Vex::Curl().easy_setopt(h, CURLOPT_CUSTOMREQUEST, fMethod.c_str());
        }
        if (!p.FindHeader("Content-Type")) {
            // A name with nothing after the colon removes the header. Without this libcurl would
            // add its own form type, application/x-www-form-urlencoded, to a body whose type the
            // caller did not give.
            fHeaderList = Vex::Curl().slist_append(fHeaderList, "Content-Type:");
        }
    } else if (IsMethod(fMethod, "HEAD")) {
        // A HEAD reply may carry a Content-Length but has no body, and NOBODY keeps libcurl from
        // waiting for one. Setting HTTPGET at the top of this method undoes it for a later
        // request.
        Vex::Curl().easy_setopt(h, CURLOPT_NOBODY, 1L);
    } else if (!IsMethod(fMethod, "GET")) {
        Vex::Curl().easy_setopt(h, CURLOPT_CUSTOMREQUEST, fMethod.c_str());
    }
    // libcurl adds none of its own headers.
    if (!p.FindHeader("Expect")) {
        fHeaderList = Vex::Curl().slist_append(fHeaderList, "Expect:");
    }
    if (!p.FindHeader("Accept")) {
        fHeaderList = Vex::Curl().slist_append(fHeaderList, "Accept:");
    }
    // Set last, when the list is complete: the first append to an empty list creates its head, so
    // an earlier pointer could be null.
    Vex::Curl().easy_setopt(h, CURLOPT_HTTPHEADER, fHeaderList);
}

// Starts the next hop on the same connection and handle, once Update has seen the redirect reply
// end without error. Every way it cannot go on ends in Fail, which sends the final event.
void TavrinURLConnection::FollowRedirect()
{
    const long status = fIncomingStatus;
    fRedirecting = false;
    fIncomingHeaders.clear();
    fIncomingStatus = 0;
    fData.clear();
    char* location = nullptr;
    // libcurl resolves a relative Location against the current URL, so this is an absolute
    // address. The string belongs to the handle, which is why it is copied before the handle gets
    // a new URL.
    Vex::Curl().easy_getinfo(Handle(), CURLINFO_REDIRECT_URL, &location);
    if (!location) {
        Fail(CURLE_URL_MALFORMAT, nullptr);
        return;
    }
    // Sixteen redirects are followed and the seventeenth fails, which ends a loop between two
    // addresses.
    if (++fRedirects > 16) {
        Fail(CURLE_TOO_MANY_REDIRECTS, nullptr);
        return;
    }
    const std::string target = location;
    // 303 makes any method but HEAD a GET; 301 and 302 make a POST one.
    // 307, 308 and the others keep the method and its body.
    if ((status == 303 && !IsMethod(fMethod, "HEAD")) ||
        ((status == 301 || status == 302) && IsMethod(fMethod, "POST"))) {
        fMethod = "GET";
        // Nothing sets this back, so once a redirect has turned the request into a GET, the body
        // stays out of later hops as well.
        fSendsBody = false;
    }
    // Compared with the first URL, not with the hop before: credentials are left out on another
    // host and go out again if a later redirect leads back.
    fSameOrigin = SameOrigin(fRequestParameters->fRequestURL, target);
    fErrorBuffer[0] = '\0';
    Vex::Curl().easy_setopt(Handle(), CURLOPT_URL, target.c_str());
    ApplyRequest();
    // The new hop gets the full idle time; otherwise the time spent on the previous one would
    // count against it.
    fLastActivity = MediaClockSeconds();
    if (!fConnectionManager->GetLoader()->Start(this)) {
        Fail(CURLE_FAILED_INIT, "The redirect could not be followed.");
    }
}

// Returns false when the loader does not take the connection; the manager has not been told of it
// then, and no event has been sent.
bool TavrinURLConnection::Start(lua_State* L)
{
    Vex::URLLoader* loader = fConnectionManager->GetLoader();
    Vex::URLLoader::Hold hold(*loader);
    fLastActivity = MediaClockSeconds();
    if (!loader->Start(this)) {
        return false;
    }
    fConnectionManager->OnStartConnection(this);
    // An upload reports "began" as soon as it is started. A download does so in ReportResponse,
    // when the headers and the expected length are known.
    if (fRequestParameters->fProgressDirection == kProgressUpload) {
        fNetworkRequestState.fPhase = "began";
        Notify();
    }
    return true;
}

void TavrinURLConnection::SilenceListener()
{
    if (fRequestParameters->fLuaCallback) {
        fRequestParameters->fLuaCallback->Silence();
    }
}

void TavrinURLConnection::Cancel()
{
    // Finish and Fail set the phase to "ended" before their last Notify and call End after it. A
    // listener that cancels from within that event therefore returns here, and End does not run
    // underneath it.
    if (fEnded || fNetworkRequestState.fPhase == "ended") {
        return;
    }
    DiscardTempFile();
    End();
}

// The one place where a connection stops, and it acts only the first time. Retire comes last
// because it hands the connection back to the loader; nothing here touches the object after it.
void TavrinURLConnection::End()
{
    if (fEnded) {
        return;
    }
    fEnded = true;
    fConnectionManager->OnEndConnection(this);
    if (fNetworkRequestState.fRequestCanceller) {
        fNetworkRequestState.fRequestCanceller->Unbind();
    }
    fConnectionManager->GetLoader()->Retire(this);
}

// The handle and the path are handled apart, since Finish can have closed the file and still have
// its path when the rename fails. Calling this with neither set does nothing.
void TavrinURLConnection::DiscardTempFile()
{
    if (fTempFile) {
        fclose(fTempFile);
        fTempFile = nullptr;
    }
    if (!fTempFilePath.empty()) {
        unlink(fTempFilePath.c_str());
        fTempFilePath.clear();
    }
}

// libcurl calls this once for each header line, the status line and the closing blank line
// included. A status line starts a new set, other lines fill it, and the blank line decides what
// the set means. A return value other than n would abort the transfer.
size_t TavrinURLConnection::OnHeader(char* data, size_t size, size_t count, void* self)
{
    TavrinURLConnection* c = static_cast<TavrinURLConnection*>(self);
    const size_t n = size * count;
    c->fLastActivity = MediaClockSeconds();
    const std::string line(data, n);
    if (line.compare(0, 5, "HTTP/") == 0) {
        const size_t space = line.find(' ');
        // In "HTTP/1.1 404 Not Found" the first space is at 8; strtol reads from 9 and stops at
        // the next space, giving 404. A line without a space gives 0.
        c->fIncomingStatus = space == std::string::npos ? 0 : strtol(line.c_str() + space + 1, nullptr, 10);
        c->fIncomingHeaders.clear();
        c->fRedirecting = false;
        return n;
    }
    const std::string text = Trim(line);
    if (text.empty()) {
        const long status = c->fIncomingStatus;
        // An interim reply such as 100 Continue is passed over. The status line of the real reply
        // clears what it left.
        if (status >= 100 && status < 200) {
            return n;
        }
        bool hasLocation = false;
        for (const auto& header : c->fIncomingHeaders) {
            hasLocation = hasLocation || strcasecmp(header.first.c_str(), "Location") == 0;
        }
        // With fHandleRedirects off, or without a Location, a 3xx reply goes on below as the final
        // response and reaches the listener as it is.
        if (status >= 300 && status < 400 && hasLocation && c->fRequestParameters->fHandleRedirects) {
            c->fRedirecting = true;  // followed once it has been read
            return n;
        }
        // A complete response: it replaces whatever an earlier one left.
        c->fHeaders = c->fIncomingHeaders;
        c->fStatus = status;
        // -1 stands for an unknown length and stays when there is no Content-Length, as with
        // chunked replies.
        c->fExpectedLength = -1;
        for (const auto& header : c->fHeaders) {
            if (strcasecmp(header.first.c_str(), "Content-Length") == 0) {
                c->fExpectedLength = strtoll(header.second.c_str(), nullptr, 10);
            }
        }
        c->DiscardTempFile();
        c->fData.clear();
        c->fReceived = 0;
        // Only noted here; Update reports it, so Lua does not run inside this callback.
        c->fResponsePending = true;
        return n;
    }
    // A line that starts with a blank continues the header before it, the old folded form, and is
    // joined to it with one space.
    if ((line[0] == ' ' || line[0] == '\t') && !c->fIncomingHeaders.empty()) {
        c->fIncomingHeaders.back().second += " " + text;
        return n;
    }
    const size_t colon = text.find(':');
    if (colon == std::string::npos) {
        return n;
    }
    const std::string name = Trim(text.substr(0, colon));
    const std::string value = Trim(text.substr(colon + 1));
    // Repeated headers become one entry under the first spelling: "Vary: Accept" followed by
    // "vary: Origin" gives "Accept, Origin".
    for (auto& header : c->fIncomingHeaders) {
        if (strcasecmp(header.first.c_str(), name.c_str()) == 0) {
            header.second += ", " + value;
            return n;
        }
    }
    c->fIncomingHeaders.emplace_back(name, value);
    return n;
}

size_t TavrinURLConnection::OnData(char* data, size_t size, size_t count, void* self)
{
    return static_cast<TavrinURLConnection*>(self)->ReceiveData(data, size * count);
}

// Stores one chunk, in a temporary file or in memory, and leaves the event to Update. Returning
// less than size makes libcurl end the transfer with a write error, and fWriteError then holds the
// real reason for Fail.
size_t TavrinURLConnection::ReceiveData(const char* data, size_t size)
{
    const NetworkRequestParameters& p = *fRequestParameters;
    fLastActivity = MediaClockSeconds();
    if (fRedirecting) {
        return size;  // a redirect's own body is dropped
    }
    // Only a 200 reply goes to the response file. The body of a 404, for example, is gathered in
    // fData, so an error page does not replace the caller's file.
    if (!fTempFile && fTempFilePath.empty() && fStatus == 200 && p.fHasResponseFile) {
        // The temporary file lies in the target's own directory, so Finish can rename it into
        // place without crossing file systems. For "/a/b.png" it is "/a/download-" and a UUID.
        fTempFilePath = DirectoryOf(p.fResponse.fullPath) + "/download-" + NewUUID();
        fTempFile = fopen(fTempFilePath.c_str(), "wb");
        if (!fTempFile) {
            fWriteError = "The file \"" + LastComponent(fTempFilePath) + "\" could not be created: " + strerror(errno);
            fTempFilePath.clear();
            return 0;
        }
    }
    if (fTempFile) {
        if (fwrite(data, 1, size, fTempFile) != size) {
            fWriteError = "The file \"" + LastComponent(fTempFilePath) + "\" could not be written: " + strerror(errno);
            return 0;
        }
    } else {
        fData.append(data, size);
    }
    fReceived += (int64_t)size;
    fDataPending = true;
    return size;
}

size_t TavrinURLConnection::OnRead(char* data, size_t size, size_t count, void* self)
{
    TavrinURLConnection* c = static_cast<TavrinURLConnection*>(self);
    if (!c->fBodyFile) {
        return 0;
    }
    const size_t n = fread(data, 1, size * count, c->fBodyFile);
    // fread returns 0 at the end of the file and on an error alike; only ferror tells them apart.
    // Returning 0 for an error would pass for the end of the body.
    if (n == 0 && ferror(c->fBodyFile)) {
        return CURL_READFUNC_ABORT;
    }
    return n;
}

int TavrinURLConnection::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t ulnow)
{
    TavrinURLConnection* c = static_cast<TavrinURLConnection*>(self);
    // libcurl calls this regularly even when nothing moves. Only a changed upload count may renew
    // fLastActivity, or a stalled request would never time out.
    if ((int64_t)ulnow != c->fSent) {
        c->fSent = (int64_t)ulnow;
        c->fLastActivity = MediaClockSeconds();
    }
    return 0;
}

// Sends the current state to the listener unless there is none, the request was cancelled or
// ShouldNotify holds the event back. The listener may cancel the request while it runs, so callers
// that go on afterwards check fEnded.
void TavrinURLConnection::Notify()
{
    LuaCallback* callback = fRequestParameters->fLuaCallback.get();
    RequestCanceller* canceller = fNetworkRequestState.fRequestCanceller;
    if (!callback || (canceller && canceller->IsCancelled())) {
        return;
    }
    if (!callback->ShouldNotify(fNetworkRequestState.fPhase.c_str())) {
        return;
    }
    lua_State* L = callback->GetLuaState();
    if (!L) {
        return;
    }
    const int top = lua_gettop(L);
    fNetworkRequestState.Push(L);
    callback->Dispatch(L);
    // Puts the stack back to its height before the event, whatever the dispatch left on it.
    lua_settop(L, top);
}

// Turns what the callbacks recorded into events, in the order response, data, upload progress,
// completion. Each pending flag is cleared before its event goes out, and fEnded is tested after
// it, since the listener may have cancelled the request.
void TavrinURLConnection::Update(bool done, CURLcode result, const char* errorText)
{
    if (fEnded) {
        return;
    }
    const int direction = fRequestParameters->fProgressDirection;
    if (fResponsePending) {
        fResponsePending = false;
        ReportResponse();
        if (fEnded) {
            return;
        }
    }
    if (fDataPending) {
        fDataPending = false;
        // For an upload bytesTransferred counts what was sent, so the bytes of the reply must not
        // overwrite it.
        if (direction != kProgressUpload) {
            fNetworkRequestState.fBytesTransferred = fReceived;
        }
        if (direction == kProgressDownload) {
            fNetworkRequestState.fPhase = "progress";
            Notify();
            if (fEnded) {
                return;
            }
        }
    }
    // OnProgress may have run many times since the last call; comparing with the count last
    // reported gives one event for all of them, and none when nothing more was sent.
    if (direction == kProgressUpload && fSent != fSentReported) {
        fSentReported = fSent;
        fNetworkRequestState.fBytesTransferred = fSent;
        fNetworkRequestState.fPhase = "progress";
        Notify();
        if (fEnded) {
            return;
        }
    }
    if (!done) {
        // The timeout is an interval without data, not a cap on the transfer.
        if (MediaClockSeconds() - fLastActivity > fTimeoutSeconds) {
            Fail(CURLE_OPERATION_TIMEDOUT, nullptr);
        }
        return;
    }
    // A redirect is looked at before Finish, because its reply also ends with CURLE_OK although
    // the request is not complete.
    if (result == CURLE_OK && fRedirecting) {
        FollowRedirect();
    } else if (result == CURLE_OK && fWriteError.empty()) {
        Finish();
    } else {
        Fail(result, errorText);
    }
}

void TavrinURLConnection::ReportResponse()
{
    NetworkRequestState& state = fNetworkRequestState;
    state.fHasResponseHeaders = true;
    state.fResponseHeaders = fHeaders;
    const int direction = fRequestParameters->fProgressDirection;
    if (direction != kProgressUpload) {
        // This is the Content-Length of the reply, or -1 when it gave none. For an upload the
        // estimate stays the body size set in Configure.
        state.fBytesEstimated = fExpectedLength;
        state.fBytesTransferred = 0;
    }
    if (direction == kProgressDownload) {
        // The status is filled in early only for a download, whose "began" event shows it;
        // otherwise it is set when the request ends.
        state.fStatus = fStatus;
        state.fPhase = "began";
        Notify();
    }
}

// Builds the final event of a transfer that ended without error. A body in a temporary file is
// moved to the requested place; one in memory becomes text in UTF-8 or, failing that, raw bytes.
// An HTTP error status such as 404 also comes here and does not set isError.
void TavrinURLConnection::Finish()
{
    NetworkRequestState& state = fNetworkRequestState;
    const NetworkRequestParameters& p = *fRequestParameters;
    if (fTempFile || !fTempFilePath.empty()) {
        std::string failure;
        // fclose writes out what is still buffered, so a full disk may show only here. The stream
        // is gone even when it fails, hence the pointer is cleared in both cases.
        if (fTempFile && fclose(fTempFile) != 0) {
            failure = std::string("The download could not be written: ") + strerror(errno);
        }
        fTempFile = nullptr;
        if (failure.empty()) {
            // The previous file is removed only now, with the new one completely written, so a
            // download that fails earlier leaves it untouched.
            unlink(p.fResponse.fullPath.c_str());
            if (rename(fTempFilePath.c_str(), p.fResponse.fullPath.c_str()) != 0) {
                failure = "\"" + LastComponent(fTempFilePath) + "\" could not be moved to \"" + p.fResponse.filename +
                          "\": " + strerror(errno);
            } else {
                // The file now has its final name; with the path cleared, DiscardTempFile in the
                // destructor has nothing to delete.
                fTempFilePath.clear();
            }
        }
        if (failure.empty()) {
            state.fResponseKind = NetworkRequestState::kFile;
            state.fResponseFile = p.fResponse;
            state.fResponseType = "binary";
        } else {
            DiscardTempFile();
            state.fIsError = true;
            state.fResponseKind = NetworkRequestState::kText;
            state.fResponse = failure;
            state.fResponseType = "text";
            state.fDebugValues["errorMessage"] = failure;
        }
    } else {
        std::string contentType;
        for (const auto& header : fHeaders) {
            if (strcasecmp(header.first.c_str(), "Content-Type") == 0) {
                contentType = header.second;
            }
        }
        const std::string mime = Vex::NetworkCharset::MimeType(contentType);
        std::string charset = Vex::NetworkCharset::FromContentType(contentType);
        std::string source = "protocol";
        bool binary = false;
        // The header's charset wins and makes the body text whatever its MIME type. Without one, a
        // non-text type is binary; a text type is searched for its own declaration and otherwise
        // taken as UTF-8. The source is kept for the debug values.
        if (charset.empty()) {
            if (!Vex::NetworkCharset::IsTextMimeType(mime)) {
                binary = true;
            } else {
                charset = Vex::NetworkCharset::FromContent(mime, fData.data(), fData.size());
                source = "content";
                if (charset.empty()) {
                    charset = "UTF-8";
                    source = "implicit";
                }
            }
        }
        if (binary) {
            state.fResponseKind = NetworkRequestState::kBinary;
            state.fResponseType = "binary";
            state.fResponse = fData;
        } else {
            state.fDebugValues["charset"] = charset;
            state.fDebugValues["charsetSource"] = source;
            // A charset iconv does not know is read as UTF-8, while the debug values keep the name
            // as declared.
            const std::string encoding = Vex::NetworkCharset::IsKnown(charset) ? charset : std::string("UTF-8");
            std::string text;
            // This runs for UTF-8 to UTF-8 too, where it serves as a check: a body with invalid
            // sequences is delivered as binary, with its bytes unchanged.
            if (Vex::NetworkCharset::Convert(encoding, "UTF-8", fData, text)) {
                state.fResponseKind = NetworkRequestState::kText;
                state.fResponseType = "text";
                state.fResponse = text;
            } else {
                state.fResponseKind = NetworkRequestState::kBinary;
                state.fResponseType = "binary";
                state.fResponse = fData;
            }
        }
    }
    // The state has its own copy of the body by now, so this one is freed before the listener
    // runs.
    fData.clear();
    fData.shrink_to_fit();
    state.fStatus = fStatus;
    // Set before Notify, since Cancel relies on this phase to recognise a request that is already
    // reporting its end.
    state.fPhase = "ended";
    Notify();
    End();
}

// Ends the request with an error event: status -1, isError set and the description as a text
// response. The partial file is removed first, so the listener does not find it.
void TavrinURLConnection::Fail(CURLcode code, const char* errorText)
{
    DiscardTempFile();
    NetworkRequestState& state = fNetworkRequestState;
    FailureText failure;
    // A local write error comes first, because libcurl would report only that the callback refused
    // the data.
    if (!fWriteError.empty()) {
        failure = {-3000, fWriteError};
    } else {
        // The message libcurl wrote for this transfer is preferred; the caller's text serves when
        // the buffer is empty, as after FollowRedirect has cleared it.
        failure = DescribeFailure(code, fErrorBuffer[0] ? fErrorBuffer : errorText);
    }
    // The log gets the shortened URL, without user, password and query, while the event's url
    // field keeps the full one.
    Vex_SystemLog("ERROR: network: network request failed: %s [%d: %s]", RedactedURL(state.fRequestURL).c_str(),
                  failure.code, failure.description.c_str());
    state.fDebugValues["errorMessage"] = failure.description;
    state.fIsError = true;
    state.fResponseKind = NetworkRequestState::kText;
    state.fResponse = failure.description;
    state.fResponseType = "text";
    state.fStatus = -1;
    state.fPhase = "ended";
    Notify();
    End();
}

} // namespace Tavrin
