// Web views (native.newWebView) and the web popup over the web module: a
// WebKitWebView in the game's window, placed every drawn frame at the
// object's rectangle (the bounding box of its corners: pages are not rotated)
// and hidden while the object is not drawn. Navigations, finished and failed
// loads become "urlRequest" events.
#pragma once

#include "Vex_LinuxWebEngine.h"
#include "Vex_LinuxDisplayObject.h"
#include "Vex_PlatformWebPopup.h"
#include "Vex_Rect.h"

#include <string>

namespace Vex {

class MPlatform;

class LinuxWebView : public LinuxDisplayObject, public LinuxWebClient {
public:
    LinuxWebView(const Rect& bounds, const MPlatform& platform);
    ~LinuxWebView() override;

    bool Initialize() override;
    void Draw(Renderer& renderer) const override;
    const LuaProxyVTable& GetProxyVTable() const override;

    int ValueForKey(lua_State* L, const char key[]) const override;
    bool SetValueForKey(lua_State* L, const char key[], int valueIndex) override;

    void OnNavigation(PlayshellWebDecision* decision, const std::string& url, int type) override;
    void OnFinished(const std::string& url) override;
    void OnFailed(const std::string& url, const std::string& message, int code) override;

    // Puts every view at its place of the frame just drawn (hidden when not
    // drawn in it).
    static void PlaceAll();

    // The base argument of request and load at index: a string or number as
    // it is, a directory constant as its file URI; empty for anything else.
    static std::string BaseFromLua(lua_State* L, int index, const MPlatform& platform);
    // A directory's file URI ("" for an unknown directory).
    static std::string DirectoryBase(const MPlatform& platform, int directory);
    // Whether url may be read under the confinement to the file URI base:
    // every URL that is not a file one, and files under base.
    static bool IsReadable(const std::string& url, const std::string& base);

private:
    static LinuxWebView* Target(lua_State* L);
    static int RequestMethod(lua_State* L);
    static int LoadMethod(lua_State* L);
    static int StopMethod(lua_State* L);
    static int BackMethod(lua_State* L);
    static int ForwardMethod(lua_State* L);
    static int ReloadMethod(lua_State* L);
    static int ResizeMethod(lua_State* L);
    static int DeleteCookiesMethod(lua_State* L);

    void Request(const std::string& url, const std::string& base);
    void LoadHtml(const std::string& html, const std::string& base);
    void Stop();

    const MPlatform& fPlatform;
    PlayshellWebView* fView;
    std::string fLoadingUrl;
    std::string fReadBase;  // file reads confined under it (a directory's file URI)
    bool fIsLoading;
    // A load of ours is under way whose first navigation has not come yet:
    // an earlier page's end still on its way is not its end.
    bool fAwaitingNavigation;
    bool fBounces;
    mutable unsigned long fDrawnFrame;
};

class LinuxWebPopup : public PlatformWebPopup, public LinuxWebClient {
public:
    explicit LinuxWebPopup(const MPlatform& platform);
    ~LinuxWebPopup() override;

    bool SetValueForKey(lua_State* L, const char key[], int valueIndex) override;
    void Show(const MPlatform& platform, const char* url) override;
    bool Close() override;
    void Preinitialize(const Display& display) override;

    void OnNavigation(PlayshellWebDecision* decision, const std::string& url, int type) override;
    void OnFinished(const std::string& url) override;
    void OnFailed(const std::string& url, const std::string& message, int code) override;

    bool IsOpen() const { return fIsOpen; }

private:
    bool MakeView();

    const MPlatform& fPlatform;
    const Display* fDisplay;
    PlayshellWebView* fView;
    std::string fLoadingUrl;
    std::string fBaseUrl;
    int fBaseDirectory;
    std::string fReadBase;
    bool fHasBackground;
    bool fIsOpen;
    bool fIsLoading;
    bool fOwnLoadPending;
};

} // namespace Vex
