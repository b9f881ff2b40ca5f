// playshell-web.so: web views over WebKitGTK for playshell (see
// Vex_LinuxWebModule.h). Each view is a WebKitWebView in an undecorated GTK
// popup window that is reparented into the game's X11 window and moved to
// the view's rectangle there.
#include "Vex_LinuxWebModule.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

// Shows web pages inside a game's X11 window and hands the host a table of C functions to drive
// them. Start must succeed before Create gives a view, because it fills the parent window, web
// context, data manager and filter store that later calls share. No GTK main loop runs here:
// loads, signals and filter compiling advance when Service or a wait loop iterates the default
// main context. Navigations are held open, since OnDecidePolicy passes the host a referenced
// decision that Decide later answers and releases. Each view is also the data pointer of its
// signal handlers, so it must outlive their connections.
struct PlayshellWebView {
    // Handed back as the first argument of the navigation, finished and failed events; nothing
    // here looks inside it.
    void* owner = nullptr;
    // Holds the web widget as its child, so destroying the window takes the page with it.
    GtkWidget* window = nullptr;
    WebKitWebView* web = nullptr;
    bool visible = false;
    // The rectangle last given to GTK. It keeps its old value while the view is hidden.
    int x = 0, y = 0, width = 0, height = 0;
    bool placed = false;
};

namespace {

// The pointer is kept, not a copy of the table, so the host's table must stay valid as long as
// views can raise events. The handlers use it without a null test.
const PlayshellWebEvents* sEvents = nullptr;
GdkWindow* sParent = nullptr;
// Set near the end of Start and also serves as the "already started" mark that Start and Create
// test.
WebKitWebContext* sContext = nullptr;
WebKitWebsiteDataManager* sData = nullptr;
WebKitUserContentFilterStore* sFilters = nullptr;

// Cuts text that does not fit and still ends it with a NUL: "abcdef" with size 4 becomes "abc".
// Null text becomes an empty string, and a null buffer or a size of 0 or less writes nothing.
void Copy(const char* text, char* out, int size)
{
    if (out && size > 0) {
        std::snprintf(out, (size_t)size, "%s", text ? text : "");
    }
}

int TypeOf(WebKitNavigationType type)
{
    switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED:
        return PLAYSHELL_WEB_LINK;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED:
        return PLAYSHELL_WEB_FORM;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD:
        return PLAYSHELL_WEB_HISTORY;
    case WEBKIT_NAVIGATION_TYPE_RELOAD:
        return PLAYSHELL_WEB_RELOAD;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED:
        return PLAYSHELL_WEB_FORM_RESUBMIT;
    default:
        return PLAYSHELL_WEB_OTHER;
    }
}

gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer data)
{
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
        return FALSE;  // WebKit's own handling (responses, new windows)
    }
    auto* view = static_cast<PlayshellWebView*>(data);
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // This reference keeps the decision alive after the handler returns, so the host may answer
    // now or in a later frame. Decide drops it.
    g_object_ref(decision);
    sEvents->navigation(view->owner, reinterpret_cast<PlayshellWebDecision*>(decision), uri ? uri : "",
                        TypeOf(webkit_navigation_action_get_navigation_type(action)));
    // TRUE tells WebKit that the decision is dealt with here; the navigation then waits until
    // Decide is called.
    return TRUE;
}

void OnLoadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer data)
{
    // WebKit reports this state at the end of failed loads too, so a failed event can be followed
    // by a finished one for the same load.
    if (event == WEBKIT_LOAD_FINISHED) {
        const char* uri = webkit_web_view_get_uri(web);
        sEvents->finished(static_cast<PlayshellWebView*>(data)->owner, uri ? uri : "");
    }
}

gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error, gpointer data)
{
    // A load stopped or replaced by another is no failure.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
        // TRUE also keeps WebKit's default handler from putting an error page in place of the
        // current one.
        return TRUE;
    }
    sEvents->failed(static_cast<PlayshellWebView*>(data)->owner, uri ? uri : "", error ? error->message : "",
                    error ? error->code : 0);
    return TRUE;  // the page stays as it was: no error page
}

// Whether a page has the keyboard.
bool sPageFocused = false;

void FocusWindow(GdkWindow* window)
{
    // XSetInputFocus raises an X error when the window is not viewable, and without the trap GDK's
    // error handler would end the process. The flush sends the request at once, and the trap is
    // popped without waiting for the server's answer.
    GdkDisplay* display = gdk_window_get_display(window);
    gdk_x11_display_error_trap_push(display);
    XSetInputFocus(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(window), RevertToParent, CurrentTime);
    XFlush(GDK_DISPLAY_XDISPLAY(display));
    gdk_x11_display_error_trap_pop_ignored(display);
}

// A press inside the page gives it the keyboard (the window manager gives it
// to the game's window, the view's parent).
gboolean OnPress(GtkWidget* widget, GdkEventButton*, gpointer)
{
    if (GdkWindow* window = gtk_widget_get_window(gtk_widget_get_toplevel(widget))) {
        FocusWindow(window);
        sPageFocused = true;
    }
    // FALSE lets the press travel on to the page, which still has to handle the click.
    return FALSE;
}

void TakeFocus()
{
    // Gives the keyboard back only if a press in a page took it. Clearing the flag first makes
    // repeated calls do nothing until the next press. The flag is shared by all views, not kept
    // per view.
    if (sPageFocused && sParent) {
        sPageFocused = false;
        FocusWindow(sParent);
    }
}

// Answers 1 when the module is ready, or 0 with a message in error. A failure leaves sContext
// null, so a later call tries again from the beginning. Once started, further calls answer 1 and
// ignore their arguments: the first parent, directory and event table stay in use.
int Start(unsigned long parent, const char* dataDir, const PlayshellWebEvents* events, char* error, int errorSize)
{
    if (sContext) {
        return 1;
    }
    // Has to come before GTK opens its display. The module works with X11 window ids, which a
    // Wayland display could not offer.
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) {
        Copy("GTK could not open the display", error, errorSize);
        return 0;
    }
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display)) {
        Copy("GTK has no X11 display", error, errorSize);
        return 0;
    }
    // Wraps a window that GTK did not create, so that views can be reparented into it; the result
    // is null if the id names no existing window.
    sParent = gdk_x11_window_foreign_new_for_display(display, (Window)parent);
    if (!sParent) {
        Copy("the game's window is not reachable from GTK", error, errorSize);
        return 0;
    }
    sEvents = events;
    if (dataDir && *dataDir) {
        const std::string data = std::string(dataDir) + "/data";
        const std::string cache = std::string(dataDir) + "/cache";
        sData = webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory",
                                                cache.c_str(), nullptr);
        // WebKit holds cookies in memory unless it is given a storage file, so this call is what
        // carries them over to the next run.
        const std::string cookies = data + "/cookies.sqlite";
        webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(sData),
                                                     cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    } else {
        // Without a directory, cookies and site data live in memory and end with the process.
        sData = webkit_website_data_manager_new_ephemeral();
    }
    sContext = webkit_web_context_new_with_website_data_manager(sData);
    // Compiled content filters (file-read confinement).
    std::string filters;
    if (dataDir && *dataDir) {
        filters = std::string(dataDir) + "/filters";
    } else {
        // The filter store needs a directory on disk even when the site data is kept in memory.
        char* temporary = g_dir_make_tmp("playshell-web-XXXXXX", nullptr);
        filters = temporary ? temporary : "";
        g_free(temporary);
    }
    // If no directory could be made, sFilters stays null and Start still succeeds; Confine then
    // answers 0 for any non-empty directory.
    if (!filters.empty()) {
        sFilters = webkit_user_content_filter_store_new(filters.c_str());
    }
    return 1;
}

void Service()
{
    // Bounded: WebKit may keep posting work; the rest waits for the next frame.
    const gint64 end = g_get_monotonic_time() + 20000;
    for (int i = 0; i < 1000 && g_main_context_pending(nullptr); ++i) {
        g_main_context_iteration(nullptr, FALSE);
        if (g_get_monotonic_time() > end) {
            break;
        }
    }
}

// Answers null until Start has succeeded. The window stays hidden until Place shows it, which
// agrees with the view's initial visible value of false.
PlayshellWebView* Create(void* owner)
{
    if (!sContext) {
        return nullptr;
    }
    auto* view = new PlayshellWebView();
    view->owner = owner;
    view->web = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", sContext, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view->web);
    // The game's window owns the GPU; the page is drawn in software.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    g_signal_connect(view->web, "decide-policy", G_CALLBACK(OnDecidePolicy), view);
    g_signal_connect(view->web, "load-changed", G_CALLBACK(OnLoadChanged), view);
    g_signal_connect(view->web, "load-failed", G_CALLBACK(OnLoadFailed), view);
    g_signal_connect(view->web, "button-press-event", G_CALLBACK(OnPress), view);

    // A popup window bypasses the window manager, which therefore neither frames it nor gives it
    // the keyboard; that is why OnPress sets the focus itself.
    view->window = gtk_window_new(GTK_WINDOW_POPUP);
    gtk_window_set_decorated(GTK_WINDOW(view->window), FALSE);
    gtk_container_add(GTK_CONTAINER(view->window), GTK_WIDGET(view->web));
    gtk_window_resize(GTK_WINDOW(view->window), 1, 1);
    // Realizing creates the underlying GdkWindow without showing it. The reparenting on the next
    // line needs that window to exist.
    gtk_widget_realize(view->window);
    gdk_window_reparent(gtk_widget_get_window(view->window), sParent, 0, 0);
    gtk_widget_show(GTK_WIDGET(view->web));
    return view;
}

// The order matters: handlers are disconnected first because stopping a load can emit signals that
// would reach the host through a view on its way out. The window then destroys the web widget, and
// the view is freed last.
void Destroy(PlayshellWebView* view)
{
    if (!view) {
        return;
    }
    g_signal_handlers_disconnect_by_data(view->web, view);
    webkit_web_view_stop_loading(view->web);
    gtk_widget_destroy(view->window);
    delete view;
}

void Place(PlayshellWebView* view, int x, int y, int width, int height, int visible)
{
    // An empty or negative size counts as hidden. A rectangle given while hidden is not stored:
    // after x = 10 shown, a hidden call with x = 50 leaves x at 10, and the next visible call with
    // 50 sees the difference and moves the window before showing it.
    const bool show = visible && width > 0 && height > 0;
    if (show && (!view->placed || x != view->x || y != view->y || width != view->width || height != view->height)) {
        view->placed = true;
        view->x = x;
        view->y = y;
        view->width = width;
        view->height = height;
        // The size request acts as a minimum for the window, so it must change before the resize;
        // otherwise the window could not shrink below the page's former size.
        gtk_widget_set_size_request(GTK_WIDGET(view->web), width, height);
        gtk_window_resize(GTK_WINDOW(view->window), width, height);
        gtk_window_move(GTK_WINDOW(view->window), x, y);
        // The X11 window is moved directly as well, with coordinates relative to the game's window
        // that it was reparented into.
        if (GdkWindow* window = gtk_widget_get_window(view->window)) {
            gdk_window_move_resize(window, x, y, width, height);
        }
    }
    if (show != view->visible) {
        view->visible = show;
        if (show) {
            gtk_widget_show(view->window);
        } else {
            gtk_widget_hide(view->window);
        }
    }
}

void LoadUri(PlayshellWebView* view, const char* uri)
{
    webkit_web_view_load_uri(view->web, uri);
}

void LoadHtml(PlayshellWebView* view, const char* html, const char* baseUri)
{
    // With a null base WebKit treats the document as about:blank, so an empty base is mapped to
    // null and not passed on as an address.
    webkit_web_view_load_html(view->web, html, baseUri && *baseUri ? baseUri : nullptr);
}

void Stop(PlayshellWebView* view)
{
    webkit_web_view_stop_loading(view->web);
}

void Reload(PlayshellWebView* view)
{
    webkit_web_view_reload(view->web);
}

// 1 means that the step back was requested, not that the page has arrived; the outcome comes
// through the events. With no earlier page the view is left alone and the answer is 0.
int GoBack(PlayshellWebView* view)
{
    if (!webkit_web_view_can_go_back(view->web)) {
        return 0;
    }
    webkit_web_view_go_back(view->web);
    return 1;
}

int GoForward(PlayshellWebView* view)
{
    if (!webkit_web_view_can_go_forward(view->web)) {
        return 0;
    }
    webkit_web_view_go_forward(view->web);
    return 1;
}

int CanGoBack(PlayshellWebView* view)
{
    return webkit_web_view_can_go_back(view->web) ? 1 : 0;
}

int CanGoForward(PlayshellWebView* view)
{
    return webkit_web_view_can_go_forward(view->web) ? 1 : 0;
}

void Uri(PlayshellWebView* view, char* out, int size)
{
    // A view that has loaded nothing has a null address, which Copy turns into an empty string.
    Copy(webkit_web_view_get_uri(view->web), out, size);
}

void SetBackground(PlayshellWebView* view, int opaque)
{
    const GdkRGBA white = {1, 1, 1, 1};
    const GdkRGBA clear = {0, 0, 0, 0};
    webkit_web_view_set_background_color(view->web, opaque ? &white : &clear);
}

void SetOpacity(PlayshellWebView* view, double alpha)
{
    // Set on the window, so the page and its background fade together. GTK clamps the value to the
    // range 0 to 1.
    gtk_widget_set_opacity(view->window, alpha);
}

// Carries the result of the asynchronous filter compile from OnFilterSaved back to Confine.
struct Compiled {
    WebKitUserContentFilter* filter = nullptr;
    // Kept apart from filter because a failed compile also ends the wait, with filter still null.
    bool done = false;
};

void OnFilterSaved(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* compiled = static_cast<Compiled*>(data);
    compiled->filter =
        webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, nullptr);
    compiled->done = true;
}

// Waits (serving GTK, at most 10 s) until *done.
void WaitFor(const bool* done)
{
    const gint64 end = g_get_monotonic_time() + 10 * G_USEC_PER_SEC;
    // Each iteration dispatches whatever is pending, so the host's event callbacks can run inside
    // Confine and DeleteCookies.
    while (!*done && g_get_monotonic_time() < end) {
        g_main_context_iteration(nullptr, FALSE);
        if (!*done) {
            // The 1 ms pause keeps the loop from using a full core while the work goes on
            // elsewhere.
            g_usleep(1000);
        }
    }
}

// The content-filter pattern matching text literally.
std::string Literal(const char* text)
{
    std::string out;
    for (const char* c = text; *c; ++c) {
        // The rule text passes through two readers, JSON and then the pattern parser, so two
        // backslashes are written: "a.b" becomes a\\.b in the JSON, which decodes to a\.b and
        // matches a plain dot. The loop ends before the NUL, which strchr would otherwise find in
        // the list.
        if (std::strchr(".*+?^$()[]{}|\\", *c)) {
            out += "\\\\";
        }
        out += *c;
    }
    return out;
}

// Replaces the filters of any earlier call, so the latest directory is the one that counts; a null
// or empty one lifts the confinement and answers 1. The order of the two rules matters, as
// "ignore-previous-rules" undoes only rules listed before it. With a directory /g/, the file
// /g/a.html matches both rules and loads, while /h.html matches the first alone and is blocked.
int Confine(PlayshellWebView* view, const char* dirUri)
{
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view->web);
    webkit_user_content_manager_remove_all_filters(content);
    if (!dirUri || !*dirUri) {
        return 1;
    }
    if (!sFilters) {
        return 0;
    }
    // Every file is blocked but those under the directory.
    const std::string rules = "[{\"trigger\":{\"url-filter\":\"^file:\"},\"action\":{\"type\":\"block\"}},"
                              "{\"trigger\":{\"url-filter\":\"^" +
                              Literal(dirUri) + "\"},\"action\":{\"type\":\"ignore-previous-rules\"}}]";
    // The checksum gives a name of fixed length and plain hex digits for any directory. The same
    // directory yields the same identifier, so its stored filter is replaced and not added again.
    char* identifier = g_compute_checksum_for_string(G_CHECKSUM_SHA256, dirUri, -1);
    GBytes* source = g_bytes_new(rules.data(), rules.size());
    Compiled compiled;
    webkit_user_content_filter_store_save(sFilters, identifier, source, nullptr, OnFilterSaved, &compiled);
    WaitFor(&compiled.done);
    g_bytes_unref(source);
    g_free(identifier);
    if (!compiled.filter) {
        return 0;
    }
    webkit_user_content_manager_add_filter(content, compiled.filter);
    // The content manager took its own reference, so the one from the finished save is given up
    // here.
    webkit_user_content_filter_unref(compiled.filter);
    return 1;
}

// Call it exactly once for each decision, since it releases the reference that OnDecidePolicy
// took. Refusing drops the navigation and leaves the current page in place.
void Decide(PlayshellWebDecision* decision, int allow)
{
    auto* policy = reinterpret_cast<WebKitPolicyDecision*>(decision);
    if (allow) {
        webkit_policy_decision_use(policy);
    } else {
        webkit_policy_decision_ignore(policy);
    }
    g_object_unref(policy);
}

// Any error is discarded and the flag is set either way, so a failed clearing ends the wait as
// well.
void OnCookiesCleared(GObject* source, GAsyncResult* result, gpointer data)
{
    webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result, nullptr);
    *static_cast<bool*>(data) = true;
}

// Waits (serving GTK, at most 10 s) until the cookies are gone, so that the
// next request already goes without them.
void DeleteCookies()
{
    if (!sData) {
        return;
    }
    bool done = false;
    // A time span of 0 covers cookies of every age, not just recent ones.
    webkit_website_data_manager_clear(sData, WEBKIT_WEBSITE_DATA_COOKIES, 0, nullptr, OnCookiesCleared, &done);
    WaitFor(&done);
}

// Needs neither Start nor a view. A base path of /g/a/p.html with the reference ../q.html gives
// /g/q.html. If either part cannot be parsed the answer is 0 and out is left untouched.
int Resolve(const char* base, const char* ref, char* out, int size)
{
    GError* error = nullptr;
    char* uri = g_uri_resolve_relative(base, ref, G_URI_FLAGS_NONE, &error);
    if (!uri) {
        g_clear_error(&error);
        return 0;
    }
    Copy(uri, out, size);
    g_free(uri);
    return 1;
}

int FileUri(const char* path, char* out, int size)
{
    // GLib accepts only absolute paths here and escapes special characters, a space becoming %20.
    // A relative path gives null, so the answer is 0.
    char* uri = g_filename_to_uri(path, nullptr, nullptr);
    if (!uri) {
        return 0;
    }
    Copy(uri, out, size);
    g_free(uri);
    return 1;
}

// The entries are matched to the fields of PlayshellWebModule by position, so their order must
// follow that declaration.
const PlayshellWebModule kModule = {
    PLAYSHELL_WEB_MODULE_VERSION,
    Start,
    Service,
    Create,
    Destroy,
    Place,
    LoadUri,
    LoadHtml,
    Stop,
    Reload,
    GoBack,
    GoForward,
    CanGoBack,
    CanGoForward,
    Uri,
    SetBackground,
    SetOpacity,
    Confine,
    Decide,
    DeleteCookies,
    TakeFocus,
    Resolve,
    FileUri,
};

} // namespace

// C linkage and default visibility let the host find this function by its plain name in the shared
// library. The table is static, so the caller must not free it.
extern "C" __attribute__((visibility("default"))) const PlayshellWebModule* playshell_web_module(void)
{
    return &kModule;
}
