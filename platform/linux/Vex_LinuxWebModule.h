// The web module's interface: a shared library over WebKitGTK
// (playshell-web.so beside the executable) that playshell loads only when a
// game running in an X11 window asks for a web view or the web popup, so
// headless runs never touch GTK. Plain C, one exported function; the engine
// keeps every decision and event rule, the module only drives WebKit.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

#define PLAYSHELL_WEB_MODULE_VERSION 1
#define PLAYSHELL_WEB_MODULE_SYMBOL "playshell_web_module"

typedef struct PlayshellWebView PlayshellWebView;
typedef struct PlayshellWebDecision PlayshellWebDecision;

// Navigation kinds, in the order of the engine's "urlRequest" types.
enum {
    PLAYSHELL_WEB_LINK = 0,
    PLAYSHELL_WEB_FORM,
    PLAYSHELL_WEB_HISTORY,
    PLAYSHELL_WEB_RELOAD,
    PLAYSHELL_WEB_FORM_RESUBMIT,
    PLAYSHELL_WEB_OTHER
};

// What a view reports, with the owner given to create(). Called while
// service() runs (or inside a call that makes WebKit report at once).
typedef struct PlayshellWebEvents {
    // A navigation waits for decide().
    void (*navigation)(void* owner, PlayshellWebDecision* decision, const char* url, int type);
    // The main frame finished loading url.
    void (*finished)(void* owner, const char* url);
    // Loading url failed.
    void (*failed)(void* owner, const char* url, const char* message, int code);
} PlayshellWebEvents;

typedef struct PlayshellWebModule {
    int version;
    // Starts GTK on the X display of the window `parent` (views go inside
    // it); cookies and caches are kept under dataDir (empty: in memory only).
    // False with a reason in error when GTK cannot start.
    int (*start)(unsigned long parent, const char* dataDir, const PlayshellWebEvents* events, char* error,
                 int errorSize);
    // Serves GTK's main context until nothing is pending.
    void (*service)(void);

    PlayshellWebView* (*create)(void* owner);
    // Also ignores the view's undecided navigations.
    void (*destroy)(PlayshellWebView* view);
    // The view's rectangle in the parent window's pixels; hidden unless visible.
    void (*place)(PlayshellWebView* view, int x, int y, int width, int height, int visible);
    void (*load_uri)(PlayshellWebView* view, const char* uri);
    void (*load_html)(PlayshellWebView* view, const char* html, const char* baseUri);
    void (*stop)(PlayshellWebView* view);
    void (*reload)(PlayshellWebView* view);
    // False when there is no page to go to.
    int (*go_back)(PlayshellWebView* view);
    int (*go_forward)(PlayshellWebView* view);
    int (*can_go_back)(PlayshellWebView* view);
    int (*can_go_forward)(PlayshellWebView* view);
    // The current URI into out (empty when none).
    void (*uri)(PlayshellWebView* view, char* out, int size);
    // White and opaque, or clear.
    void (*set_background)(PlayshellWebView* view, int opaque);
    void (*set_opacity)(PlayshellWebView* view, double alpha);
    // Confines the view's file reads (pages and what they load) to the
    // directory of the file URI dirUri, which ends with "/"; null or empty
    // lifts the confinement. False when it could not be set.
    int (*confine)(PlayshellWebView* view, const char* dirUri);
    // Allows (or cancels) a navigation; every decision is answered once.
    void (*decide)(PlayshellWebDecision* decision, int allow);
    // Deletes every cookie of the shared store.
    void (*delete_cookies)(void);
    // Gives the keyboard back to the parent window when a page has it (a
    // press on a page takes it).
    void (*take_focus)(void);

    // ref resolved against base into out; false when it is no URI.
    int (*resolve)(const char* base, const char* ref, char* out, int size);
    // The file URI of an absolute path; false when it is not one.
    int (*file_uri)(const char* path, char* out, int size);
} PlayshellWebModule;

typedef const PlayshellWebModule* (*PlayshellWebModuleFunction)(void);

#ifdef __cplusplus
}
#endif
