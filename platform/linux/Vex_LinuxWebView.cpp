/*
 * Shows web pages for Lua as views on the stage and as one popup, both over native views of the
 * web module. For stage views, Draw stamps the frame and PlaceAll moves or hides the native views
 * to match. Loading stops the old page, sets which files may be read, and then starts the new one;
 * the reports come back later through LinuxWebEngine to OnNavigation, OnFinished and OnFailed.
 * Stage views turn these into events, while the popup asks its listener and may close itself. Both
 * share the base URL helpers and IsReadable.
 */
#include "Vex_LinuxWebView.h"

#include "Vex_Display.h"
#include "Vex_ExternalEvents.h"
#include "Vex_FileUtils.h"
#include "Vex_LuaLibSystem.h"
#include "Vex_LuaPlatformObjectProxyVTable.h"
#include "Vex_LuaProxy.h"
#include "Vex_MPlatform.h"
#include "Vex_Matrix.h"
#include "Vex_StageObject.h"
#include "Vex_String.h"

#include "lua.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <vector>

namespace Vex {

namespace {

// Holds only views whose native view was created.
std::vector<LinuxWebView*> sViews;
// Starts at 1 while a view's stamp starts at 0, so a view not yet drawn is not taken for shown.
unsigned long sFrame = 1;

// The part of a URL before its fragment.
std::string WithoutFragment(const std::string& url)
{
    // Without a "#", find gives npos and the whole URL is returned.
    return url.substr(0, url.find('#'));
}

bool SameIgnoringCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because strncasecmp alone would accept a URL that merely begins
    // with the other.
    return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool IsFileURL(const std::string& url)
{
    return url.size() >= 5 && strncasecmp(url.c_str(), "file:", 5) == 0;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The local path of a "file:" URL (without host, query or fragment, escapes
// decoded); empty when it names none.
std::string FileURLPath(const std::string& url)
{
    std::string rest = url.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
        const size_t slash = rest.find('/', 2);
        // A slash at index 2 means an empty host. Any other host than "localhost" names no local
        // file.
        if (slash == std::string::npos || (slash > 2 && rest.compare(2, slash - 2, "localhost") != 0)) {
            return std::string();
        }
        rest = rest.substr(slash);
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string path;
    for (size_t i = 0; i < rest.size(); ++i) {
        // Both digits must be present, so a "%2" at the end or a "%zz" is copied as it stands.
        const int high = i + 2 < rest.size() && rest[i] == '%' ? HexValue(rest[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(rest[i + 2]) : -1;
        if (low >= 0) {
            path += (char)(high * 16 + low);
            i += 2;
        } else {
            path += rest[i];
        }
    }
    // A decoded "%00" would cut the path short when it is passed on as a C string, so the file
    // checked would not be the one named.
    return path.empty() || path[0] != '/' || path.find('\0') != std::string::npos ? std::string() : path;
}

// A rectangle of content units as whole pixels of the game's window.
void ContentToPixels(const Display& display, Real xMin, Real yMin, Real xMax, Real yMax, int out[4])
{
    // A scale of zero or less falls back to 1, which keeps the divisions below defined.
    const Real sx = display.GetSx() > 0 ? display.GetSx() : 1.0f;
    const Real sy = display.GetSy() > 0 ? display.GetSy() : 1.0f;
    const long left = std::lround((xMin + display.GetOriginX()) / sx);
    const long top = std::lround((yMin + display.GetOriginY()) / sy);
    out[0] = (int)left;
    out[1] = (int)top;
    // The size is the difference of rounded edges, so neighbouring rectangles meet without a gap.
    // At scale 1, edges at 10.4 and 20.6 become 10 and 21, a width of 11, where rounding the width
    // itself would give 10.
    out[2] = (int)(std::lround((xMax + display.GetOriginX()) / sx) - left);
    out[3] = (int)(std::lround((yMax + display.GetOriginY()) / sy) - top);
}

} // namespace

// ----------------------------------------------------------------------------
// Base URLs

std::string LinuxWebView::DirectoryBase(const MPlatform& platform, int directory)
{
    // ToDirectory is given kNumDirs as its limit, and that value, like a negative one, yields an
    // empty base.
    if (directory < 0 || directory >= MPlatform::kNumDirs) {
        return std::string();
    }
    String path;
    platform.PathForFile(nullptr, (MPlatform::Directory)directory, MPlatform::kDefaultPathFlags, path);
    return path.GetString() ? LinuxWebEngine::DirectoryURI(path.GetString()) : std::string();
}

std::string LinuxWebView::BaseFromLua(lua_State* L, int index, const MPlatform& platform)
{
    const int type = lua_type(L, index);
    // The type is tested first, so lua_tostring cannot return null here. A number is accepted and
    // converted to text in its stack slot.
    if (type == LUA_TSTRING || type == LUA_TNUMBER) {
        return lua_tostring(L, index);
    }
    if (type == LUA_TLIGHTUSERDATA) {
        return DirectoryBase(platform, LuaLibSystem::ToDirectory(L, index, MPlatform::kNumDirs));
    }
    // Reached for an absent or nil argument too: there is then no base.
    return std::string();
}

bool LinuxWebView::IsReadable(const std::string& url, const std::string& base)
{
    // Confinement concerns file URLs only, and only when a base is set.
    if (base.empty() || !IsFileURL(url)) {
        return true;
    }
    // A plain, case-sensitive prefix test on the URL text, before any file is looked up.
    if (url.compare(0, base.size(), base) != 0) {
        return false;
    }
    // No way out of the directory through "..".
    const std::string rest = WithoutFragment(url.substr(base.size()));
    // The fragment is dropped first, so dots after "#" do not count. Elsewhere two dots refuse the
    // URL even inside a file name such as "a..b".
    if (rest.find("..") != std::string::npos || rest.find("%2e%2e") != std::string::npos ||
        rest.find("%2E%2E") != std::string::npos) {
        return false;
    }
    // Nor through a link inside it to a file or folder elsewhere (the base
    // itself is readable: a document loaded with it as its URL).
    const std::string path = FileURLPath(url);
    const std::string root = FileURLPath(base);
    if (path.empty() || root.empty()) {
        return false;
    }
    const std::string real = Vex_RealPath(path.c_str());
    // The test for an empty real path matters: two paths that both fail to resolve would otherwise
    // compare equal.
    return Vex_IsInsideDirectories(path.c_str(), {root}) || (!real.empty() && real == Vex_RealPath(root.c_str()));
}

// ----------------------------------------------------------------------------
// The web view

LinuxWebView::LinuxWebView(const Rect& bounds, const MPlatform& platform)
    : LinuxDisplayObject(bounds),
      fPlatform(platform),
      fView(nullptr),
      fIsLoading(false),
      fAwaitingNavigation(false),
      fBounces(true),
      fDrawnFrame(0)
{
    SetClassName("WebView");
}

LinuxWebView::~LinuxWebView()
{
    // Taking the view off the list and dropping its reports come before the native view is
    // destroyed, so neither PlaceAll nor Service can reach it afterwards.
    sViews.erase(std::remove(sViews.begin(), sViews.end(), this), sViews.end());
    LinuxWebEngine::Forget(this);
    if (fView) {
        // A native view exists only if Get() returned a module, and Get() keeps returning that
        // one, so no null test is needed.
        LinuxWebEngine::Get()->destroy(fView);
    }
}

bool LinuxWebView::Initialize()
{
    // Calling this again makes neither a second native view nor a second list entry.
    if (!fView) {
        if (const PlayshellWebModule* module = LinuxWebEngine::Get()) {
            // The cast matters: the callbacks turn the owner back from a void pointer into a
            // LinuxWebClient, and with two base classes that address can differ from the object's
            // own.
            fView = module->create(static_cast<LinuxWebClient*>(this));
        }
    }
    if (fView && std::find(sViews.begin(), sViews.end(), this) == sViews.end()) {
        sViews.push_back(this);
    }
    // False when there is no web engine or it could not make a view.
    return fView != nullptr;
}

void LinuxWebView::Draw(Renderer&) const
{
    // Nothing is rendered into the scene; without this stamp PlaceAll hides the native view.
    fDrawnFrame = sFrame;
}

const LuaProxyVTable& LinuxWebView::GetProxyVTable() const
{
    return LuaPlatformWebViewObjectProxyVTable::Instance();
}

void LinuxWebView::PlaceAll()
{
    // With no views Get() is not called, so a game that never makes one does not load the module.
    const PlayshellWebModule* module = sViews.empty() ? nullptr : LinuxWebEngine::Get();
    for (LinuxWebView* view : sViews) {
        if (!module || !view->fView) {
            continue;
        }
        const StageObject* stage = view->GetStage();
        const bool shown = stage && view->fDrawnFrame == sFrame && !view->fHidden && view->fAlpha > 0;
        if (!shown) {
            // The native view lies outside the scene and would stay on screen, so it is hidden
            // explicitly.
            module->place(view->fView, 0, 0, 0, 0, 0);
            continue;
        }
        const Rect& r = view->fSelfBounds;
        Vertex2 p[4] = {{r.xMin, r.yMin}, {r.xMax, r.yMin}, {r.xMax, r.yMax}, {r.xMin, r.yMax}};
        view->GetSrcToDstMatrix().Apply(p, 4);
        // The native view is placed as an upright rectangle, so it gets the box around the four
        // transformed corners. A 100 by 100 view turned by 45 degrees takes about 141 by 141.
        Real xMin = p[0].x, xMax = p[0].x, yMin = p[0].y, yMax = p[0].y;
        for (const Vertex2& v : p) {
            xMin = std::min(xMin, v.x);
            xMax = std::max(xMax, v.x);
            yMin = std::min(yMin, v.y);
            yMax = std::max(yMax, v.y);
        }
        int pixels[4];
        ContentToPixels(stage->GetDisplay(), xMin, yMin, xMax, yMax, pixels);
        module->place(view->fView, pixels[0], pixels[1], pixels[2], pixels[3], 1);
    }
    // The stamps made so far now belong to an old frame, so each view must be drawn again to stay
    // visible.
    ++sFrame;
}

// ----------------------------------------------------------------------------
// Loading

void LinuxWebView::Request(const std::string& url, const std::string& base)
{
    const PlayshellWebModule* module = LinuxWebEngine::Get();
    if (!module || !fView) {
        return;
    }
    const std::string target = base.empty() ? url : LinuxWebEngine::Resolve(base, url);
    // Also a load the page started itself: its end must not come after the
    // new navigation began.
    module->stop(fView);
    // A target that differs from the last one only after "#", such as "page.html" and then
    // "page.html#top", moves within the loaded document. The identical URL is not such a case and
    // counts as a full load.
    bool sameDocument = false;
    if (!fLoadingUrl.empty() && !SameIgnoringCase(fLoadingUrl, target)) {
        sameDocument = SameIgnoringCase(WithoutFragment(fLoadingUrl), WithoutFragment(target));
    }
    fLoadingUrl = target;
    // Only a file page with a file base is confined. The confine call is made in every case,
    // because an empty string lifts what an earlier request had set.
    fReadBase = IsFileURL(target) && IsFileURL(base) ? base : std::string();
    module->confine(fView, fReadBase.c_str());
    // Until the new navigation is reported, OnFinished and OnFailed drop what they get, since it
    // belongs to the load just stopped.
    fAwaitingNavigation = true;
    module->load_uri(fView, target.c_str());
    // A move within the document leaves the flag as it was, so it does not by itself lead to a
    // "loaded" event.
    if (!sameDocument) {
        fIsLoading = true;
    }
}

void LinuxWebView::LoadHtml(const std::string& html, const std::string& base)
{
    const PlayshellWebModule* module = LinuxWebEngine::Get();
    if (!module || !fView) {
        return;
    }
    module->stop(fView);
    // HTML text has no URL of its own; clearing this keeps the next request from being taken for a
    // move within the same document.
    fLoadingUrl.clear();
    // With no target URL to look at, the base alone decides whether file reads are confined.
    fReadBase = IsFileURL(base) ? base : std::string();
    module->confine(fView, fReadBase.c_str());
    fIsLoading = true;
    fAwaitingNavigation = true;
    module->load_html(fView, html.c_str(), base.c_str());
}

void LinuxWebView::Stop()
{
    if (const PlayshellWebModule* module = LinuxWebEngine::Get()) {
        if (fView) {
            module->stop(fView);
        }
    }
    // With the flag down, a late report of a finished load sends no event.
    fIsLoading = false;
    fAwaitingNavigation = false;
}

void LinuxWebView::OnNavigation(PlayshellWebDecision* decision, const std::string& url, int type)
{
    const bool allow = IsReadable(url, fReadBase);
    fAwaitingNavigation = false;
    // These kinds are started by the page or by history and reload calls, not by Request, so the
    // flag is raised here for their end to be reported. Forms and other kinds leave it alone, and
    // so does a refused navigation.
    if (allow && (type == UrlRequestEvent::kLink || type == UrlRequestEvent::kHistory ||
                  type == UrlRequestEvent::kReload)) {
        fIsLoading = true;
    }
    // The decision is answered before the event goes out, because a listener may remove the view
    // or start another load. The event is sent for refused navigations too.
    LinuxWebEngine::Decide(decision, allow);
    DispatchEventWithTarget(UrlRequestEvent(url.c_str(), type));
}

void LinuxWebView::OnFinished(const std::string& url)
{
    if (!fIsLoading || fAwaitingNavigation) {
        return;
    }
    // Lowered before the event, so a listener that starts a new load does not have its flag
    // cleared on return.
    fIsLoading = false;
    DispatchEventWithTarget(UrlRequestEvent(url.c_str(), UrlRequestEvent::kLoaded));
}

void LinuxWebView::OnFailed(const std::string& url, const std::string& message, int code)
{
    // Unlike OnFinished, this does not ask whether a load is running: apart from the wait for a
    // new navigation, failures are passed on.
    if (fAwaitingNavigation) {
        return;
    }
    fIsLoading = false;
    DispatchEventWithTarget(UrlRequestEvent(url.c_str(), message.c_str(), code));
}

// ----------------------------------------------------------------------------
// Keys and methods

LinuxWebView* LinuxWebView::Target(lua_State* L)
{
    // Called with "." instead of ":", a method may get something other than the view first; the
    // caller then sees null and does nothing. The cast gives null for other kinds of objects as
    // well.
    if (!lua_istable(L, 1)) {
        return nullptr;
    }
    return dynamic_cast<LinuxWebView*>(LuaProxy::GetProxyableObject(L, 1));
}

// view:request(url [, base])
int LinuxWebView::RequestMethod(lua_State* L)
{
    LinuxWebView* view = Target(L);
    // Numbers pass this test too. With any other argument the call is ignored without an error.
    if (view && lua_isstring(L, 2)) {
        view->Request(lua_tostring(L, 2), BaseFromLua(L, 3, view->fPlatform));
    }
    return 0;
}

// view:load(html [, base])
int LinuxWebView::LoadMethod(lua_State* L)
{
    LinuxWebView* view = Target(L);
    if (view && lua_isstring(L, 2)) {
        view->LoadHtml(lua_tostring(L, 2), BaseFromLua(L, 3, view->fPlatform));
    }
    return 0;
}

int LinuxWebView::StopMethod(lua_State* L)
{
    if (LinuxWebView* view = Target(L)) {
        view->Stop();
    }
    return 0;
}

int LinuxWebView::BackMethod(lua_State* L)
{
    LinuxWebView* view = Target(L);
    const PlayshellWebModule* module = LinuxWebEngine::Get();
    // False covers all cases where nothing happens: no view, no module, or no earlier page.
    lua_pushboolean(L, view && module && view->fView && module->go_back(view->fView));
    return 1;
}

int LinuxWebView::ForwardMethod(lua_State* L)
{
    LinuxWebView* view = Target(L);
    const PlayshellWebModule* module = LinuxWebEngine::Get();
    lua_pushboolean(L, view && module && view->fView && module->go_forward(view->fView));
    return 1;
}

int LinuxWebView::ReloadMethod(lua_State* L)
{
    LinuxWebView* view = Target(L);
    const PlayshellWebModule* module = LinuxWebEngine::Get();
    if (view && module && view->fView) {
        module->reload(view->fView);
    }
    return 0;
}

int LinuxWebView::ResizeMethod(lua_State*)
{
    // Does nothing, but since the key yields a function, a script that calls it gets no error.
    return 0;
}

int LinuxWebView::DeleteCookiesMethod(lua_State* L)
{
    const PlayshellWebModule* module = LinuxWebEngine::Get();
    // The cookie store is shared, so a call on one view clears the cookies of all; the view only
    // has to be a valid one.
    if (Target(L) && module) {
        module->delete_cookies();
    }
    return 0;
}

namespace {

struct Method {
    const char* name;
    lua_CFunction function;
    bool writable;  // an assignment to the key is ignored (else it falls through)
};

} // namespace

int LinuxWebView::ValueForKey(lua_State* L, const char key[]) const
{
    static const Method kMethods[] = {
        {"request", RequestMethod, true},   {"load", LoadMethod, false},       {"stop", StopMethod, true},
        {"back", BackMethod, true},         {"forward", ForwardMethod, true},  {"reload", ReloadMethod, true},
        {"resize", ResizeMethod, true},     {"deleteCookies", DeleteCookiesMethod, false},
    };
    if (!key) {
        return 0;
    }
    // Methods are looked up before the properties, so a property with the same name would be
    // hidden.
    for (const Method& method : kMethods) {
        if (std::strcmp(key, method.name) == 0) {
            lua_pushcfunction(L, method.function);
            return 1;
        }
    }
    // Get() is asked only when a native view exists, so reading a key does not load the module.
    // Without it both history keys read false.
    const PlayshellWebModule* module = fView ? LinuxWebEngine::Get() : nullptr;
    if (std::strcmp(key, "canGoBack") == 0) {
        lua_pushboolean(L, module && module->can_go_back(fView));
    } else if (std::strcmp(key, "canGoForward") == 0) {
        lua_pushboolean(L, module && module->can_go_forward(fView));
    } else if (std::strcmp(key, "bounces") == 0) {
        lua_pushboolean(L, fBounces);
    } else if (!PushViewKey(L, key)) {
        return 0;
    }
    return 1;
}

bool LinuxWebView::SetValueForKey(lua_State* L, const char key[], int valueIndex)
{
    if (!key) {
        return false;
    }
    // An assignment to one of these is reported as handled and dropped. "load" and "deleteCookies"
    // are not listed and go on to the view keys below.
    static const char* const kIgnored[] = {"request", "stop", "back", "forward", "reload", "resize"};
    for (const char* name : kIgnored) {
        if (std::strcmp(key, name) == 0) {
            return true;
        }
    }
    const PlayshellWebModule* module = fView ? LinuxWebEngine::Get() : nullptr;
    if (std::strcmp(key, "bounces") == 0) {
        // Kept for reading back; nothing is passed to the module.
        fBounces = lua_toboolean(L, valueIndex) != 0;
        return true;
    }
    // SetViewKey stores the value and tells which key it was; the cases then carry the change to
    // the native view.
    switch (SetViewKey(L, key, valueIndex)) {
    case kNoViewKey:
        return false;
    case kBackgroundKey:
        if (module) {
            module->set_background(fView, fHasBackground);
        }
        break;
    case kAlphaKey:
        if (module) {
            // The renderer does not blend the native view, so its opacity has to be set in the
            // module. Only the view's own alpha is passed.
            module->set_opacity(fView, fAlpha);
        }
        Invalidate(DirtyStageMask);
        break;
    case kVisibleKey:
        // Nothing is sent to the module here: PlaceAll reads the new state when it next runs.
        Invalidate(DirtyStageMask);
        break;
    }
    return true;
}

// ----------------------------------------------------------------------------
// The web popup

LinuxWebPopup::LinuxWebPopup(const MPlatform& platform)
    : fPlatform(platform),
      fDisplay(nullptr),
      fView(nullptr),
      fBaseDirectory(-1),
      fHasBackground(true),
      fIsOpen(false),
      fIsLoading(false),
      fOwnLoadPending(false)
{
}

LinuxWebPopup::~LinuxWebPopup()
{
    // Reports are dropped before the native view goes, as in the web view's destructor.
    LinuxWebEngine::Forget(this);
    if (fView) {
        LinuxWebEngine::Get()->destroy(fView);
    }
}

void LinuxWebPopup::Preinitialize(const Display& display)
{
    PlatformWebPopup::Preinitialize(display);
    // Only the address is kept, so the display must outlive its use in Show.
    fDisplay = &display;
}

bool LinuxWebPopup::MakeView()
{
    if (!fView) {
        if (const PlayshellWebModule* module = LinuxWebEngine::Get()) {
            fView = module->create(static_cast<LinuxWebClient*>(this));
            if (fView) {
                // "hasBackground" may have been set while there was no native view, so the stored
                // value is applied to each new one.
                module->set_background(fView, fHasBackground);
            }
        }
    }
    return fView != nullptr;
}

bool LinuxWebPopup::SetValueForKey(lua_State* L, const char key[], int valueIndex)
{
    if (std::strcmp(key, "baseUrl") == 0) {
        // A text base and a directory base exclude each other. Both are cleared first, so
        // assigning nil leaves no base at all.
        fBaseUrl.clear();
        fBaseDirectory = -1;
        const int type = lua_type(L, valueIndex);
        if (type == LUA_TSTRING || type == LUA_TNUMBER) {
            fBaseUrl = lua_tostring(L, valueIndex);
        } else if (type == LUA_TLIGHTUSERDATA) {
            const int directory = LuaLibSystem::ToDirectory(L, valueIndex, MPlatform::kNumDirs);
            // ToDirectory's limit value means no known directory and is stored as -1, the mark for
            // none.
            fBaseDirectory = directory < MPlatform::kNumDirs ? directory : -1;
        }
        return true;
    }
    if (std::strcmp(key, "hasBackground") == 0) {
        fHasBackground = lua_toboolean(L, valueIndex) != 0;
        if (fView) {
            LinuxWebEngine::Get()->set_background(fView, fHasBackground);
        }
        return true;
    }
    return false;
}

void LinuxWebPopup::Show(const MPlatform& platform, const char* url)
{
    if (!url || !MakeView()) {
        return;
    }
    const PlayshellWebModule* module = LinuxWebEngine::Get();
    std::string base;
    // The directory is turned into a URI at each Show, with the platform given there; the
    // assignment kept only its number.
    if (fBaseDirectory >= 0) {
        base = LinuxWebView::DirectoryBase(platform, fBaseDirectory);
    } else {
        base = fBaseUrl;
    }
    const std::string target = base.empty() ? std::string(url) : LinuxWebEngine::Resolve(base, url);
    fReadBase = IsFileURL(target) && IsFileURL(base) ? base : std::string();
    module->confine(fView, fReadBase.c_str());
    fLoadingUrl = target;
    // Lets the first navigation through in OnNavigation, even if WebKit spells the URL differently
    // from the target.
    fOwnLoadPending = true;
    module->load_uri(fView, target.c_str());
    fIsLoading = true;
    // An open popup loads the new page in its present place; only opening it sets the rectangle.
    if (fIsOpen) {
        return;
    }
    fIsOpen = true;
    int pixels[4] = {0, 0, 0, 0};
    const Rect& r = GetStageBounds();
    // Empty bounds mean the whole content area. Without a display the rectangle stays all zero.
    if (fDisplay && !r.IsEmpty()) {
        ContentToPixels(*fDisplay, r.xMin, r.yMin, r.xMax, r.yMax, pixels);
    } else if (fDisplay) {
        ContentToPixels(*fDisplay, 0, 0, (Real)fDisplay->GetContentWidth(), (Real)fDisplay->GetContentHeight(),
                        pixels);
    }
    module->place(fView, pixels[0], pixels[1], pixels[2], pixels[3], 1);
}

bool LinuxWebPopup::Close()
{
    const bool wasOpen = fIsOpen;
    fIsLoading = false;
    if (fIsOpen) {
        // The state is reset before the native view is destroyed, and the pointer is cleared so
        // that the next Show makes a fresh one. A second Close finds nothing open and returns
        // false.
        fIsOpen = false;
        fLoadingUrl.clear();
        fOwnLoadPending = false;
        LinuxWebEngine::Forget(this);
        if (fView) {
            const PlayshellWebModule* module = LinuxWebEngine::Get();
            module->destroy(fView);
            fView = nullptr;
        }
    }
    return wasOpen;
}

void LinuxWebPopup::OnNavigation(PlayshellWebDecision* decision, const std::string& url, int)
{
    if (!fIsOpen) {
        LinuxWebEngine::Decide(decision, false);
        return;
    }
    // The page's own URL (as WebKit writes it) loads without asking.
    if (fOwnLoadPending || url == fLoadingUrl) {
        fOwnLoadPending = false;
        // Stores WebKit's own spelling, so a later navigation to the same page matches the
        // comparison above and is allowed without asking.
        fLoadingUrl = url;
        LinuxWebEngine::Decide(decision, true);
        return;
    }
    // A file outside the base is refused without asking the listener, and the popup stays open.
    if (!LinuxWebView::IsReadable(url, fReadBase)) {
        LinuxWebEngine::Decide(decision, false);
        return;
    }
    if (!ShouldLoadUrl(url.c_str())) {
        // The answer comes before Close, which destroys the native view the decision belongs to.
        // The callback is dropped before closing as well.
        LinuxWebEngine::Decide(decision, false);
        SetCallback(nullptr);
        Close();
        return;
    }
    LinuxWebEngine::Decide(decision, true);
}

void LinuxWebPopup::OnFinished(const std::string&)
{
    // The popup's listener is not told that a page finished.
    fIsLoading = false;
}

void LinuxWebPopup::OnFailed(const std::string& url, const std::string& message, int code)
{
    // The listener's answer decides: false closes the popup, true leaves it open. A failure that
    // arrives after closing is ignored.
    if (fIsOpen && !DidFailLoadUrl(url.c_str(), message.c_str(), code)) {
        Close();
    }
}

} // namespace Vex
