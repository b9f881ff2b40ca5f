/*
 * Loads the web module at most once, keeps it for the whole process and carries its reports to the
 * clients. Configure stores the window and data folder that the first successful look at Get
 * needs. The module's callbacks only append to a queue; Service lets the module run and then
 * delivers the queue, and a client answers a navigation through Decide. Forget detaches a client
 * from reports still waiting, so a destroyed client is never called.
 */
#include "Vex_LinuxWebEngine.h"

#include "Vex_LinuxInstallPaths.h"
#include "Vex_Console.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <deque>

namespace Vex {

namespace {

// One queued report. The decision is set for navigations only, and type carries the navigation
// kind or, for a failure, the error code. A null client marks a report whose receiver was
// forgotten.
struct Report {
    enum Kind { kNavigation, kFinished, kFailed } kind;
    LinuxWebClient* client;
    PlayshellWebDecision* decision;
    std::string url;
    int type;
    std::string message;
};

struct Engine {
    SDL_Window* window = nullptr;
    std::string dataDir;
    bool tried = false;
    const PlayshellWebModule* module = nullptr;
    std::deque<Report> reports;
    bool delivering = false;
};

Engine& Shared()
{
    // Built on first use, so it does not depend on the order in which other static objects are
    // built.
    static Engine engine;
    return engine;
}

void Queue(Report report)
{
    // A navigation without an owner has nobody to ask and is allowed at once. One whose owner was
    // forgotten later is refused in Service instead.
    if (report.client) {
        Shared().reports.push_back(std::move(report));
    } else if (report.decision && Shared().module) {
        Shared().module->decide(report.decision, 1);
    }
}

void OnNavigation(void* owner, PlayshellWebDecision* decision, const char* url, int type)
{
    // The strings are copied because the report outlives the callback. The cast is right only if
    // create() was given a LinuxWebClient pointer, not one to the derived object.
    Queue({Report::kNavigation, static_cast<LinuxWebClient*>(owner), decision, url, type, std::string()});
}

void OnFinished(void* owner, const char* url)
{
    Queue({Report::kFinished, static_cast<LinuxWebClient*>(owner), nullptr, url, 0, std::string()});
}

void OnFailed(void* owner, const char* url, const char* message, int code)
{
    Queue({Report::kFailed, static_cast<LinuxWebClient*>(owner), nullptr, url, code, message});
}

// The module is handed the address of this table, so it has to exist for as long as the module
// runs.
const PlayshellWebEvents kEvents = {OnNavigation, OnFinished, OnFailed};

// The module beside the executable, or in lib/playshell of an install.
std::string ModulePath()
{
    const std::string path = LinuxInstalledPath("playshell-web.so", "lib/playshell/playshell-web.so");
    // A bare name makes dlopen search the system's library directories.
    return path.empty() ? "playshell-web.so" : path;
}

const PlayshellWebModule* Load(std::string& error)
{
    Engine& engine = Shared();
    SDL_SysWMinfo info;
    // SDL reads the version from the structure and fails the query when it is not filled in.
    SDL_VERSION(&info.version);
    if (!engine.window || !SDL_GetWindowWMInfo(engine.window, &info) || info.subsystem != SDL_SYSWM_X11) {
        error = "the game has no X11 window";
        return nullptr;
    }
    const std::string path = ModulePath();
    // Binding every symbol now makes a missing library fail here, with a reason to print, and not
    // at some later call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        error = reason ? reason : path;
        return nullptr;
    }
    auto function = reinterpret_cast<PlayshellWebModuleFunction>(dlsym(handle, PLAYSHELL_WEB_MODULE_SYMBOL));
    const PlayshellWebModule* module = function ? function() : nullptr;
    // The version is tested before the other members are used, since their layout depends on it.
    if (!module || module->version != PLAYSHELL_WEB_MODULE_VERSION) {
        error = path + " is not a web module of this version";
        return nullptr;
    }
    // Starts empty, so error is a valid string even if the module writes no reason.
    char reason[256] = "";
    if (!module->start((unsigned long)info.info.x11.window, engine.dataDir.c_str(), &kEvents, reason,
                       (int)sizeof(reason))) {
        error = reason;
        return nullptr;
    }
    return module;
}

} // namespace

LinuxWebClient::~LinuxWebClient()
{
    LinuxWebEngine::Forget(this);
}

void LinuxWebEngine::Configure(SDL_Window* window, const std::string& dataDir)
{
    Engine& engine = Shared();
    engine.window = window;
    engine.dataDir = dataDir;
}

const PlayshellWebModule* LinuxWebEngine::Get()
{
    Engine& engine = Shared();
    // Without a window the attempt is not used up, so a call before Configure does no harm. Once
    // made, a failed attempt is not repeated.
    if (!engine.tried && engine.window) {
        engine.tried = true;
        std::string error;
        engine.module = Load(error);
        if (!engine.module) {
            Vex_Printf("WARNING: web views are not available: %s", error.c_str());
        }
    }
    return engine.module;
}

void LinuxWebEngine::Service()
{
    Engine& engine = Shared();
    // A listener that calls Service again returns here, so deliveries do not nest.
    if (!engine.module || engine.delivering) {
        return;
    }
    engine.module->service();
    engine.delivering = true;
    // Reports queued while delivering (a listener's new load) wait for the
    // next frame, as WebKit's own would.
    size_t count = engine.reports.size();
    while (count-- > 0 && !engine.reports.empty()) {
        // The report leaves the queue before its listener runs, so a Forget during the call no
        // longer reaches it and its decision is the listener's to answer.
        Report report = std::move(engine.reports.front());
        engine.reports.pop_front();
        if (!report.client) {
            if (report.decision) {
                // The client is gone, but the module still waits for an answer to the navigation.
                engine.module->decide(report.decision, 0);
            }
            continue;
        }
        switch (report.kind) {
        case Report::kNavigation:
            report.client->OnNavigation(report.decision, report.url, report.type);
            break;
        case Report::kFinished:
            report.client->OnFinished(report.url);
            break;
        case Report::kFailed:
            report.client->OnFailed(report.url, report.message, report.type);
            break;
        }
    }
    engine.delivering = false;
}

void LinuxWebEngine::Decide(PlayshellWebDecision* decision, bool allow)
{
    if (decision && Shared().module) {
        Shared().module->decide(decision, allow ? 1 : 0);
    }
}

void LinuxWebEngine::TakeFocus()
{
    if (Shared().module) {
        Shared().module->take_focus();
    }
}

void LinuxWebEngine::Forget(LinuxWebClient* client)
{
    Engine& engine = Shared();
    for (Report& report : engine.reports) {
        if (report.client == client) {
            // The entry is blanked, not erased, because a navigation in it still has to be
            // answered by Service.
            report.client = nullptr;
        }
    }
}

std::string LinuxWebEngine::Resolve(const std::string& base, const std::string& url)
{
    // Reads the stored module and not Get(), so resolving a URL does not load the web engine.
    const PlayshellWebModule* module = Shared().module;
    char out[8192];
    if (module && module->resolve(base.c_str(), url.c_str(), out, (int)sizeof(out))) {
        return out;
    }
    return url;
}

std::string LinuxWebEngine::DirectoryURI(const std::string& path)
{
    const PlayshellWebModule* module = Shared().module;
    char out[8192];
    if (!module || path.empty() || !module->file_uri(path.c_str(), out, (int)sizeof(out))) {
        return std::string();
    }
    std::string uri(out);
    // The final slash makes the URI usable as a prefix: without it, a directory "docs" would also
    // match "docs2".
    if (uri.back() != '/') {
        uri += '/';
    }
    return uri;
}

} // namespace Vex
