/*
 * Checks the arguments of Lua network calls and turns them into requests run over the platform's
 * URL loader. request_native hands its arguments to ParseParameters, whose helpers each read one
 * part of the params table into a shared parameter block. A bad field is logged and clears the
 * block's valid flag while parsing goes on, so one call can log several faults before the request
 * is dropped. Open creates one library object, which the Lua functions receive as their first
 * upvalue. That object owns the connection manager and the map of reachability monitors, keyed by
 * host name.
 */
#include "Vex_NetworkLibrary.h"

#include "Vex_Console.h"
#include "Vex_FileUtils.h"
#include "Vex_Lua.h"
#include "Vex_NetworkCharset.h"
#include "Vex_NetworkReachability.h"
#include "Vex_NetworkRequest.h"
#include "Vex_PluginContext.h"
#include "Vex_URLLoader.h"

#include "TavrinLibrary.h"
#include "TavrinLua.h"
#include "TavrinLuaLibrary.h"

#include "lauxlib.h"

#include <sys/stat.h>

#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include <string>
#include <vector>

namespace Vex {
// Returns 0 with the compiled chunk on top of the stack, or a nonzero status with an error value
// there; Factory depends on both.
int luaload_network(lua_State* L);
}

namespace Tavrin {

const char NetworkLibrary::kName[] = "network";
const char NetworkLibrary::kMetatableName[] = "libvex/network/lua/Vex_NetworkLibrary";

namespace {

// Logs "ERROR: network: <where>invalid parameter: <message>" and marks the
// parameters invalid.
void ParameterFailure(lua_State* L, NetworkRequestParameters* p, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

void ParameterFailure(lua_State* L, NetworkRequestParameters* p, const char* format, ...)
{
    // Level 0 is the running native function and level 1 its caller, so level 2 is the place that
    // called the caller: the user's script when the call came through a Lua wrapper. Without line
    // information luaL_where pushes an empty string and the prefix stays blank.
    luaL_where(L, 2);
    // Copied before the pop, since Lua may collect the string once it has left the stack.
    const std::string where = lua_tostring(L, -1);
    lua_pop(L, 1);
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    // vsnprintf cuts a message longer than 1023 characters, for example one that quotes a very
    // long URL.
    vsnprintf(message, sizeof message, format, arguments);
    va_end(arguments);
    Vex_SystemLog("ERROR: network: %sinvalid parameter: %s", where.c_str(), message);
    // p is null for calls without a parameter block, such as cancel; they only get the log line.
    if (p) {
        p->fIsValid = false;
    }
}

bool StartsWith(const std::string& s, const char* prefix)
{
    // compare limits the count to the length of s, so a string shorter than the prefix is simply
    // unequal.
    return s.compare(0, strlen(prefix), prefix) == 0;
}

bool IsWellFormedURL(const char* text)
{
    CURLU* u = Vex::Curl().url();
    // CURLU_NON_SUPPORT_SCHEME lets through schemes libcurl has no handler for, so this judges
    // syntax alone. No flag supplies a default scheme, so text without one is refused.
    const bool ok = Vex::Curl().url_set(u, CURLUPART_URL, text, CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    Vex::Curl().url_cleanup(u);
    return ok;
}

// _network_pathForFile(filename[, baseDirectory]): the full path (empty when
// none) and whether the file is a resource file.
bool PathForFile(lua_State* L, const std::string& filename, void* baseDirectory, std::string& path, bool& isResource)
{
    // Each exit resets the stack to this height, whatever the lookup or the call left behind, so
    // the caller's indices stay valid on success and failure alike.
    const int top = lua_gettop(L);
    lua_getglobal(L, "_network_pathForFile");
    if (!lua_isfunction(L, -1)) {
        lua_settop(L, top);
        return false;
    }
    lua_pushstring(L, filename.c_str());
    int nargs = 1;
    if (baseDirectory) {
        lua_pushlightuserdata(L, baseDirectory);
        nargs = 2;
    }
    if (TavrinLuaDoCall(L, nargs, 2) != 0) {
        lua_settop(L, top);
        return false;
    }
    // The strict type test turns nil or another non-string result into an empty path, which the
    // final return reports as failure. The text is copied before the stack is reset.
    path = lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : "";
    isResource = lua_toboolean(L, -1) != 0;
    lua_settop(L, top);
    return !path.empty();
}

// Looks up a directory constant in the global system table. Gives null when the table is missing
// or the field is not userdata, so callers must be ready for null.
void* SystemDirectory(lua_State* L, const char* name)
{
    lua_getglobal(L, "system");
    void* directory = nullptr;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, name);
        directory = lua_touserdata(L, -1);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return directory;
}

// Resolves links and dot segments against the real file system, so the path has to exist;
// otherwise the result is an empty string.
std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// True when the real path of path lies inside one of the game's directories
// (a path not made yet: its folder's real path).
bool IsInsideGameDirectories(lua_State* L, const std::string& path)
{
    static const char* const kDirectories[] = {"ResourceDirectory", "DocumentsDirectory", "TemporaryDirectory",
                                               "CachesDirectory", "ApplicationSupportDirectory"};
    std::vector<std::string> roots;
    for (const char* name : kDirectories) {
        void* directory = SystemDirectory(L, name);
        // A constant that the system table lacks is skipped, which only shortens the list of
        // roots.
        if (!directory) {
            continue;
        }
        const int top = lua_gettop(L);
        lua_getglobal(L, "system");
        lua_getfield(L, -1, "pathForFile");
        // With a nil file name pathForFile is asked for the directory itself, which then serves as
        // a root.
        lua_pushnil(L);
        lua_pushlightuserdata(L, directory);
        // The function sits at -3, below its two arguments. A failed call or a non-string result
        // adds no root.
        if (lua_isfunction(L, -3) && TavrinLuaDoCall(L, 2, 1) == 0 && lua_type(L, -1) == LUA_TSTRING) {
            roots.push_back(lua_tostring(L, -1));
        }
        lua_settop(L, top);
    }
    return Vex_IsInsideDirectories(path.c_str(), roots);
}

std::string FileURLPath(const std::string& url)
{
    CURL* curl = Vex::Curl().easy_init();
    int length = 0;
    // Decoding can shorten the text, so the length is taken from libcurl. A failed decode returns
    // null and ends as an empty path.
    char* decoded = Vex::Curl().easy_unescape(curl, url.c_str() + 7, (int)url.size() - 7, &length);
    std::string path = decoded ? std::string(decoded, (size_t)length) : std::string();
    // The decoded buffer was allocated by libcurl and must go back through its own free.
    Vex::Curl().free(decoded);
    Vex::Curl().easy_cleanup(curl);
    return path;
}

// Writes a whole number without decimals and other numbers with six: 3 gives "3" and 0.5 gives
// "0.500000". The range test protects the cast to int, so 2147483648 takes the second branch and
// gives "2147483648.000000". NaN goes there too, since it does not equal its own floor.
std::string NumberText(lua_Number n)
{
    char text[64];
    if (std::floor(n) == n && std::fabs(n) < 2147483648.0) {
        snprintf(text, sizeof text, "%i", (int)n);
    } else {
        snprintf(text, sizeof text, "%f", (double)n);
    }
    return text;
}

void ParseHeaders(lua_State* L, int t, NetworkRequestParameters* p)
{
    lua_getfield(L, t, "headers");
    // Kept as an absolute index because the loop pushes keys and values, which would shift a
    // negative one. For the same reason t must be a positive index.
    const int headers = lua_gettop(L);
    if (lua_isnil(L, headers)) {
        lua_pop(L, 1);
        return;
    }
    if (!lua_istable(L, headers)) {
        ParameterFailure(L, p, "'headers' value of params table, if provided, should be a table (got %s)",
                         luaL_typename(L, headers));
        lua_pop(L, 1);
        return;
    }
    lua_pushnil(L);
    while (lua_next(L, headers)) {
        std::string name;
        if (lua_type(L, -2) == LUA_TSTRING || lua_type(L, -2) == LUA_TNUMBER) {
            // lua_tostring changes a number on the stack into a string in place, and a changed key
            // would confuse lua_next, so the conversion works on a copy.
            lua_pushvalue(L, -2);
            name = lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        std::string value;
        bool hasValue = true;
        switch (lua_type(L, -1)) {
        case LUA_TSTRING:
            value = lua_tostring(L, -1);
            break;
        case LUA_TBOOLEAN:
            value = lua_toboolean(L, -1) ? "true" : "false";
            break;
        case LUA_TNUMBER:
            value = NumberText(lua_tonumber(L, -1));
            break;
        default:
            // Tables, functions and other such values have no header text; the entry is skipped
            // without a message.
            hasValue = false;
            break;
        }
        // Popping the value before the checks leaves the key on top, which lua_next needs
        // whichever way the loop goes on.
        lua_pop(L, 1);
        // A Content-Length from the script is dropped, in any letter case; ParseBody takes the
        // size from the body itself.
        if (name.empty() || !hasValue || strcasecmp(name.c_str(), "Content-Length") == 0) {
            continue;
        }
        if (strcasecmp(name.c_str(), "Content-Type") == 0) {
            const std::string charset = Vex::NetworkCharset::FromContentType(value);
            // A Content-Type without a charset passes. One that names an unknown charset marks the
            // request invalid, and the header is not stored.
            if (!charset.empty() && !Vex::NetworkCharset::IsKnown(charset)) {
                ParameterFailure(
                    L, p, "'header' value for Content-Type header contained an unsupported character encoding: %s",
                    charset.c_str());
                continue;
            }
        }
        p->SetHeader(name, value);
    }
    lua_pop(L, 1);
}

// Reads {filename, baseDirectory} at the top of the stack into spec; false
// (nothing logged) when filename is not a string.
bool ReadFileTable(lua_State* L, TavrinFileSpec& spec)
{
    lua_getfield(L, -1, "filename");
    // Tests the exact type, since lua_isstring would accept a number as well.
    const bool ok = lua_type(L, -1) == LUA_TSTRING;
    if (ok) {
        spec.filename = lua_tostring(L, -1);
    }
    lua_pop(L, 1);
    lua_getfield(L, -1, "baseDirectory");
    // Anything but a light userdata counts as no base directory. The field is set even when
    // filename was refused.
    spec.baseDirectory = lua_type(L, -1) == LUA_TLIGHTUSERDATA ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 1);
    return ok;
}

// Fills the body fields from a string or a file table. The headers and bodyType must be parsed
// before this runs: bodyType decides the kind of a string body, and the headers decide whether a
// Content-Type is missing.
void ParseBody(lua_State* L, int t, NetworkRequestParameters* p)
{
    lua_getfield(L, t, "body");
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    if (lua_type(L, -1) == LUA_TSTRING) {
        size_t size = 0;
        const char* bytes = lua_tolstring(L, -1, &size);
        // The explicit size keeps zero bytes inside a binary string, where a plain C string would
        // end early.
        p->fRequestBody.assign(bytes, size);
        p->fRequestBodySize = (int64_t)size;
        p->fBodyKind = p->fIsBodyTypeText ? NetworkRequestParameters::kTextBody : NetworkRequestParameters::kBinaryBody;
        // The default type is filled in only when fHasHeaders is set and the script gave no
        // Content-Type of its own.
        if (p->fHasHeaders && !p->FindHeader("Content-Type")) {
            p->SetHeader("Content-Type",
                         p->fIsBodyTypeText ? "text/plain; charset=UTF-8" : "application/octet-stream");
        }
    } else if (lua_istable(L, -1)) {
        TavrinFileSpec& spec = p->fBodyFile;
        if (!ReadFileTable(L, spec)) {
            ParameterFailure(L, p, "body 'filename' value is required and must be a string value");
        } else {
            bool isResource = false;
            // The name is first looked up in its base directory; only when that gives no path is
            // it tried as a file URL.
            if (PathForFile(L, spec.filename, spec.baseDirectory, spec.fullPath, isResource)) {
                spec.isResourceFile = isResource;
                // A name that is a link to a file elsewhere is not sent.
                if (!IsInsideGameDirectories(L, spec.fullPath)) {
                    ParameterFailure(L, p, "body file '%s' is not inside the game's directories",
                                     spec.filename.c_str());
                    // An empty fullPath skips the stat step below, so a refused file is not also
                    // reported as unreadable.
                    spec.fullPath.clear();
                }
            } else if (StartsWith(spec.filename, "file:///")) {
                // Only a file inside the game's own directories may be sent.
                const std::string path = FileURLPath(spec.filename);
                if (IsInsideGameDirectories(L, path)) {
                    // The resolved path replaces the one given, and the name becomes its last
                    // part: "/data/game/a.png" gives "a.png".
                    spec.fullPath = RealPath(path);
                    spec.filename = spec.fullPath.substr(spec.fullPath.find_last_of('/') + 1);
                } else {
                    ParameterFailure(L, p, "body file '%s' is not inside the game's directories",
                                     spec.filename.c_str());
                }
            } else {
                ParameterFailure(L, p, "body 'filename' value '%s' does not name a file in its base directory",
                                 spec.filename.c_str());
            }
            if (!spec.fullPath.empty()) {
                struct stat info;
                // Only a regular file will do; a folder or a missing file marks the request
                // invalid. The size found now is recorded as the body size.
                if (stat(spec.fullPath.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
                    p->fRequestBodySize = (int64_t)info.st_size;
                } else {
                    ParameterFailure(L, p, "body file '%s' could not be read", spec.filename.c_str());
                }
            }
            p->fBodyKind = NetworkRequestParameters::kFileBody;
            p->fIsBodyTypeText = false;
            // Unlike a string body, a file body gets no default type, so the script has to name
            // one.
            if (!p->FindHeader("Content-Type")) {
                ParameterFailure(L, p, "Request Content-Type header is required when request 'body' is specified");
            }
        }
    } else {
        ParameterFailure(L, p, "Either body string or table specifying body file is required if 'body' is specified");
    }
    lua_pop(L, 1);
}

// Checks where the response is to be stored. The tests run from the shape of the table to the
// place of the file, and the first one to fail ends the check with one message.
void ParseResponse(lua_State* L, int t, NetworkRequestParameters* p)
{
    lua_getfield(L, t, "response");
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return;
    }
    if (!lua_istable(L, -1)) {
        ParameterFailure(L, p,
                         "'response' value of params table, if provided, should be a table specifying response "
                         "location values");
        lua_pop(L, 1);
        return;
    }
    TavrinFileSpec& spec = p->fResponse;
    if (!ReadFileTable(L, spec)) {
        ParameterFailure(L, p, "response 'filename' value is required and must be a string value");
        lua_pop(L, 1);
        return;
    }
    // The documents directory is the default. It has to be set before the lookup, which resolves
    // the name against it.
    if (!spec.baseDirectory) {
        spec.baseDirectory = SystemDirectory(L, "DocumentsDirectory");
    }
    bool isResource = false;
    if (!PathForFile(L, spec.filename, spec.baseDirectory, spec.fullPath, isResource)) {
        ParameterFailure(L, p, "response 'filename' value '%s' does not name a file in its base directory",
                         spec.filename.c_str());
    } else if (isResource) {
        ParameterFailure(L, p, "response file '%s' cannot be written to system.ResourceDirectory",
                         spec.filename.c_str());
    } else if (!IsInsideGameDirectories(L, spec.fullPath)) {
        // A name (or a folder of it) that is a link to elsewhere is not written through.
        ParameterFailure(L, p, "response file '%s' is not inside the game's directories", spec.filename.c_str());
    } else {
        spec.isResourceFile = false;
        // Set only here, after the path has passed the checks above.
        p->fHasResponseFile = true;
    }
    lua_pop(L, 1);
}

// Reads the params table field by field. ParseHeaders and bodyType must come before ParseBody,
// which uses both. A failure in one field does not stop the rest, so a script can learn of several
// mistakes from one call.
void ParseParamsTable(lua_State* L, int t, NetworkRequestParameters* p)
{
    ParseHeaders(L, t, p);

    lua_getfield(L, t, "bodyType");
    if (lua_type(L, -1) == LUA_TSTRING) {
        const char* type = lua_tostring(L, -1);
        if (strcasecmp(type, "text") == 0) {
            p->fIsBodyTypeText = true;
        } else if (strcasecmp(type, "binary") == 0) {
            p->fIsBodyTypeText = false;
        } else {
            ParameterFailure(L, p,
                             "'bodyType' value of params table was invalid, must be either \"text\" or \"binary\", "
                             "but was: \"%s\"",
                             type);
        }
    } else if (!lua_isnil(L, -1)) {
        ParameterFailure(L, p, "'bodyType' value of params table, if provided, should be a string value (got %s)",
                         luaL_typename(L, -1));
    }
    lua_pop(L, 1);

    ParseBody(L, t, p);

    lua_getfield(L, t, "progress");
    if (lua_type(L, -1) == LUA_TSTRING) {
        const char* text = lua_tostring(L, -1);
        const ProgressDirection direction = ParseProgressDirection(text);
        // After an unknown word the direction keeps the value it had.
        if (direction == kProgressInvalid) {
            ParameterFailure(L, p,
                             "'progress' value of params table was invalid, if provided, must be either \"upload\" "
                             "or \"download\", but was: \"%s\"",
                             text);
        } else {
            p->fProgressDirection = direction;
        }
    } else if (!lua_isnil(L, -1)) {
        ParameterFailure(L, p, "'progress' value of params table, if provided, should be a string value (got %s)",
                         luaL_typename(L, -1));
    }
    lua_pop(L, 1);

    ParseResponse(L, t, p);

    lua_getfield(L, t, "timeout");
    if (lua_type(L, -1) == LUA_TNUMBER) {
        const lua_Number seconds = lua_tonumber(L, -1);
        // Fractions are cut, and values outside the range become 0: 30.7 gives 30, while 0.5,
        // negative numbers and NaN give 0. The upper bound keeps the cast to int defined.
        p->fTimeout = seconds >= 1 && seconds < 2147483647.0 ? (int)seconds : 0;
    } else if (!lua_isnil(L, -1)) {
        ParameterFailure(L, p, "'timeout' value of params table, if provided, should be a numeric value (got %s)",
                         luaL_typename(L, -1));
    }
    lua_pop(L, 1);

    lua_getfield(L, t, "debug");
    // Another type is passed over without a message, unlike in the neighbouring fields.
    if (lua_type(L, -1) == LUA_TBOOLEAN) {
        p->fIsDebug = lua_toboolean(L, -1) != 0;
    }
    lua_pop(L, 1);

    lua_getfield(L, t, "handleRedirects");
    if (lua_type(L, -1) == LUA_TBOOLEAN) {
        p->fHandleRedirects = lua_toboolean(L, -1) != 0;
    } else if (!lua_isnil(L, -1)) {
        ParameterFailure(L, p,
                         "'handleRedirects' value of params table, if provided, should be a boolean value (got %s)",
                         luaL_typename(L, -1));
    }
    lua_pop(L, 1);
}

// Builds the library table by running the embedded chunk, which must leave one value. A load error
// is raised again as a Lua error.
int Factory(lua_State* L)
{
    if (Vex::luaload_network(L) != 0) {
        return lua_error(L);
    }
    lua_call(L, 0, 1);
    return 1;
}

} // namespace

// ----------------------------------------------------------------------------

NetworkLibrary::NetworkLibrary(const Vex::PluginContext* context) : fContext(context), fSystemListenerRef(-1)
{
    // Without a context or a loader there is no connection manager. The library still opens, and
    // request_native then logs that loading is unavailable.
    Vex::URLLoader* loader = context ? context->GetURLLoader() : nullptr;
    if (loader) {
        fConnectionManager.reset(new ConnectionManager(loader));
    }
}

// Monitors are not released here, because clearing their listeners takes a lua_State.
// RemoveMonitors has to run before the object is deleted.
NetworkLibrary::~NetworkLibrary()
{
    CancelAll();
}

void NetworkLibrary::CancelAll()
{
    if (fConnectionManager) {
        fConnectionManager->CancelAllConnections();
    }
}

void NetworkLibrary::RemoveMonitors(lua_State* L)
{
    std::map<std::string, PlatformReachability*> monitors;
    // Emptying the member first means that code reached from SetListener cannot find a monitor
    // about to be deleted.
    monitors.swap(fMonitors);
    for (auto& entry : monitors) {
        entry.second->SetListener(L, nullptr);
        delete entry.second;
    }
}

NetworkLibrary* NetworkLibrary::ToLibrary(lua_State* L)
{
    // Works only in closures made with the library as first upvalue. Callers test the result for
    // null.
    return static_cast<NetworkLibrary*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Expects a URL, then an optional method, listener and params table. index moves past each one
// found: for a URL, "POST", a listener and params it goes from 2 to 3 to 4. A bad URL ends parsing
// at once, since the rest would be of no use.
std::unique_ptr<NetworkRequestParameters> NetworkLibrary::ParseParameters(lua_State* L)
{
    std::unique_ptr<NetworkRequestParameters> p(new NetworkRequestParameters());
    if (lua_type(L, 1) != LUA_TSTRING) {
        ParameterFailure(L, p.get(), "First argument to network.request() should be a URL string (got %s)",
                         luaL_typename(L, 1));
        return nullptr;
    }
    p->fRequestURL = lua_tostring(L, 1);
    if (!IsWellFormedURL(p->fRequestURL.c_str())) {
        ParameterFailure(L, p.get(), "URL argument was malformed URL: %s", p->fRequestURL.c_str());
        return nullptr;
    }
    int index = 2;
    if (lua_type(L, 2) == LUA_TSTRING) {
        p->fMethod = lua_tostring(L, 2);
        index = 3;
    }
    // A table that does not pass as a listener stays at index and is read as the params table
    // below.
    if (!lua_isnoneornil(L, index) && TavrinLuaIsListener(L, index, "networkRequest")) {
        TavrinLuaRef ref = TavrinLuaNewRef(L, index);
        p->fLuaCallback.reset(new LuaCallback(L, ref));
        ++index;
    } else if (lua_isnil(L, index) && !lua_isnone(L, index + 1)) {
        // An explicit nil listener still holds its place: the params follow it.
        ++index;
    }
    if (lua_istable(L, index)) {
        ParseParamsTable(L, index, p.get());
    } else if (!lua_isnoneornil(L, index)) {
        ParameterFailure(L, p.get(), "Fourth argument to network.request(), if provided, should be a params table (got %s)",
                         luaL_typename(L, index));
    }
    // The helpers only cleared the flag; this is where their failures discard the whole request.
    if (!p->fIsValid) {
        return nullptr;
    }
    return p;
}

int NetworkLibrary::request_native(lua_State* L)
{
    NetworkLibrary* library = ToLibrary(L);
    std::unique_ptr<NetworkRequestParameters> parameters = ParseParameters(L);
    if (!parameters) {
        return 0;
    }
    // Tested after parsing, so argument mistakes are reported even where no loader exists.
    if (!library || !library->fConnectionManager) {
        Vex_SystemLog("ERROR: network: URL loading is not available on this platform");
        return 0;
    }
    std::string error;
    // Ownership of the parameters moves into Create, so they must not be used below. A failure
    // here raises a Lua error, whereas a bad argument is only logged.
    TavrinURLConnection* connection =
        TavrinURLConnection::Create(std::move(parameters), *library->fConnectionManager, error);
    if (!connection) {
        return luaL_error(L, "%s", error.c_str());
    }
    // The listener of an upload may cancel the request before Start returns.
    RequestCanceller* canceller = connection->GetCanceller();
    canceller->Retain();
    // A connection that failed to start is deleted here. After a successful start this function no
    // longer touches the connection, only the canceller it retained.
    if (!connection->Start(L)) {
        canceller->Release();
        delete connection;
        return luaL_error(L, "The request could not be started.");
    }
    // The script receives the canceller as its requestId; only then is the extra reference given
    // up.
    canceller->Push(L);
    canceller->Release();
    return 1;
}

int NetworkLibrary::cancel(lua_State* L)
{
    // A nil or missing argument does not reach Check and ends in the same logged failure as a null
    // result.
    RequestCanceller* canceller = lua_isnoneornil(L, 1) ? nullptr : RequestCanceller::Check(L, 1);
    if (!canceller) {
        ParameterFailure(L, nullptr, "network.cancel() expects a requestId returned from a call to network.request()");
        return 0;
    }
    canceller->Cancel();
    lua_pushboolean(L, 1);
    return 1;
}

int NetworkLibrary::getConnectionStatus(lua_State* L)
{
    NetworkLibrary* library = ToLibrary(L);
    // Both answers start as false, which is what a script sees when there is no context to ask.
    bool connected = false;
    bool mobile = false;
    if (library && library->fContext) {
        library->fContext->GetConnectionStatus(connected, mobile);
    }
    lua_createtable(L, 0, 2);
    lua_pushboolean(L, connected);
    lua_setfield(L, -2, "isConnected");
    lua_pushboolean(L, mobile);
    lua_setfield(L, -2, "isMobile");
    return 1;
}

// Keeps at most one monitor for a host name. The first listener creates it, a later one replaces
// the listener on the same monitor, and nil removes the monitor. Nil for an unknown host does
// nothing.
int NetworkLibrary::setStatusListener(lua_State* L)
{
    NetworkLibrary* library = ToLibrary(L);
    if (lua_type(L, 1) != LUA_TSTRING) {
        ParameterFailure(L, nullptr, "First argument to network.setStatusListener() should be a host name string");
        return 0;
    }
    if (!library) {
        return 0;
    }
    const std::string host = lua_tostring(L, 1);
    auto found = library->fMonitors.find(host);
    if (!lua_isnoneornil(L, 2)) {
        if (!TavrinLuaIsListener(L, 2, "networkStatus")) {
            ParameterFailure(L, nullptr,
                             "Second argument to network.setStatusListener(), if provided, must be a listener or nil");
            return 0;
        }
        TavrinLuaRef ref = TavrinLuaNewRef(L, 2);
        // L may be a coroutine with a shorter life than the monitor, so the monitor is created on
        // the main thread, with L as the fallback.
        lua_State* main = TavrinLuaGetTavrinThread(L);
        if (!main) {
            main = L;
        }
        PlatformReachability* monitor = nullptr;
        if (found == library->fMonitors.end()) {
            // The platform's own monitor is preferred; the general one steps in when there is no
            // context or it returns null.
            if (library->fContext) {
                monitor = library->fContext->CreateReachability(main, host.c_str());
            }
            if (!monitor) {
                monitor = new PlatformReachability(main, PlatformReachability::kHostReachability, host.c_str());
            }
            library->fMonitors[host] = monitor;
        } else {
            monitor = found->second;
        }
        monitor->SetListener(L, ref);
    } else if (found != library->fMonitors.end()) {
        PlatformReachability* monitor = found->second;
        // Taken out of the map before the listener is cleared, so the map does not hold a monitor
        // that is being deleted.
        library->fMonitors.erase(found);
        monitor->SetListener(L, nullptr);
        delete monitor;
    }
    return 0;
}

int NetworkLibrary::ValueForKey(lua_State* L)
{
    // The key is the second argument, after the library table. Returning no value means the key is
    // not handled here.
    const char* key = lua_tostring(L, 2);
    if (key && strcmp(key, "canDetectNetworkStatusChanges") == 0) {
        lua_pushboolean(L, 1);
        return 1;
    }
    return 0;
}

int NetworkLibrary::ProcessSystemEvent(lua_State* L)
{
    NetworkLibrary* library = ToLibrary(L);
    if (!library || !lua_istable(L, 1)) {
        return 0;
    }
    lua_getfield(L, 1, "type");
    const char* type = lua_tostring(L, -1);
    // Compared before the pop, because type points into a string that the stack keeps alive.
    const bool exiting = type && strcmp(type, "applicationExit") == 0;
    lua_pop(L, 1);
    if (!exiting) {
        return 0;
    }
    if (library->fSystemListenerRef != -1) {
        TavrinLuaPushRuntime(L);
        if (lua_istable(L, -1)) {
            lua_getfield(L, -1, "removeEventListener");
            if (lua_isfunction(L, -1)) {
                lua_pushvalue(L, -2);
                lua_pushstring(L, "system");
                // Pushes the same closure that Open registered; a new closure over the same
                // function would be a different value to Lua.
                lua_rawgeti(L, LUA_REGISTRYINDEX, library->fSystemListenerRef);
                TavrinLuaDoCall(L, 3, 0);
            } else {
                lua_pop(L, 1);
            }
        }
        lua_pop(L, 1);
        luaL_unref(L, LUA_REGISTRYINDEX, library->fSystemListenerRef);
        // Marks the listener as gone, so that a second exit event does not try to remove it again.
        library->fSystemListenerRef = -1;
    }
    library->CancelAll();
    return 0;
}

int NetworkLibrary::Finalizer(lua_State* L)
{
    NetworkLibrary** box = static_cast<NetworkLibrary**>(luaL_checkudata(L, 1, kMetatableName));
    if (*box) {
        (*box)->RemoveMonitors(L);
        delete *box;
        *box = nullptr;
    }
    return 0;
}

int NetworkLibrary::Open(lua_State* L)
{
    if (luaL_newmetatable(L, kMetatableName)) {
        lua_pushcfunction(L, Finalizer);
        lua_setfield(L, -2, "__gc");
    }
    lua_pop(L, 1);
    RequestCanceller::InitializeMetatable(L);

    const Vex::PluginContext* context = static_cast<const Vex::PluginContext*>(TavrinLuaGetContext(L));
    NetworkLibrary* library = new NetworkLibrary(context);

    // Anchored in the registry: the finalizer runs when the state closes.
    NetworkLibrary** box = static_cast<NetworkLibrary**>(lua_newuserdata(L, sizeof(NetworkLibrary*)));
    *box = library;
    luaL_getmetatable(L, kMetatableName);
    lua_setmetatable(L, -2);
    lua_setfield(L, LUA_REGISTRYINDEX, kMetatableName);

    TavrinLuaPushRuntime(L);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "addEventListener");
        if (lua_isfunction(L, -1)) {
            // Arguments of a method call: Runtime as self, the event name, then the closure.
            lua_pushvalue(L, -2);
            lua_pushstring(L, "system");
            lua_pushlightuserdata(L, library);
            lua_pushcclosure(L, ProcessSystemEvent, 1);
            // luaL_ref pops the value it stores, so the closure is pushed twice: one copy for the
            // registry, one left as the third argument.
            lua_pushvalue(L, -1);
            library->fSystemListenerRef = luaL_ref(L, LUA_REGISTRYINDEX);
            TavrinLuaDoCall(L, 3, 0);
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);

    static const luaL_Reg kFunctions[] = {{"request_native", request_native},
                                          {"cancel", cancel},
                                          {"getConnectionStatus", getConnectionStatus},
                                          {"setStatusListener", setStatusListener},
                                          {nullptr, nullptr}};
    // The library passed here is what ToLibrary reads back in the functions. A result below 1
    // means there is no table to return.
    if (TavrinLibraryNewWithFactory(L, Factory, kFunctions, library) < 1) {
        return 0;
    }
    lua_pushlightuserdata(L, library);
    lua_pushcclosure(L, ValueForKey, 1);
    // -2 is the library table, just under the closure.
    TavrinLibrarySetExtension(L, -2);
    return 1;
}

} // namespace Tavrin

// Lua's require finds this by name: luaopen_ followed by the module name.
extern "C" int luaopen_network(lua_State* L)
{
    return Tavrin::NetworkLibrary::Open(L);
}
