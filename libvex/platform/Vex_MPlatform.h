// The abstract platform interface: the only way the engine reaches the
// operating system. Objects returned by Create* operations belong to the
// caller; players, providers, the web popup, the device and the crypto
// provider belong to the platform.
#pragma once

#include "Vex_Allocator.h"

#include <string>

struct lua_State;
struct TavrinNativeObject;

namespace Vex {

class MCallback;
class MCrypto;
class MPlatformDevice;
class LuaResource;
class OperationResult;
class PlatformAudioPlayer;
class PlatformAudioRecorder;
class PlatformBitmap;
class PlatformCamera;
class PlatformDisplayObject;
class PlatformEventSound;
class PlatformFont;
class PlatformImageProvider;
class NetworkReachability;
class PlatformStoreProvider;
class PlatformSurface;
class PlatformTimer;
class PlatformVideoPlayer;
class PlatformVideoProvider;
class PlatformWebPopup;
class PreferenceCollection;
class PreferenceReadResult;
class Runtime;
class String;
class Rect;

// Weak handle on a Lua state (its validity token and the state), as held by
// listeners and platform notifiers.
class LuaStateHolder;

class MPlatform {
public:
    // Base directory kinds of PathForFile.
    enum Directory {
        kResourceDir = 0,
        kDocumentsDir = 1,
        kTmpDir = 2,
        kSystemResourceDir = 3,  // the application's own resource folder, no fall-backs
        kOverrideDirA = 4,
        kOverrideDirB = 5,
        kUnusedDir6 = 6,
        kCachesDir = 7,
        kSystemCachesDir = 8,
        kPluginsDir = 9,
        kVirtualTexturesDir = 10,
        kApplicationSupportDir = 11,
        kNumDirs
    };

    // PathForFile flags.
    enum {
        kDefaultPathFlags = 0,
        kTestFileExists = 2,  // a path only for a file that exists
    };

    // Queries of the string form of GetPreference.
    enum Category {
        kLocaleIdentifier = 0,
        kLocaleLanguage,
        kLocaleCountry,
        kUILanguage,
    };

public:
    // 0
    virtual Vex_Allocator* GetAllocator() const = 0;
    // 1: the device services; null until the platform provides them.
    virtual MPlatformDevice* GetDevice() const = 0;
    // 2
    virtual void* Reserved2() const = 0;
    // 3
    virtual PlatformSurface* CreateScreenSurface() const = 0;
    // 4: null when the framebuffer could not be made.
    virtual PlatformSurface* CreateOffscreenSurface(const PlatformSurface& parent) const = 0;
    // 5
    virtual PlatformTimer* CreateTimerWithCallback(MCallback& callback) const = 0;
    // 6: null for a null path.
    virtual PlatformBitmap* CreateBitmap(const char* path, bool isMask) const = 0;
    // 7
    virtual PlatformBitmap* CreateBitmapFromText(const char* text, const PlatformFont& font, const char* alignment,
                                                 float& baselineOffset, float width, float height) const = 0;
    // 8 - 10
    virtual bool SaveImageToPhotoLibrary(const char* path) const = 0;
    virtual bool SaveBitmap(PlatformBitmap* bitmap, const char* path, float quality) const = 0;
    virtual bool SaveBitmapToPhotoLibrary(PlatformBitmap* bitmap) const = 0;
    // 11: true when the system accepted the URL; 12: 1, 0, or -1 for an invalid URL.
    virtual bool OpenURL(const char* url) const = 0;
    virtual int CanOpenURL(const char* url) const = 0;
    // 13: pushes a table of "ascent", "descent", "leading", "height"; returns the count pushed.
    virtual int GetFontMetrics(lua_State* L, const PlatformFont& font) const = 0;
    // 14
    virtual const MCrypto* GetCrypto() const = 0;
    // 15 - 18
    virtual void GetPreference(Category category, String* value) const = 0;
    virtual PreferenceReadResult GetPreference(const char* categoryName, const char* keyName) const = 0;
    virtual OperationResult SetPreferences(const char* categoryName, const PreferenceCollection& collection) const = 0;
    virtual OperationResult DeletePreferences(const char* categoryName, const char** keyNames, U32 keyNameCount) const = 0;
    // 19 - 22
    virtual PlatformEventSound* CreateEventSound(const LuaStateHolder& holder, const char* path) const = 0;
    virtual void ReleaseEventSound(PlatformEventSound* sound) const = 0;
    virtual void PlayEventSound(PlatformEventSound* sound) const = 0;
    virtual PlatformAudioRecorder* CreateAudioRecorder(const LuaStateHolder& holder, const char* path) const = 0;
    // 23 - 27: the platform's single instances, created on first request.
    virtual PlatformAudioPlayer* GetAudioPlayer(const LuaStateHolder& holder) const = 0;
    virtual PlatformVideoPlayer* GetVideoPlayer(const LuaStateHolder& holder) const = 0;
    virtual PlatformImageProvider* GetImageProvider(const LuaStateHolder& holder) const = 0;
    virtual PlatformVideoProvider* GetVideoProvider(const LuaStateHolder& holder) const = 0;
    virtual PlatformStoreProvider* GetStoreProvider(const LuaStateHolder& holder) const = 0;
    // 28 - 32
    virtual void SetStatusBarMode(int mode) const = 0;
    virtual int GetStatusBarMode() const = 0;
    virtual int GetStatusBarHeight() const = 0;
    virtual int GetTopStatusBarHeightPixels() const = 0;
    virtual int GetBottomStatusBarHeightPixels() const = 0;
    // 33, 34
    virtual void SetIdleTimer(bool enabled) const = 0;
    virtual bool GetIdleTimer() const = 0;
    // 35
    virtual void GetSafeAreaInsetsPixels(float& top, float& left, float& bottom, float& right) const = 0;
    // 36 - 38
    virtual void* ShowNativeAlert(const char* title, const char* message, const char** buttonLabels, U32 numButtons,
                                  LuaResource* listener) const = 0;
    virtual void CancelNativeAlert(void* alert, S32 index) const = 0;
    virtual void SetActivityIndicator(bool visible) const = 0;
    // 39 - 42
    virtual PlatformWebPopup* GetWebPopup() const = 0;
    virtual bool CanShowPopup(const char* name) const = 0;
    virtual bool ShowPopup(lua_State* L, const char* name, int optionsIndex) const = 0;
    virtual bool HidePopup(const char* name) const = 0;
    // 43 - 48: native views for a content rectangle.
    virtual PlatformDisplayObject* CreateNativeTextBox(const Rect& bounds) const = 0;
    virtual PlatformDisplayObject* CreateNativeTextField(const Rect& bounds) const = 0;
    virtual void SetKeyboardFocus(PlatformDisplayObject* textObject) const = 0;
    virtual PlatformDisplayObject* CreateNativeMapView(const Rect& bounds) const = 0;
    virtual PlatformDisplayObject* CreateNativeWebView(const Rect& bounds) const = 0;
    virtual PlatformDisplayObject* CreateNativeVideo(const Rect& bounds) const = 0;
    // 49
    virtual void* Reserved49() const = 0;
    // 50 - 53
    virtual float GetStandardFontSize() const = 0;
    virtual S32 GetFontNames(lua_State* L, int index) const = 0;
    virtual PlatformFont* CreateFont(int standardFont, float size) const = 0;
    virtual PlatformFont* CreateFont(const char* fontName, float size) const = 0;
    // 54, 55
    virtual void SetTapDelay(float seconds) const = 0;
    virtual float GetTapDelay() const = 0;
    // 56 - 58
    virtual void* ScheduleNotification(lua_State* L, int index) const = 0;
    virtual void ReleaseNotification(void* notification) const = 0;
    virtual void CancelNotification(void* notification) const = 0;
    // 59, 60
    virtual void Reserved59(void* object) const = 0;
    virtual void Reserved60(void* object) const = 0;
    // 61: the script-error notice shown to the user.
    virtual void RuntimeErrorNotification(const char* errorType, const char* message, const char* stacktrace) const = 0;
    // 62 - 64
    virtual bool SetNativeProperty(lua_State* L, const char* key, int valueIndex) const = 0;
    virtual int GetNativeProperty(lua_State* L, const char* key) const = 0;
    virtual int PushSystemInfo(lua_State* L, const char* key) const = 0;
    // 65: the Runtime could not create its Lua context or its timer.
    virtual void RaiseError(int code, const char* message) const = 0;
    // 66: the single path resolver. A name that is absolute or has a ".."
    // component resolves to nothing; so does a name not found (with
    // kTestFileExists, or in the resource directory). With no name: the
    // directory itself. The result is left empty (null) when nothing resolves.
    virtual void PathForFile(const char* filename, Directory baseDir, U32 flags, String& result) const = 0;
    // 67, 68
    virtual void SetOverrideDirectory4(const char* path) = 0;
    virtual void SetOverrideDirectory5(const char* path) = 0;
    // 69
    virtual bool FileExists(const char* path) const = 0;
    // 70, 71: system.setSync / system.getSync; return the count pushed.
    virtual int SetSync(lua_State* L) const = 0;
    virtual int GetSync(lua_State* L) const = 0;
    // 72, 73: bracket every entry of the engine into Lua.
    virtual void BeginRuntime(const Runtime& runtime) const = 0;
    virtual void EndRuntime(const Runtime& runtime) const = 0;
    // 74
    virtual S32 Reserved74() const = 0;
    // 75
    virtual bool RequestSystem(lua_State* L, const char* actionName, int optionsIndex) const = 0;
    // 76, 77: last steps of Runtime::Suspend and Runtime::Resume.
    virtual void Suspend() const = 0;
    virtual void Resume() const = 0;
    // 78, 79
    virtual ~MPlatform() = default;
    // 80, 81: the override directories from a platform path (null is ignored).
    virtual void SetOverrideDirectory4Native(const std::string* path) = 0;
    virtual void SetOverrideDirectory5Native(const std::string* path) = 0;
    // 82, 83: the legacy HTTP request; the second writes the body to a resolved file.
    virtual void* NetworkRequest(lua_State* L, const char* url, const char* method, LuaResource* listener,
                                 int optionsIndex) const = 0;
    virtual void* NetworkDownload(lua_State* L, const char* url, const char* method, LuaResource* listener,
                                  int optionsIndex, const char* filename, Directory baseDir) const = 0;
    // 84, 85
    virtual NetworkReachability* CreateReachability(const LuaResource& resource, int type,
                                                     const char* address) const = 0;
    virtual bool SupportsNetworkStatus() const = 0;
    // 86
    virtual bool ValidateResourceFile(const char* filename, int size) const = 0;
    // 87 - 93: the platform's own path helpers (empty string: nothing).
    virtual std::string PathForResourceFile(const char* filename) const = 0;
    virtual std::string PathForDocumentsFile(const char* filename) const = 0;
    virtual std::string PathForApplicationSupportFile(const char* filename) const = 0;
    virtual std::string PathForCachesFile(const char* filename) const = 0;
    virtual std::string PathForTmpFile(const char* filename) const = 0;
    virtual std::string PathForPluginsFile(const char* filename) const = 0;
    virtual std::string AppendPathComponent(const char* filename, const std::string& directory) const = 0;
    // 94: a capture for the camera texture, owned by the caller; null when the
    // platform has no camera.
    virtual PlatformCamera* CreateCamera() const { return nullptr; }
    // 95: a plug-in's view for a content rectangle (the record is copied).
    virtual PlatformDisplayObject* CreateNativePluginObject(const Rect& bounds,
                                                            const TavrinNativeObject& object) const = 0;
    // 96: every plug-in view lets go of its plug-in (the finalizer runs, no
    // callback follows): the Runtime's teardown, before the Lua state closes
    // and may unload the plug-ins' code.
    virtual void ReleasePluginObjects() const = 0;
    // 97: a script error was reported that no "unhandledError" listener
    // handled (shown or not).
    virtual void CountUnhandledError() const {}

public:
    // Other names of some of the operations above.
    PlatformBitmap* CreateTextBitmap(const char* text, const PlatformFont& font, const char* alignment,
                                     float& baselineOffset, float width, float height) const
    {
        return CreateBitmapFromText(text, font, alignment, baselineOffset, width, height);
    }
    void SetDirectoryOverrideA(const char* path) { SetOverrideDirectory4(path); }
    void SetDirectoryOverrideB(const char* path) { SetOverrideDirectory5(path); }
    void SetDirectoryOverrideAPath(const std::string* path) { SetOverrideDirectory4Native(path); }
    void SetDirectoryOverrideBPath(const std::string* path) { SetOverrideDirectory5Native(path); }
    std::string GetCachesDirectory() const { return PathForCachesFile(nullptr); }
};

} // namespace Vex
