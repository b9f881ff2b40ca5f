// The web engine behind web views and the web popup: the web module
// (Vex_LinuxWebModule.h) loaded on first use when the game runs in an X11
// window, GTK served once a frame, and what WebKit reports queued and handed
// to the views after each service, outside WebKit's own calls (a listener may
// load another page or remove its view).
#pragma once

#include "Vex_LinuxWebModule.h"

#include <string>

struct SDL_Window;

namespace Vex {

// What receives a view's reports.
class LinuxWebClient {
public:
    // Drops the client's queued reports (answering its navigations "no").
    virtual ~LinuxWebClient();

    // Answer with LinuxWebEngine::Decide.
    virtual void OnNavigation(PlayshellWebDecision* decision, const std::string& url, int type) = 0;
    virtual void OnFinished(const std::string& url) = 0;
    virtual void OnFailed(const std::string& url, const std::string& message, int code) = 0;
};

class LinuxWebEngine {
public:
    // The window views are shown in (null: none, headless) and the folder for
    // cookies and caches (empty: kept in memory).
    static void Configure(SDL_Window* window, const std::string& dataDir);
    // The started module, or null: no X11 window, no module, or GTK failed
    // (said once, as a warning).
    static const PlayshellWebModule* Get();
    // Serves GTK and hands out the queued reports; nothing before Get started it.
    static void Service();
    static void Decide(PlayshellWebDecision* decision, bool allow);
    // Gives the keyboard back to the game's window when a page has it.
    static void TakeFocus();
    static void Forget(LinuxWebClient* client);

    // url resolved against base (url itself when that fails or there is no
    // module); the file URI of a directory, with a final "/".
    static std::string Resolve(const std::string& base, const std::string& url);
    static std::string DirectoryURI(const std::string& path);
};

} // namespace Vex
